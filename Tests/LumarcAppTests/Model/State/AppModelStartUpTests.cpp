// Start-up of the application model over a data root an earlier run left behind: what it loads, what it
// recovers, where it stops, and that a damaged store file is never rewritten.

#include <gtest/gtest.h>
#include <sys/inotify.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "LumarcApp/Model/Plans/PlanName.hpp"
#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/State/MCPServerRow.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcAppTests/TestSupport/ModelWorld.hpp"
#include "LumarcAppTests/TestSupport/PlanFixtures.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcCore/Plugins/PluginOperationRecords.hpp"
#include "LumarcCore/Projects/ProjectDraftStore.hpp"
#include "LumarcCore/Service/PresetStore.hpp"
#include "LumarcCore/Service/TemplateStore.hpp"
#include "LumarcCore/Support/UniqueFd.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCore/Transactions/PlanStore.hpp"
#include "LumarcCoreTests/TestSupport/PlanRecordDamage.hpp"

namespace lumarc::testing {
namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;

QString sentenceOf(const std::function<void()>& failing) {
  try {
    failing();
  } catch (...) {
    return UserFacingText::error(std::current_exception());
  }
  ADD_FAILURE() << "expected a failure";
  return {};
}

class StartUp : public testing::ModelWorld {};

TEST_F(StartUp, AnEmptyDataRootLoadsTheBuiltInContentAndNoProject) {
  const auto model = homes.model(std::nullopt);
  EXPECT_EQ(model->actionMessage(), LocalizedText(u"尚未添加项目"_s));
  EXPECT_TRUE(model->projects().empty());
  EXPECT_TRUE(model->selectedProjectID().isEmpty());
  EXPECT_FALSE(model->snapshot().templates.empty());
  EXPECT_FALSE(model->sourceImportError().has_value());
  EXPECT_FALSE(model->templateError().has_value());
  EXPECT_FALSE(model->presetError().has_value());
  EXPECT_FALSE(model->mcpConfigInspections().empty()) << "both hosts' files are read, present or not";
}

// The operations folder cannot be listed (a run under sudo left it to root; a file stands there here, which
// stops root too): the start-up names the folder and how to give it back, in the window's language.
TEST_F(StartUp, AnOperationsFolderThatCannotBeListedIsNamedWithTheWayOn) {
  const fs::path operations = homes.paths().operationsRoot();
  fs::create_directories(operations.parent_path());
  writeFile(operations, "not a folder\n");
  const auto model = homes.model(std::nullopt);
  const QString folder = QString::fromStdString(operations.string());
  const QString said = L10n::tr(model->actionMessage(), AppLanguage::chinese);
  EXPECT_TRUE(said.contains(folder + u" "_s)) << said.toStdString();
  EXPECT_TRUE(said.contains(u"sudo chown -R \"$USER\" "_s + folder)) << said.toStdString();
  // The sentence in each language names the folder and the way on.
  const FileTransactionError refused = FileTransactionError::operationsUnreadable(operations.string());
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    const testing::ScopedLanguage chosen(language);
    const QString sentence = UserFacingText::error(refused);
    EXPECT_TRUE(sentence.startsWith(language == AppLanguage::chinese ? u"操作记录文件夹 "_s + folder
                                                                     : u"The operations folder "_s + folder))
        << sentence.toStdString();
    EXPECT_TRUE(sentence.contains(u"sudo chown -R \"$USER\" "_s + folder)) << sentence.toStdString();
  }
}

TEST_F(StartUp, LoadsTheLibraryAndTheProjectsWithTheirInitialDrafts) {
  const SkillEntry skill = addPersonalSkill("writer");
  const ProjectRegistration alpha = registerProject("alpha");
  const ProjectRegistration beta = registerProject("beta", {"claude-code"});

  const auto model = homes.model(std::nullopt);
  EXPECT_EQ(model->actionMessage(), LocalizedText(u"已载入 %@ 个本机项目"_s, {u"2"_s}));
  ASSERT_EQ(model->projects().size(), 2u);
  EXPECT_EQ(model->selectedProjectID(), QString::fromStdString(alpha.id.string()));
  EXPECT_EQ(model->selectedSkillID(), QString::fromStdString(skill.id))
      << "the search selects the first skill";

  const ProjectRecord& first = model->projects()[0];
  EXPECT_EQ(first.adapter, "Codex") << "a registration without hosts drafts for Codex";
  EXPECT_EQ(first.agents, std::set<std::string>{"Codex"});
  EXPECT_EQ(first.inherited, "已读取项目清单和所选 AI 工具的技能目录；未扫描全局或父目录。");
  EXPECT_EQ(model->projects()[1].agents, std::set<std::string>{"Claude Code"});
  const std::optional<ProjectDraft> stored = ProjectDraftStore(homes.dataRoot()).load(beta.id);
  ASSERT_TRUE(stored.has_value()) << "the initial draft is saved";
  EXPECT_EQ(stored->agents, std::vector<std::string>{"claude-code"});
}

