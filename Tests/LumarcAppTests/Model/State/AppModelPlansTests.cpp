// Plans through the application model, end to end over a temporary home: a project registered, its draft
// edited, a plan prepared, approved and applied, and what the model shows at each step.

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcAppTests/TestSupport/ModelWorld.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcCore/Projects/ProjectDraftStore.hpp"
#include "LumarcCore/Records/ProjectLock.hpp"
#include "LumarcCore/Transactions/PlanStore.hpp"
#include "LumarcCoreTests/TestSupport/TreeSnapshot.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

QString sentenceOf(const std::exception& error) { return UserFacingText::error(error); }

class ModelPlans : public testing::ModelWorld {
 protected:
  ModelPlans() {
    skill = addPersonalSkill("writer");
    model = homes.model(std::nullopt);
    fs::create_directories(projectFolder("alpha"));
  }

  // The registered, selected project "alpha" with the skill and the fragment "base-zh" in its draft.
  void draftAlpha() {
    ASSERT_TRUE(model->registerProject(projectFolder("alpha")));
    model->toggleSkill(skill);
    model->toggleInstructionID("base-zh");
    ASSERT_EQ(model->projects().size(), 1u);
    ASSERT_EQ(model->projects()[0].fragments, std::vector<std::string>{"base-zh"});
  }

  SkillEntry skill;
  std::unique_ptr<AppModel> model;
};

TEST_F(ModelPlans, ARegisteredProjectGetsItsDraftThroughAnApprovedPlan) {
  const auto before = testing::TreeSnapshot::of(homes.dataRoot());
  EXPECT_FALSE(model->registerProject(homes.temp / "nowhere"));
  EXPECT_EQ(model->actionMessage(),
            LocalizedText(sentenceOf(LumarcStoreError::projectPathMissing((homes.temp / "nowhere").string()))));
  EXPECT_EQ(testing::TreeSnapshot::of(homes.dataRoot()), before) << "a refused folder writes nothing";
  EXPECT_TRUE(model->projects().empty());

  ASSERT_TRUE(model->registerProject(projectFolder("alpha")));
  EXPECT_EQ(model->actionMessage(), LocalizedText(u"已添加 %@；未修改项目文件"_s, {u"alpha"_s}));
  ASSERT_EQ(model->projects().size(), 1u);
  EXPECT_EQ(model->selectedProjectID(), QString::fromStdString(model->projects()[0].id));
  EXPECT_FALSE(fs::exists(projectFolder("alpha") / "AGENTS.md")) << "registration writes nothing in the project";

  model->toggleSkill(skill);
  model->toggleInstructionID("base-zh");
  EXPECT_EQ(model->actionMessage(), LocalizedText(u"草稿已保存；尚未写入项目"_s));
  EXPECT_GT(model->projects()[0].pendingChanges, 0);

  model->prepareDeploymentPlan();
  ASSERT_TRUE(model->preparedPlan().has_value()) << model->actionMessage().key().toStdString();
  EXPECT_TRUE(model->planPresented());
  EXPECT_EQ(model->actionMessage(), LocalizedText(u"已生成变更计划；等待本机人工批准"_s));

  ASSERT_TRUE(model->approveAndApplyPreparedPlan()) << model->actionMessage().key().toStdString();
  EXPECT_TRUE(fs::exists(projectFolder("alpha") / ".agents" / "skills" / "writer" / "SKILL.md"));
  EXPECT_NE(testing::readFile(projectFolder("alpha") / "AGENTS.md").find("id=project-rules"), std::string::npos);
  EXPECT_EQ(model->preparedPlan()->approvalState, DeploymentApprovalState::applied);
  EXPECT_FALSE(model->planPresented());
  EXPECT_FALSE(model->isWorking());
  EXPECT_EQ(model->actionMessage(), LocalizedText(u"文件已写入并核对，仍需在 AI 工具中确认加载状态。"_s));
  EXPECT_TRUE(model->pendingPlans().empty());
  EXPECT_EQ(model->projects()[0].appliedSkillIDs, std::set<std::string>{skill.id});
  EXPECT_EQ(model->projects()[0].pendingChanges, 0);

  ASSERT_EQ(model->history().size(), 1);
  const QStringList parts = model->history()[0].split(u" · "_s);
  ASSERT_EQ(parts.size(), 3) << model->history()[0].toStdString();
  EXPECT_EQ(parts[1], u"alpha"_s);
  ASSERT_TRUE(parts[2].endsWith(u" 项目标"_s));
  bool numeric = false;
  EXPECT_GT(parts[2].chopped(4).toInt(&numeric), 0);
  EXPECT_TRUE(numeric) << parts[2].toStdString();
}