TEST_F(StartUp, TwoInterruptedWritesAreRolledBackAndCounted) {
  const ProjectRegistration alpha = registerProject("alpha");
  const Uuid first = writeUnfinishedJournal(projectFolder("alpha"));
  const Uuid second = writeUnfinishedJournal(projectFolder("alpha"));

  const auto model = homes.model(std::nullopt);
  EXPECT_EQ(model->actionMessage(),
            LocalizedText(u"上次中断的 %@ 次写入已撤销，它们改过的文件都已回到写入前的样子。"_s, {u"2"_s}))
      << "the recovery is reported even though a project exists";
  EXPECT_EQ(model->projects().size(), 1u);
  const FileTransactionExecutor executor(homes.paths().operationsRoot(), homes.paths().versionsRoot());
  for (const Uuid& operation : {first, second}) {
    EXPECT_FALSE(executor.loadJournal(operation).state.isUnfinished());
  }
}

// The journal of `plan`'s write to `project`, killed while applying before any step was written.
void leaveAWriteKilledBeforeItsFirstStep(const ModelHomes& world, const StoredDeploymentPlan& plan,
                                         const fs::path& project) {
  FileTransactionJournal journal;
  journal.operationID = Uuid::random();
  journal.projectPath = project.string();
  journal.planID = plan.plan.id;
  journal.planDigest = plan.plan.digest;
  journal.createdAt = *world.now;
  journal.state = FileTransactionJournalState::applying;
  writeFile(world.paths().operationsRoot() / journal.operationID.string() / "journal.json",
            encodeFileTransactionJournal(journal));
}

// A write killed before the user touched anything is rolled back at the next start: the line says it was
// undone and that its plan, approved before, waits for an approval again until it expires; once it has
// expired, it says to make the plan again.
TEST_F(StartUp, AWriteRolledBackAtStartUpIsSaidUndoneWithItsPlanWaitingAgain) {
  struct Case {
    const char* name;
    std::chrono::seconds later;
    bool waits;
  };
  for (const Case& state : {Case{"within its time", std::chrono::seconds(60), true},
                            Case{"past its time", std::chrono::seconds(3600), false}}) {
    SCOPED_TRACE(state.name);
    ModelHomes world;
    const fs::path project = world.temp / "projects" / "alpha";
    PlanFixture fixture(world.temp / "plans", "", *world.now);
    fixture.stored.approvalState = DeploymentApprovalState::approved;
    const StoredDeploymentPlan plan = fixture.save(world.dataRoot());
    leaveAWriteKilledBeforeItsFirstStep(world, plan, project);
    *world.now += state.later;

    const auto model = world.model(std::nullopt);
    const LocalizedText title = PlanName::titleOf(plan);
    const LocalizedText expected =
        state.waits
            ? LocalizedText(
                  u"上次中断的写入“%@”已撤销，它改过的文件都已回到写入前的样子；这份计划重新等待批准，%@ 前可再次审阅。"_s,
                  {title, LocalizedText::Argument(plan.expiresAt)})
            : LocalizedText(
                  u"上次中断的写入“%@”已撤销，它改过的文件都已回到写入前的样子；这份计划已过期，如仍需要请重新生成。"_s,
                  {title});
    EXPECT_EQ(model->actionMessage(), expected) << L10n::tr(model->actionMessage()).toStdString();
    EXPECT_FALSE(L10n::tr(model->actionMessage(), AppLanguage::english).contains(QChar(0x4E0A)));
    EXPECT_EQ(model->pendingPlans().size(), state.waits ? 1u : 0u) << "the plan waits where the line says";
  }
}

// The start-up line names the undone write by what its plan does, in the window's language at every moment:
// started in Chinese and switched to English afterwards, it says the English title (no Chinese title left
// inside an English sentence), and back again.
TEST_F(StartUp, TheUndoneWritesTitleFollowsTheLanguageAfterStartUp) {
  ModelHomes world;
  PlanFixture fixture(world.temp / "plans", "", *world.now);
  fixture.change("add", ".claude/skills/docx", std::nullopt, std::string(64, 'e'))
      .change("update", "AGENTS.md", std::string(64, 'a'), std::string(64, 'b'))
      .change("update", "CLAUDE.md", std::string(64, 'a'), std::string(64, 'c'));
  fixture.stored.approvalState = DeploymentApprovalState::approved;
  const StoredDeploymentPlan plan = fixture.save(world.dataRoot());
  leaveAWriteKilledBeforeItsFirstStep(world, plan, world.temp / "projects" / "alpha");

  std::unique_ptr<AppModel> model;
  {
    const ScopedLanguage chinese(AppLanguage::chinese);
    model = world.model(std::nullopt);
    EXPECT_TRUE(L10n::tr(model->actionMessage())
                    .startsWith(u"上次中断的写入“添加技能 docx；更新 AGENTS.md、CLAUDE.md 中的规则”已撤销"_s))
        << L10n::tr(model->actionMessage()).toStdString();
  }
  {
    const ScopedLanguage english(AppLanguage::english);
    const QString shown = L10n::tr(model->actionMessage());
    EXPECT_TRUE(shown.startsWith(
        u"The write “Adds skills: docx; updates the rules in AGENTS.md, CLAUDE.md”, cut short"_s))
        << shown.toStdString();
    EXPECT_FALSE(std::any_of(shown.begin(), shown.end(), [](QChar c) {
      return c.script() == QChar::Script_Han;
    })) << shown.toStdString();
    EXPECT_EQ(PlanName::of(plan).title, u"Adds skills: docx; updates the rules in AGENTS.md, CLAUDE.md"_s);
  }
  const ScopedLanguage chineseAgain(AppLanguage::chinese);
  EXPECT_EQ(PlanName::of(plan).title, u"添加技能 docx；更新 AGENTS.md、CLAUDE.md 中的规则"_s);
}

// The start-up line names the file and the way on; until the user takes it the project stays blocked, once
// taken every file keeps what it holds now and the project is free again.
TEST_F(StartUp, AJournalThatCannotBeRolledBackIsReportedAndItsProjectStaysBlockedUntilTheUserKeepsTheFiles) {
  const ProjectRegistration alpha = registerProject("alpha");
  registerProject("beta");
  // The failed apply had added AGENTS.md; the user has changed it since, so rolling back would lose their
  // text.
  const std::string edited = "Edited by hand since.\n";
  writeFile(projectFolder("alpha") / "AGENTS.md", edited);
  const Uuid stuck = writeUnfinishedJournal(
      alpha.canonicalPath,
      {FileTransactionStep("AGENTS.md", FileTransactionAction::add, std::nullopt, std::string(64, 'b'),
                           FileTransactionStepState::applied)},
      FileTransactionJournalState::failed);
  const FileTransactionExecutor executor(homes.paths().operationsRoot(), homes.paths().versionsRoot());
  const Uuid recoverable = writeUnfinishedJournal(projectFolder("beta"));

  const auto model = homes.model(std::nullopt);
  const fs::path agents = fs::path(alpha.canonicalPath) / "AGENTS.md";
  EXPECT_EQ(L10n::tr(model->actionMessage(), AppLanguage::chinese),
            u"一次写入中断了，无法自动完成或回滚："_s + QString::fromStdString(agents.string()) +
                u" 在之后被改动过，写入前它并不存在。请核对后选择：“保留现状”让 AGENTS.md 保持现在的样子；“放回原内容”把 AGENTS.md 放回写入前的样子，这个文件现在的内容另存为 "_s +
                QString::fromStdString(FileTransactionExecutor::currentContentCopy(agents, stuck).string()) + u"。"_s);
  EXPECT_EQ(model->conflictedOperations(), std::vector<Uuid>{stuck});
  EXPECT_EQ(model->projects().size(), 2u);
  EXPECT_EQ(readFile(projectFolder("alpha") / "AGENTS.md"), edited);
  EXPECT_TRUE(executor.loadJournal(stuck).state.isUnfinished());
  EXPECT_FALSE(executor.loadJournal(recoverable).state.isUnfinished())
      << "the other journal is still examined";

  model->setSelectedProjectID(QString::fromStdString(alpha.id.string()));
  model->prepareDeploymentPlan();
  EXPECT_FALSE(model->preparedPlan().has_value()) << "no plan while the project's journal is unfinished";
  // The sentence says that the write waits for the user's choice, and where its record is.
  const LocalizedText blocked(UserFacingText::error(
      FileTransactionError::interruptedWrite((homes.paths().operationsRoot() / stuck.string()).string())));
  EXPECT_EQ(model->actionMessage(), blocked);
  EXPECT_EQ(readFile(projectFolder("alpha") / "AGENTS.md"), edited);

  // Moving to another page keeps the way on in view until the user has chosen.
  model->setSection(NavigationItem::settings);
  EXPECT_TRUE(L10n::tr(model->actionMessage(), AppLanguage::chinese).startsWith(u"一次写入中断了，无法自动完成或回滚"_s))
      << L10n::tr(model->actionMessage(), AppLanguage::chinese).toStdString();

  model->keepFilesOfConflictedOperation();
  EXPECT_EQ(L10n::tr(model->actionMessage(), AppLanguage::chinese), u"已保留现状，一次写入已结束：AGENTS.md 保持现在的样子。"_s);
  EXPECT_TRUE(model->conflictedOperations().empty());
  EXPECT_EQ(executor.loadJournal(stuck).state, FileTransactionJournalState::recovered);
  EXPECT_EQ(readFile(projectFolder("alpha") / "AGENTS.md"), edited);
  model->prepareDeploymentPlan();
  EXPECT_NE(model->actionMessage(), blocked) << "the project is no longer blocked";

  // The other write's undo was held back behind the question: the next start-up says it, and the one after
  // that no more.
  const auto restarted = homes.model(std::nullopt);
  EXPECT_TRUE(restarted->conflictedOperations().empty());
  EXPECT_EQ(L10n::tr(restarted->actionMessage(), AppLanguage::chinese),
            u"上次中断的 1 次写入已撤销，它们改过的文件都已回到写入前的样子。"_s);
  const auto again = homes.model(std::nullopt);
  EXPECT_EQ(again->actionMessage(), LocalizedText(u"已载入 %@ 个本机项目"_s, {u"2"_s}));
}