// The conflict badge of a project follows the refusal of its last preview: the file it names now, or none
// when the refusal names no file of the user's; a rules file whose markers are damaged is named with its
// line.
TEST_F(ModelPlans, TheConflictBadgeFollowsTheCurrentRefusal) {
  draftAlpha();
  model->prepareDeploymentPlan();
  ASSERT_TRUE(model->approveAndApplyPreparedPlan()) << model->actionMessage().key().toStdString();
  const std::string project = model->projects()[0].id;
  const fs::path agents = projectFolder("alpha") / "AGENTS.md";
  const std::string written = testing::readFile(agents);
  const auto badge = [&]() -> std::optional<QString> {
    const auto found = model->projectConflicts().find(project);
    if (found == model->projectConflicts().end()) return std::nullopt;
    return found->second;
  };

  const std::string begin = "<!-- lumarc:begin id=project-rules schema=1 -->\n";
  std::string edited = written;
  edited.insert(edited.find(begin) + begin.size(), "Edited by hand.\n");
  testing::writeFile(agents, edited);
  model->prepareDeploymentPlan();
  EXPECT_EQ(badge(), u"AGENTS.md"_s);

  // Put back, but with a copy of the end marker appended after the block that ends the file: the refusal
  // names the file and the marker's line, and so does the badge.
  ASSERT_FALSE(written.ends_with("\n"));
  testing::writeFile(agents, written + "<!-- lumarc:end id=project-rules -->\n");
  const auto line = std::count(written.begin(), written.end(), '\n') + 1;
  model->prepareDeploymentPlan();
  const QString said = L10n::tr(model->actionMessage(), AppLanguage::chinese);
  const QString path = QString::fromStdString(agents.string());
  EXPECT_TRUE(said.contains(path + u" 第 "_s + QString::number(line) + u" 行"_s) ||
              said.contains(path + u", line "_s + QString::number(line) + u":"_s))
      << said.toStdString();
  EXPECT_EQ(badge(), QString::fromStdString(agents.string()));

  // The rules file in order again, the skills folder replaced by a link: that refusal names no file of the
  // user's to check, and the badge of the earlier one goes.
  testing::writeFile(agents, written);
  const fs::path skills = projectFolder("alpha") / ".agents" / "skills";
  fs::rename(skills, homes.temp / "elsewhere");
  fs::create_directory_symlink(homes.temp / "elsewhere", skills);
  model->toggleSkill(skill);
  model->prepareDeploymentPlan();
  EXPECT_FALSE(model->preparedPlan().has_value());
  EXPECT_EQ(badge(), std::nullopt);
}

TEST_F(ModelPlans, TheHistoryKeepsTheTwentyNewestLines) {
  draftAlpha();
  for (int apply = 0; apply < 25; ++apply) {
    if (apply > 0) model->toggleSkill(skill);  // alternately take the skill out and put it back
    model->prepareDeploymentPlan();
    ASSERT_TRUE(model->approveAndApplyPreparedPlan()) << apply << ": " << model->actionMessage().key().toStdString();
  }
  EXPECT_EQ(model->history().size(), AppModel::kHistoryLength);
}

TEST_F(ModelPlans, AnExpiredPlanIsRefusedWithTheSheetLeftOpen) {
  draftAlpha();
  model->prepareDeploymentPlan();
  ASSERT_TRUE(model->preparedPlan().has_value());
  const StoredDeploymentPlan prepared = *model->preparedPlan();
  *homes.now = prepared.expiresAt + 1s;

  EXPECT_FALSE(model->approveAndApplyPreparedPlan());
  // Which of the two it was: the expiry, with its moment.
  EXPECT_EQ(model->actionMessage(),
            LocalizedText(u"这份计划已于 %@ 过期，未写入或运行任何内容。如仍需要这些变更，请重新生成计划并审阅。"_s,
                          {prepared.expiresAt}));
  EXPECT_TRUE(model->pendingPlans().empty()) << "an expired plan leaves the lists";
  EXPECT_TRUE(model->planPresented());
  EXPECT_EQ(model->preparedPlan(), prepared);
  EXPECT_FALSE(model->isWorking());
  EXPECT_TRUE(model->history().isEmpty());
  EXPECT_FALSE(fs::exists(projectFolder("alpha") / "AGENTS.md"));
}