// Two operations waiting for the user: one choice settles the first only, whose file the line named, and the
// line then names the next; putting its original back keeps what the file holds now beside it, named.
TEST_F(StartUp, EachChoiceSettlesOneConflictedOperationAndThenNamesTheNext) {
  const ProjectRegistration alpha = registerProject("alpha");
  const ProjectRegistration beta = registerProject("beta");
  std::vector<fs::path> files;
  std::vector<Uuid> stuck;
  for (const ProjectRegistration* project : {&alpha, &beta}) {
    // The backup's hash is what the journal says was there before.
    stuck.push_back(stuckUpdate(*project, "The original.\n", "Edited by hand since.\n"));
    files.push_back(fs::path(project->canonicalPath) / "AGENTS.md");
  }
  // Each choice says what it does to the whole operation (here: one file), and never names it by its id.
  const auto question = [&](std::size_t index) {
    return u"一次写入中断了，无法自动完成或回滚："_s + QString::fromStdString(files[index].string()) +
           u" 在之后被改动过。请核对这个文件后选择：“保留现状”让 AGENTS.md 保持现在的样子；“放回原内容”把 AGENTS.md 放回写入前的样子，这个文件现在的内容另存为 "_s +
           QString::fromStdString(FileTransactionExecutor::currentContentCopy(files[index], stuck[index]).string()) +
           u"。"_s;
  };

  const auto model = homes.model(std::nullopt);
  // In the order the operations folder lists them.
  if (model->conflictedOperations().front() != stuck[0]) {
    std::swap(stuck[0], stuck[1]);
    std::swap(files[0], files[1]);
  }
  ASSERT_EQ(model->conflictedOperations(), stuck);
  EXPECT_EQ(L10n::tr(model->actionMessage(), AppLanguage::chinese), question(0));

  model->keepFilesOfConflictedOperation();
  EXPECT_EQ(model->conflictedOperations(), std::vector<Uuid>{stuck[1]});
  const QString kept = u"已保留现状，一次写入已结束：AGENTS.md 保持现在的样子；"_s + QString::fromStdString(files[0].string()) +
                       u" 写入前的内容在 "_s +
                       QString::fromStdString(
                           (homes.paths().operationsRoot() / stuck[0].string() / "backup/AGENTS.md").string()) +
                       u"。"_s;
  EXPECT_EQ(L10n::tr(model->actionMessage(), AppLanguage::chinese), kept + u"\n"_s + question(1));
  EXPECT_EQ(readFile(files[0]), "Edited by hand since.\n");
  EXPECT_EQ(readFile(files[1]), "Edited by hand since.\n") << "the second operation waits for its own choice";

  model->putOriginalBackOfConflictedOperation();
  EXPECT_TRUE(model->conflictedOperations().empty());
  const fs::path copy = FileTransactionExecutor::currentContentCopy(files[1], stuck[1]);
  EXPECT_EQ(L10n::tr(model->actionMessage(), AppLanguage::chinese),
            u"已放回原内容：AGENTS.md 回到写入前的样子，"_s + QString::fromStdString(files[1].string()) +
                u" 之前的内容另存为 "_s + QString::fromStdString(copy.string()) + u"。"_s);
  EXPECT_EQ(readFile(files[1]), "The original.\n");
  EXPECT_EQ(readFile(copy), "Edited by hand since.\n");
  const FileTransactionExecutor executor(homes.paths().operationsRoot(), homes.paths().versionsRoot());
  EXPECT_EQ(executor.loadJournal(stuck[0]).state, FileTransactionJournalState::recovered);
  EXPECT_EQ(executor.loadJournal(stuck[1]).state, FileTransactionJournalState::rolledBack);
}

// "放回原内容" cut short after it had put AGENTS.md back (the user's edit kept beside it) and before it undid
// CLAUDE.md: the next start finishes the rollback, and says where the user's edit now lies.
TEST_F(StartUp, AnOriginalBackCutShortIsFinishedAtStartAndTheCopyOfTheUsersEditIsNamed) {
  const ProjectRegistration alpha = registerProject("alpha");
  const fs::path folder = alpha.canonicalPath;
  const FileTransactionExecutor executor(homes.paths().operationsRoot(), homes.paths().versionsRoot());
  writeFile(folder / "AGENTS.md", "The original.\n");
  writeFile(folder / "CLAUDE.md", "Written by the plan.\n");
  const fs::path copy = folder / "AGENTS.md.current-0b1c2d3e";
  writeFile(copy, "Edited by hand since.\n");
  FileTransactionStep agents("AGENTS.md", FileTransactionAction::update, executor.currentContentHash(folder / "AGENTS.md"),
                             std::string(64, 'b'), FileTransactionStepState::rolledBack);
  agents.keptCopies = std::vector<std::string>{copy.string()};
  FileTransactionStep claude("CLAUDE.md", FileTransactionAction::update, std::nullopt,
                             executor.currentContentHash(folder / "CLAUDE.md"), FileTransactionStepState::applied);
  writeJournalWithBackups(folder, {claude, agents}, FileTransactionJournalState::rollingBack,
                          {{"CLAUDE.md", "Claude's own rules.\n"}});

  const auto model = homes.model(std::nullopt);
  EXPECT_TRUE(model->conflictedOperations().empty());
  EXPECT_EQ(readFile(folder / "CLAUDE.md"), "Claude's own rules.\n");
  EXPECT_EQ(readFile(copy), "Edited by hand since.\n");
  EXPECT_EQ(model->actionMessage(), LocalizedText(u"已恢复 %@ 个中断的写入操作；写入后改动过的内容另存在 %@。"_s,
                                                  {u"1"_s, QString::fromStdString(copy.string())}));
}

// An operation folder whose process died before its first journal changed nothing and goes without a word; one
// whose journal is damaged is named with its folder and what the user can do, and the start goes on.
TEST_F(StartUp, AnOperationFolderWithoutAJournalGoesAndADamagedJournalIsNamed) {
  registerProject("alpha");
  const fs::path operations = homes.paths().operationsRoot();
  const fs::path empty = operations / Uuid::random().string();
  fs::create_directories(empty);
  writeFile(empty / ".journal.json.a1b2c3.tmp", "{\"operationID\"");
  const fs::path damaged = operations / Uuid::random().string();
  writeFile(damaged / "journal.json", "{\"operationID\": ");

  const auto model = homes.model(std::nullopt);
  EXPECT_FALSE(fs::exists(empty));
  EXPECT_EQ(readFile(damaged / "journal.json"), "{\"operationID\": ");
  EXPECT_EQ(model->actionMessage(), UserFacingText::unreadableOperations({damaged}));
  EXPECT_TRUE(L10n::tr(model->actionMessage(), AppLanguage::chinese).contains(QString::fromStdString(damaged.string())));
}

struct DamagedFileCase {
  const char* what;
  std::string file;
  std::function<void(const testing::ModelHomes&, const AppModel&)> check;
};

TEST(StartUpDamagedFiles, ADamagedStoreFileStopsOrNarrowsTheStartAndIsLeftByteForByte) {
  const auto stoppedBeforeTheRefreshes = [](const AppModel& model) {
    EXPECT_TRUE(model.projects().empty());
    EXPECT_TRUE(model.mcpConfigInspections().empty()) << "no refresh after a stop";
  };
  const std::vector<DamagedFileCase> cases = {
      {"drafts", "project-drafts.json",
       [&](const testing::ModelHomes& homes, const AppModel& model) {
         const QString expected =
             sentenceOf([&] { ProjectDraftStore(homes.dataRoot()).load(Uuid::random()); });
         EXPECT_EQ(model.actionMessage(), LocalizedText(expected));
         EXPECT_FALSE(model.templateError().has_value());
         stoppedBeforeTheRefreshes(model);
       }},
      {"fragments", "templates.json",
       [&](const testing::ModelHomes& homes, const AppModel& model) {
         const QString expected = sentenceOf([&] { TemplateStore(homes.dataRoot()).list({}); });
         EXPECT_EQ(model.templateError(), u"本机片段库无法读取，请检查数据文件后重试。"_s);
         EXPECT_TRUE(model.snapshot().templates.empty()) << "built-in fragments are hidden too";
         EXPECT_EQ(model.selectedTemplateID(), u"base-zh"_s);
         EXPECT_EQ(model.actionMessage(), LocalizedText(expected)) << "the facade reads the same file";
         stoppedBeforeTheRefreshes(model);
       }},
      {"presets", "presets.json",
       [&](const testing::ModelHomes& homes, const AppModel& model) {
         const QString expected = sentenceOf([&] { PresetStore(homes.dataRoot()).list({}); });
         EXPECT_EQ(model.presetError(), u"本机预设文件无法读取，请检查文件后重试。"_s);
         EXPECT_FALSE(model.snapshot().presets.empty()) << "the built-in presets stay";
         EXPECT_EQ(model.actionMessage(), LocalizedText(expected));
         stoppedBeforeTheRefreshes(model);
       }},
  };
  for (const DamagedFileCase& test : cases) {
    SCOPED_TRACE(test.what);
    const testing::ModelHomes homes;
    fs::create_directories(homes.temp / "alpha");
    ProjectStore(homes.dataRoot()).registerProject(homes.temp / "alpha", "alpha", {});
    const std::string damaged = "{\"schemaVersion\": 1, \"drafts\": [ broken";
    writeFile(homes.dataRoot() / test.file, damaged);

    const auto model = homes.model(std::nullopt);
    test.check(homes, *model);
    EXPECT_EQ(readFile(homes.dataRoot() / test.file), damaged);
  }
}