TEST_F(ModelPlans, PlanningAndApplyingPutBackTheBusyStateTheyFound) {
  draftAlpha();
  model->setIsWorking(true);  // a long task is running
  model->prepareDeploymentPlan();
  EXPECT_TRUE(model->isWorking());
  ASSERT_TRUE(model->preparedPlan().has_value());
  EXPECT_TRUE(model->approveAndApplyPreparedPlan());
  EXPECT_TRUE(model->isWorking());
  fs::create_directories(projectFolder("beta"));
  EXPECT_TRUE(model->registerProject(projectFolder("beta")));
  EXPECT_TRUE(model->isWorking());
}

struct RefusalCase {
  const char* what;
  std::function<void(AppModel&)> arrange;
  QString message;
};

TEST_F(ModelPlans, AProjectPlanIsRefusedBeforeAnythingIsWritten) {
  draftAlpha();
  const std::vector<RefusalCase> cases = {
      {"no project selected", [](AppModel& m) { m.setSelectedProjectID({}); }, u"请先添加并选择一个项目"_s},
      {"a fragment the library lacks",
       [](AppModel& m) {
         ProjectRecord record = m.projects()[0];
         m.setSelectedProjectID(QString::fromStdString(record.id));
         record.fragments = {"base-zh", "gone"};
         m.replaceProject(0, record);
       },
       u"草稿中有找不到的AGENTS 片段，请重新选择预设或AGENTS 片段"_s},
  };
  for (const RefusalCase& test : cases) {
    SCOPED_TRACE(test.what);
    test.arrange(*model);
    const auto drafts = testing::readFile(homes.dataRoot() / "project-drafts.json");
    model->prepareDeploymentPlan();
    EXPECT_EQ(model->actionMessage(), LocalizedText(test.message));
    EXPECT_FALSE(model->preparedPlan().has_value());
    EXPECT_FALSE(model->isWorking());
    EXPECT_EQ(testing::readFile(homes.dataRoot() / "project-drafts.json"), drafts);
  }
  EXPECT_FALSE(model->approveAndApplyPreparedPlan());
  EXPECT_EQ(model->actionMessage(), LocalizedText(u"没有可用的计划，请先预览变更"_s));
}

// A draft with no host left is a choice still to make: the refusal says so, in the words of the planner's own
// refusal too, and never that the project's records are damaged.
TEST_F(ModelPlans, ADraftWithoutAHostIsAskedForOneNotCalledDamaged) {
  draftAlpha();
  model->prepareDeploymentPlan();
  ASSERT_TRUE(model->approveAndApplyPreparedPlan()) << model->actionMessage().key().toStdString();
  model->toggleAgent(AgentHost::codex);
  ASSERT_TRUE(model->projects()[0].agents.empty());
  const auto before = testing::TreeSnapshot::of(projectFolder("alpha"));

  model->prepareDeploymentPlan();

  const QString chooseOne = u"请至少选择一个 AI 工具（Codex 或 Claude Code），再预览变更。"_s;
  EXPECT_EQ(model->actionMessage(), LocalizedText(chooseOne));
  EXPECT_EQ(L10n::tr(model->actionMessage(), AppLanguage::english),
            u"Choose at least one AI tool (Codex or Claude Code), then preview the changes."_s);
  EXPECT_FALSE(model->planPresented()) << "no plan sheet opens";
  EXPECT_FALSE(model->projectConflicts().contains(model->projects()[0].id));
  EXPECT_EQ(testing::TreeSnapshot::of(projectFolder("alpha")), before);
  // The planner's refusal of the same draft reads the same; other invalid manifests are still damage.
  EXPECT_EQ(sentenceOf(ProjectLockError::invalidManifest(std::string(ProjectLockError::noAgentDetail))), chooseOne);
  EXPECT_EQ(sentenceOf(ProjectLockError::invalidManifest(std::string(ProjectLockError::invalidRuleBlockDetail))),
            u"项目配置无法读取，请检查项目清单和锁定文件，必要时从备份恢复。"_s);
}