TEST_F(StartUp, AProjectFolderThatVanishedIsListedWithTheReasonAndTheHint) {
  const ProjectRegistration alpha = registerProject("alpha");
  addPersonalSkill("writer");
  const auto first = homes.model(std::nullopt);  // saves the initial draft while the folder exists
  fs::remove_all(projectFolder("alpha"));

  const auto model = homes.model(std::nullopt);
  ASSERT_EQ(model->projects().size(), 1u);
  const ProjectRecord& record = model->projects()[0];
  EXPECT_TRUE(record.inherited.starts_with("项目观察失败：")) << record.inherited;
  EXPECT_GT(record.inherited.size(), std::string("项目观察失败：").size()) << "followed by the reason";
  EXPECT_TRUE(record.appliedSkillIDs.empty());
  const std::vector<std::string>& issues = model->projectIssues().at(record.id);
  ASSERT_FALSE(issues.empty());
  EXPECT_EQ(issues.back(), "检查项目目录权限后重新选择项目。");
  EXPECT_TRUE(model->projectSkillObservations().at(record.id).empty());
}

TEST_F(StartUp, AProjectsPendingCountIsWorkedOutWhenItLoads) {
  // Three drafted skills for two hosts, none deployed (3 x 2), a fragment in neither rule file (one per
  // host: 2), and no lock yet (1).
  const SkillEntry first = addPersonalSkill("first");
  const SkillEntry second = addPersonalSkill("second");
  const SkillEntry third = addPersonalSkill("third");
  const ProjectRegistration alpha = registerProject("alpha");
  ProjectDraftStore(homes.dataRoot())
      .save(alpha.id, {first.id, second.id, third.id}, {"base-zh"}, {"claude-code", "codex"}, std::nullopt,
            std::nullopt);

  const auto model = homes.model(std::nullopt);
  ASSERT_EQ(model->projects().size(), 1u);
  EXPECT_EQ(model->projects()[0].lockStatus, "absent");
  EXPECT_EQ(model->projects()[0].pendingChanges, 9);
}

// The first start over registered projects that have no draft yet (a data root of an older build, or one
// whose drafts document was lost): every project gets its initial draft, and the drafts document is written
// once for all of them, not once a project (each write is a whole atomic rewrite with its syncs).

// Counts the times a file of a folder is put in place by a rename, as every atomic write puts it: what the
// kernel reports of the folder from construction on, read when asked.
class Replacements {
 public:
  Replacements(const fs::path& folder, std::string name)
      : watch_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(std::move(name)) {
    // The renames away from the temporary names are watched too: the kernel merges an event into the
    // identical one before it while unread, so renames onto the name alone would be counted once.
    if (!watch_ || inotify_add_watch(watch_.get(), folder.c_str(), IN_MOVED_FROM | IN_MOVED_TO) < 0)
      throw std::runtime_error(std::string("cannot watch the folder: ") + std::strerror(errno));
  }

  int count() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t length = ::read(watch_.get(), buffer, sizeof buffer);
      if (length <= 0) return count_;
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if ((event->mask & IN_MOVED_TO) != 0 && event->len > 0 && name_ == event->name) ++count_;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  UniqueFd watch_;
  std::string name_;
  int count_ = 0;
};

constexpr int kProjects = 50;

class FirstStart : public ModelWorld {
 protected:
  void SetUp() override {
    for (int index = 0; index < kProjects; ++index) {
      // Every fifth names its host; the others draft for Codex.
      const std::vector<std::string> agents =
          index % 5 == 0 ? std::vector<std::string>{"claude-code"} : std::vector<std::string>{};
      registrations.push_back(registerProject("project-" + std::to_string(index), agents));
    }
  }

  fs::path draftsFile() const { return homes.dataRoot() / std::string(ProjectDraftStore::documentFileName); }

  std::map<std::string, ProjectDraft> storedDrafts() const {
    std::map<std::string, ProjectDraft> drafts;
    for (ProjectDraft& draft : ProjectDraftStore(homes.dataRoot()).loadAll())
      drafts.emplace(draft.projectID.string(), std::move(draft));
    return drafts;
  }

  // Each project has its one draft, for the hosts its registration names, and the model lists it.
  void expectEveryProjectDrafted(const AppModel& model) const {
    const std::map<std::string, ProjectDraft> drafts = storedDrafts();
    EXPECT_EQ(drafts.size(), registrations.size());
    EXPECT_EQ(ProjectDraftStore(homes.dataRoot()).loadAll().size(), registrations.size()) << "one draft each";
    for (const ProjectRegistration& registration : registrations) {
      const auto found = drafts.find(registration.id.string());
      ASSERT_NE(found, drafts.end()) << registration.name;
      const std::vector<std::string> agents =
          registration.agents.empty() ? std::vector<std::string>{"codex"} : registration.agents;
      EXPECT_EQ(found->second.agents, agents) << registration.name;
    }
    EXPECT_EQ(model.projects().size(), registrations.size());
  }

  std::vector<ProjectRegistration> registrations;
};

TEST_F(FirstStart, ADataRootWithoutADraftsDocumentIsGivenEveryDraftInOneWrite) {
  ASSERT_FALSE(fs::exists(draftsFile())) << "as an older build left it";
  Replacements writes(homes.dataRoot(), draftsFile().filename().string());
  const auto model = homes.model(std::nullopt);
  EXPECT_EQ(writes.count(), 1);
  expectEveryProjectDrafted(*model);

  const auto again = homes.model(std::nullopt);
  EXPECT_EQ(writes.count(), 1) << "a start with every draft stored writes none";
}

TEST_F(FirstStart, ALostDraftsDocumentIsWrittenAgainOnceAndDraftsStillStoredAreKept) {
  { const auto first = homes.model(std::nullopt); }
  fs::remove(draftsFile());
  Replacements writes(homes.dataRoot(), draftsFile().filename().string());
  const auto model = homes.model(std::nullopt);
  EXPECT_EQ(writes.count(), 1);
  expectEveryProjectDrafted(*model);

  // Some drafts survive, edited: they stay as they are, and the rest come back in one write.
  const ProjectDraftStore store(homes.dataRoot());
  fs::remove(draftsFile());
  std::set<std::string> kept;
  for (int index = 0; index < kProjects; index += 3) {
    store.save(registrations[index].id, {}, {"base-zh"}, {"claude-code", "codex"}, std::nullopt, std::nullopt);
    kept.insert(registrations[index].id.string());
  }
  const std::map<std::string, ProjectDraft> before = storedDrafts();
  Replacements later(homes.dataRoot(), draftsFile().filename().string());
  const auto reopened = homes.model(std::nullopt);
  EXPECT_EQ(later.count(), 1);
  const std::map<std::string, ProjectDraft> after = storedDrafts();
  EXPECT_EQ(after.size(), registrations.size());
  for (const std::string& id : kept) EXPECT_EQ(after.at(id), before.at(id)) << id;
  EXPECT_EQ(reopened->projects().size(), registrations.size());
}

// An approved plan whose operation finished (a transaction journalled "applied", or a plugin command whose
// journal says it was running) while the process that ran it died before it marked the plan.
class StartUpAfterAnInterruptedRun : public StartUp {
 protected:
  DeploymentPlanStore planStore() const {
    return DeploymentPlanStore(homes.paths().plansRoot(), FileManager(), [now = homes.now] { return *now; });
  }
  StoredDeploymentPlan approvedPlan(const char* planType) const {
    DeploymentPlan plan;
    plan.id = Uuid::random();
    plan.projectPath = projectFolder("alpha").string();
    plan.createdAt = *homes.now;
    plan.digest = std::string(64, 'a');
    plan.metadata = std::map<std::string, std::string>{{"planType", planType}};
    planStore().save(plan, (homes.dataRoot() / "staging" / plan.id.string()).string());
    return planStore().approve(plan.id, plan.digest);
  }
  Uuid finishedTransaction(const StoredDeploymentPlan& stored) const {
    FileTransactionJournal journal;
    journal.operationID = Uuid::random();
    journal.projectPath = stored.plan.projectPath;
    journal.planID = stored.id();
    journal.planDigest = stored.plan.digest;
    journal.createdAt = *homes.now;
    journal.state = FileTransactionJournalState::applied;
    Json json;
    to_json(json, journal);
    writeFile(journalPath(journal.operationID), json.dump());
    return journal.operationID;
  }
  DeploymentApprovalState stateOf(const StoredDeploymentPlan& stored) const {
    return planStore().load(stored.id()).approvalState;
  }
};