TEST_F(ModelPlans, AUserLevelPlanFailureGoesToTheLibraryPane) {
  model->prepareUserSkillPlan({skill.id}, {"codex", "claude-code"}, SkillInstallMethod::symlink, false);
  EXPECT_TRUE(model->libraryError().has_value()) << "one host per user-level plan";
  EXPECT_FALSE(model->planPresented());

  model->prepareUserSkillPlan({skill.id}, {"codex"}, SkillInstallMethod::symlink, false);
  ASSERT_TRUE(model->preparedPlan().has_value()) << model->libraryError().value_or(u""_s).toStdString();
  EXPECT_TRUE(model->planPresented());
  EXPECT_EQ(model->actionMessage(), LocalizedText(u"已生成用户级技能计划；等待本机人工批准"_s));

  // The skill placed, then its folder deleted by the user: the next install names the folder and the way on.
  ASSERT_TRUE(model->approveAndApplyPreparedPlan()) << model->actionMessage().key().toStdString();
  const fs::path placed = model->globalConfiguration().locations().skillsRoot(MCPHost::codex) / skill.slug;
  ASSERT_TRUE(fs::exists(placed));
  fs::remove_all(placed);
  model->prepareUserSkillPlan({skill.id}, {"codex"}, SkillInstallMethod::symlink, false);
  const QString said = model->libraryError().value_or(u""_s);
  EXPECT_TRUE(said.contains(QString::fromStdString(placed.string()))) << said.toStdString();
  EXPECT_TRUE(said.contains(L10n::text(u"停止管理，保留文件…"_s))) << said.toStdString();
}

// Closing a plan without approving it: the status line no longer says the plan waits where nothing shows it,
// but that nothing was written or run, and until when and where the plan can still be reviewed.
TEST_F(ModelPlans, ClosingAPlanUnapprovedSaysNothingWasWrittenAndWhereItWaits) {
  draftAlpha();
  const auto cancelled = [&] {
    const StoredDeploymentPlan plan = *model->preparedPlan();
    model->cancelPreparedPlan();
    EXPECT_FALSE(model->preparedPlan().has_value());
    EXPECT_FALSE(model->planPresented());
    return plan;
  };

  // A project's plan waits on the project's page and on AI Access, listed at once.
  model->prepareDeploymentPlan();
  ASSERT_TRUE(model->preparedPlan().has_value());
  const StoredDeploymentPlan project = cancelled();
  EXPECT_EQ(model->actionMessage(),
            LocalizedText(u"计划未批准，未写入或运行任何内容；%@ 前可在项目页或“AI 接入”页审阅。"_s,
                          {project.expiresAt}));
  ASSERT_EQ(model->pendingPlans().size(), 1u);
  EXPECT_EQ(model->pendingPlans()[0].plan.id, project.plan.id);
  EXPECT_FALSE(fs::exists(projectFolder("alpha") / "AGENTS.md"));

  // A user-level plan waits on AI Access.
  model->prepareUserSkillPlan({skill.id}, {"codex"}, SkillInstallMethod::symlink, false);
  ASSERT_TRUE(model->preparedPlan().has_value()) << model->libraryError().value_or(u""_s).toStdString();
  const StoredDeploymentPlan userLevel = cancelled();
  EXPECT_EQ(model->actionMessage(),
            LocalizedText(u"计划未批准，未写入或运行任何内容；%@ 前可在“AI 接入”页审阅。"_s,
                          {userLevel.expiresAt}));

  // An expired plan waits nowhere.
  model->prepareDeploymentPlan();
  ASSERT_TRUE(model->preparedPlan().has_value());
  *homes.now = model->preparedPlan()->expiresAt + 1s;
  cancelled();
  EXPECT_EQ(model->actionMessage(),
            LocalizedText(u"计划未批准，未写入或运行任何内容；计划已过期，如仍需要请重新生成。"_s));
  *homes.now = project.plan.createdAt;

  // An approval recorded before its apply failed: the failure stays the last word.
  model->prepareDeploymentPlan();
  ASSERT_TRUE(model->preparedPlan().has_value());
  const fs::path operations = homes.paths().operationsRoot();
  fs::remove_all(operations);
  testing::writeFile(operations, "not a folder");
  ASSERT_FALSE(model->approveAndApplyPreparedPlan());
  const LocalizedText failure = model->actionMessage();
  cancelled();
  EXPECT_EQ(model->actionMessage(), failure);
}

TEST_F(ModelPlans, APlanOvertakenByTheSameChangesIsShownAsChangedRefusedByNameAndCanBeDiscarded) {
  draftAlpha();
  // Preview, then close the plan unapproved: it waits to be reviewed.
  model->prepareDeploymentPlan();
  ASSERT_TRUE(model->preparedPlan().has_value());
  const StoredDeploymentPlan first = *model->preparedPlan();
  model->cancelPreparedPlan();
  EXPECT_TRUE(model->changedPlans().empty()) << "it still fits the files";
  EXPECT_FALSE(model->changedFileOf(first).has_value());

  // Preview again and approve: the same changes are made by the second plan.
  model->prepareDeploymentPlan();
  ASSERT_TRUE(model->approveAndApplyPreparedPlan()) << model->actionMessage().key().toStdString();

  // The first plan is still listed, as one that no longer fits the files, naming what changed.
  ASSERT_EQ(model->pendingPlans().size(), 1u);
  EXPECT_EQ(model->pendingPlans()[0].plan.id, first.plan.id);
  const std::optional<QString> changed = model->changedFileOf(first);
  ASSERT_TRUE(changed.has_value());
  // The first change in the plan's order, whole: the skill folder the second plan placed.
  EXPECT_EQ(*changed, QString::fromStdString(first.plan.projectPath + "/" + first.plan.changes[0].relativePath));
  EXPECT_TRUE(fs::exists(changed->toStdString()));
  // What it would write is there already: that is what the review and the lists say, not that it must be
  // made again.
  const PlanMismatch alreadyThere{Path(changed->toStdString()), PlanMismatchKind::alreadyThere, {}};
  EXPECT_EQ(model->planMismatchOf(first), alreadyThere);
  EXPECT_EQ(model->changedPlans(), (ChangedPlanMap{{first.plan.id.string(), alreadyThere}}));

  // Approved anyway, it is refused, saying its changes are there, and nothing is written.
  model->setPreparedPlan(first);
  model->setPlanPresented(true);
  const auto project = testing::TreeSnapshot::of(projectFolder("alpha"));
  EXPECT_FALSE(model->approveAndApplyPreparedPlan());
  EXPECT_EQ(model->actionMessage(),
            LocalizedText(u"这份计划的改动都已在文件中，未写入或运行任何内容。请放弃这份计划。"_s));
  EXPECT_EQ(testing::TreeSnapshot::of(projectFolder("alpha")), project);
  EXPECT_EQ(model->changedPlans().count(first.plan.id.string()), 1u) << "still shown as changed";

  // Discarded, it leaves the store and the lists; the project keeps what the second plan wrote.
  const fs::path staging = first.stagingPath;
  EXPECT_TRUE(model->discardPreparedPlan());
  EXPECT_EQ(model->actionMessage(), LocalizedText(u"已放弃这份计划，未写入或运行任何内容。"_s));
  EXPECT_FALSE(model->preparedPlan().has_value());
  EXPECT_FALSE(model->planPresented());
  EXPECT_TRUE(model->pendingPlans().empty());
  EXPECT_TRUE(model->changedPlans().empty());
  EXPECT_FALSE(fs::exists(homes.dataRoot() / "plans" / first.plan.id.string()));
  EXPECT_FALSE(fs::exists(staging));
  EXPECT_EQ(testing::TreeSnapshot::of(projectFolder("alpha")), project);
  EXPECT_FALSE(model->isWorking());
}