TEST_F(StartUpAfterAnInterruptedRun, APlanRecordThatCannotBeReadIsNamedAndTheOthersAreStillMarked) {
  registerProject("alpha");
  for (const testing::PlanRecordDamage& damage : testing::planRecordDamages()) {
    SCOPED_TRACE(damage.what);
    const StoredDeploymentPlan stored = approvedPlan("skill-deployment");
    finishedTransaction(stored);
    const fs::path damaged = homes.paths().plansRoot() / Uuid::random().string();
    fs::create_directories(damaged);
    damage.damage(damaged);

    const auto model = homes.model(std::nullopt);
    EXPECT_EQ(model->actionMessage(),
              LocalizedText(u"计划记录无法读取，已跳过：%@"_s, {QString::fromStdString(damaged.string())}));
    EXPECT_EQ(stateOf(stored), DeploymentApprovalState::applied);
    EXPECT_TRUE(fs::exists(damaged)) << "left as it is";
    fs::remove_all(damaged);
  }
}

TEST_F(StartUpAfterAnInterruptedRun, APluginCommandCutShortIsMarkedInterruptedAndItsPlanSpent) {
  registerProject("alpha");
  const StoredDeploymentPlan stored = approvedPlan("plugin-lifecycle");
  PluginLifecycleOperation operation;
  operation.operationID = Uuid::random();
  operation.planID = stored.id();
  operation.planDigest = stored.plan.digest;
  operation.pluginID = "org/tool@m";
  operation.action = PluginLifecycleAction::disable;
  operation.workingDirectory = projectFolder("alpha").string();
  operation.executablePath = "/usr/bin/claude";
  operation.createdAt = *homes.now;
  operation.state = PluginOperationState::executing;
  operation.before =
      PluginLifecycleObservation::absent(MCPHost::claudeCode, "org/tool@m", PluginLifecycleScope::user);
  const fs::path journal =
      homes.paths().operationsRoot() / operation.operationID.string() / "plugin-operation.json";
  writeFile(journal, pluginOperationBytes(operation));

  const auto model = homes.model(std::nullopt);
  EXPECT_EQ(decodePluginOperation(readFile(journal)).state, PluginOperationState::uncertainInterrupted);
  EXPECT_EQ(stateOf(stored), DeploymentApprovalState::applied)
      << "the command may have run: never run it again";
}

TEST(MCPServerRow, ShowsTheServerWithoutItsArguments) {
  const MCPObservedServer managed(MCPHost::claudeCode, MCPConfigurationScope::project, "files", "stdio",
                                  "/usr/bin/files", 3, {"TOKEN", "HOME"}, "/work/.mcp.json", true);
  const MCPServerRecord row = mcpServerRow(managed);
  EXPECT_EQ(row.id, managed.id());
  EXPECT_EQ(row.host, "Claude Code");
  EXPECT_EQ(row.scope, "项目 · /work/.mcp.json");
  EXPECT_EQ(row.args, std::vector<std::string>{"<3 个参数已收起>"});
  EXPECT_EQ(row.envKeys, (std::vector<std::string>{"HOME", "TOKEN"}));
  EXPECT_EQ(row.state, "管理器受管");
  EXPECT_EQ(row.note, "由鸾匣写入；修改仍要重新生成并通过本机审批。");

  const MCPObservedServer observed(MCPHost::codex, MCPConfigurationScope::user, "web", "streamable-http",
                                   "https://example.invalid/mcp", 0, {}, "/home/u/.codex/config.toml", false);
  const MCPServerRecord plain = mcpServerRow(observed);
  EXPECT_EQ(plain.host, "Codex");
  EXPECT_EQ(plain.scope, "用户 · /home/u/.codex/config.toml");
  EXPECT_TRUE(plain.args.empty());
  EXPECT_EQ(plain.state, "仅观察");
  EXPECT_EQ(plain.note, "已有配置；可编辑或删除，批准计划后生效。");

  MCPObservedServer inlineTable = observed;
  inlineTable.readOnly = true;
  const MCPServerRecord readOnly = mcpServerRow(inlineTable);
  EXPECT_EQ(readOnly.state, "仅观察");
  EXPECT_EQ(readOnly.note, "这个服务写成内联表、点号键或另一种表头写法，鸾匣无法在原处修改或删除；请直接编辑配置文件。");
}

}  // namespace
}  // namespace lumarc::testing