// The plan changes only skill folders; the user adds a line of their own to AGENTS.md, outside the block, which
// the plan only read. The plan is still refused, and the refusal says the file is one it read.
TEST_F(ModelPlans, APlanBlockedByAFileItOnlyReadSaysSo) {
  draftAlpha();
  model->prepareDeploymentPlan();
  ASSERT_TRUE(model->approveAndApplyPreparedPlan()) << model->actionMessage().key().toStdString();
  model->toggleSkill(skill);
  model->prepareDeploymentPlan();
  ASSERT_TRUE(model->preparedPlan().has_value()) << model->actionMessage().key().toStdString();
  const StoredDeploymentPlan removal = *model->preparedPlan();
  for (const PlannedChange& change : removal.plan.changes) {
    ASSERT_NE(change.relativePath, "AGENTS.md") << "the plan does not write the rules file";
  }
  model->cancelPreparedPlan();

  const fs::path rules = projectFolder("alpha") / "AGENTS.md";
  testing::writeFile(rules, testing::readFile(rules) + "\n- a rule of my own\n");
  const std::optional<PlanMismatch> mismatch = model->planMismatchOf(removal);
  ASSERT_TRUE(mismatch.has_value());
  EXPECT_EQ(mismatch->kind, PlanMismatchKind::readFileChanged);
  EXPECT_EQ(mismatch->path.filename(), "AGENTS.md");

  model->setPreparedPlan(removal);
  model->setPlanPresented(true);
  const auto project = testing::TreeSnapshot::of(projectFolder("alpha"));
  EXPECT_FALSE(model->approveAndApplyPreparedPlan());
  EXPECT_EQ(model->actionMessage(),
            LocalizedText(u"生成这份计划后，它读取过的 %@ 已改变（计划不写入这个文件），未写入或运行任何内容。这份计划无法再批准：请放弃它；如仍需要这些变更，请重新生成计划。"_s,
                          {QString::fromStdString(mismatch->path.string())}));
  EXPECT_EQ(testing::TreeSnapshot::of(projectFolder("alpha")), project);
}

// A plan closed from its sheet while it cannot be approved: the status line says so and where it can be
// discarded, never that it can be reviewed until a time. Taken away from a list, it leaves the store and the
// lists without being opened.
TEST_F(ModelPlans, ClosingABlockedPlanSaysItCannotBeApprovedAndAListTakesItAway) {
  draftAlpha();
  model->prepareDeploymentPlan();
  ASSERT_TRUE(model->preparedPlan().has_value());
  const StoredDeploymentPlan blocked = *model->preparedPlan();
  model->cancelPreparedPlan();
  testing::writeFile(projectFolder("alpha") / "AGENTS.md", "# written meanwhile\n");
  model->refreshPendingPlans();
  ASSERT_EQ(model->changedPlans().count(blocked.plan.id.string()), 1u);

  model->setPreparedPlan(blocked);
  model->setPlanPresented(true);
  model->cancelPreparedPlan();
  EXPECT_EQ(model->actionMessage(),
            LocalizedText(u"计划无法批准，未写入或运行任何内容；可在项目页或“AI 接入”页放弃这份计划。"_s));

  const auto project = testing::TreeSnapshot::of(projectFolder("alpha"));
  EXPECT_TRUE(model->discardPendingPlan(model->pendingPlans().at(0)));
  EXPECT_EQ(model->actionMessage(), LocalizedText(u"已放弃这份计划，未写入或运行任何内容。"_s));
  EXPECT_TRUE(model->pendingPlans().empty());
  EXPECT_FALSE(fs::exists(homes.dataRoot() / "plans" / blocked.plan.id.string()));
  EXPECT_EQ(testing::TreeSnapshot::of(projectFolder("alpha")), project);
}

TEST_F(ModelPlans, AnAppliedPlanIsNeverDiscarded) {
  draftAlpha();
  model->prepareDeploymentPlan();
  ASSERT_TRUE(model->approveAndApplyPreparedPlan());
  const fs::path record = homes.dataRoot() / "plans" / model->preparedPlan()->plan.id.string() / "plan.json";
  const std::string stored = testing::readFile(record);
  model->setPlanPresented(true);
  EXPECT_FALSE(model->discardPreparedPlan());
  EXPECT_EQ(model->actionMessage(),
            LocalizedText(sentenceOf(DeploymentPlanStoreError::alreadyApplied("plan"))));
  EXPECT_TRUE(model->preparedPlan().has_value());
  EXPECT_EQ(testing::readFile(record), stored);
}

}  // namespace
}  // namespace lumarc
