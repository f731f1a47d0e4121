// The plan sheet in the window over a real model: refusals keep it open with the reason in a red line and the
// project untouched; every kind of stored plan shows its texts and what it will write or run; a copy that
// cannot be verified keeps the plan from being approved; Escape and "取消" leave the stored plan pending.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/Components/SymbolLabel.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Plans/PlanConfirmation.hpp"
#include "LumarcAppTests/TestSupport/PlanFixtures.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/Plans/PlanSheetViewing.hpp"
#include "LumarcAppViewsTests/Projects/ProjectsWindowRig.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcCoreTests/TestSupport/TreeSnapshot.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;


// A project "alpha" with the skill and the built-in fragment in its draft, and its plan open in the sheet.
PlanSheet& openPlan(testing::ProjectsWindowRig& rig) {
  rig.nextFolder(rig.folder("alpha"));
  rig.click(u"projects.addProject"_s);
  rig.model().toggleSkill(rig.skill);
  rig.model().toggleInstructionID("base-zh");
  rig.click(u"projects.previewChanges"_s);
  EXPECT_NE(rig.sheet(), nullptr) << L10n::tr(rig.model().actionMessage()).toStdString();
  return *rig.sheet();
}

void confirm(PlanSheet& sheet) { testing::confirmApproval(sheet); }

fs::path planFile(const testing::ProjectsWindowRig& rig, const StoredDeploymentPlan& plan) {
  return rig.homes.dataRoot() / "plans" / plan.plan.id.string() / "plan.json";
}

struct Refusal {
  const char* name;
  std::function<void(testing::ProjectsWindowRig&, PlanSheet&)> arrange;
  // none: the apply's own error sentence
  std::function<std::optional<QString>(testing::ProjectsWindowRig&, const StoredDeploymentPlan&)> message;
};

std::optional<QString> ownSentence(testing::ProjectsWindowRig&, const StoredDeploymentPlan&) { return std::nullopt; }

TEST(PlanSheetRefusals, ARefusedApprovalKeepsTheSheetOpenWithItsReasonAndTheProjectUntouched) {
  testing::ScopedLanguage chinese{AppLanguage::chinese};
  const std::vector<Refusal> refusals = {
      // The moment passed between the sheet's last drawing and the press (its timer not yet run).
      {"expired",
       [](testing::ProjectsWindowRig& rig, PlanSheet&) {
         *rig.homes.now = rig.model().preparedPlan()->expiresAt + 1s;
       },
       // Said as the expiry, with its moment.
       [](testing::ProjectsWindowRig&, const StoredDeploymentPlan& plan) -> std::optional<QString> {
         return L10n::tr(LocalizedText(
             u"这份计划已于 %@ 过期，未写入或运行任何内容。如仍需要这些变更，请重新生成计划并审阅。"_s,
             {L10n::date(plan.expiresAt)}));
       }},
      {"AGENTS.md edited after planning",
       [](testing::ProjectsWindowRig& rig, PlanSheet&) {
         testing::writeFile(rig.folder("alpha") / "AGENTS.md", "# written meanwhile\n");
       },
       // Said as the change, naming the file.
       [](testing::ProjectsWindowRig&, const StoredDeploymentPlan& plan) -> std::optional<QString> {
         return L10n::tr(LocalizedText(
             u"生成这份计划后，%@ 已改变，未写入或运行任何内容。这份计划无法再批准：请放弃它；如仍需要这些变更，请重新生成计划。"_s,
             {QString::fromStdString(plan.plan.projectPath + "/AGENTS.md")}));
       }},
      {"digest altered in plan.json",
       [](testing::ProjectsWindowRig& rig, PlanSheet&) {
         const fs::path file = planFile(rig, *rig.model().preparedPlan());
         Json json = Json::parse(testing::readFile(file));
         json["plan"]["digest"] = std::string(64, '0');
         testing::writeFile(file, json.dump());
       },
       // Said as the record altered after review, naming it.
       [](testing::ProjectsWindowRig& rig, const StoredDeploymentPlan& plan) -> std::optional<QString> {
         return L10n::tr(LocalizedText(
             u"计划记录在审阅后被改动：%@。未写入或运行任何内容；请放弃这份计划，重新生成并审阅。"_s,
             {QString::fromStdString(planFile(rig, plan).string())}));
       }},
      {"applied behind the open sheet",
       [](testing::ProjectsWindowRig& rig, PlanSheet&) {
         std::unique_ptr<AppModel> other = rig.homes.model(std::nullopt);
         other->setPreparedPlan(rig.model().preparedPlan());
         ASSERT_TRUE(other->approveAndApplyPreparedPlan()) << L10n::tr(other->actionMessage()).toStdString();
       },
       [](testing::ProjectsWindowRig&, const StoredDeploymentPlan&) -> std::optional<QString> {
         return u"这份计划已经执行，无需再次执行。"_s;
       }},
      {"a failing write",
       [](testing::ProjectsWindowRig& rig, PlanSheet&) {
         // The transaction cannot record its journal: the operations folder is a file now.
         const fs::path operations = rig.homes.paths().operationsRoot();
         fs::remove_all(operations);
         testing::writeFile(operations, "not a folder");
       },
       &ownSentence},
  };

  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    testing::ProjectsWindowRig rig;
    PlanSheet& sheet = openPlan(rig);
    const StoredDeploymentPlan reviewed = *rig.model().preparedPlan();
    refusal.arrange(rig, sheet);
    const auto before = testing::TreeSnapshot::of(rig.folder("alpha"));
    confirm(sheet);

    ASSERT_EQ(rig.sheet(), &sheet) << "the sheet stays open";
    EXPECT_TRUE(rig.model().planPresented());
    EXPECT_EQ(testing::TreeSnapshot::differences(before, testing::TreeSnapshot::of(rig.folder("alpha"))), "");
    EXPECT_FALSE(sheet.failureText().isEmpty());
    EXPECT_EQ(sheet.failureText(), L10n::tr(rig.model().actionMessage()));
    if (const std::optional<QString> message = refusal.message(rig, reviewed)) {
      EXPECT_EQ(sheet.failureText(), *message);
    }
    EXPECT_TRUE(sheet.findChild<QLabel*>(u"plan.failure"_s)->isVisible());

    // Another plan under review clears the line.
    rig.model().setPreparedPlan(std::nullopt);
    EXPECT_TRUE(sheet.failureText().isEmpty());
  }
}

TEST(PlanSheetRefusals, AReloadedAppliedPlanIsDoneAndCannotBeApprovedAgain) {
  testing::ScopedLanguage chinese{AppLanguage::chinese};
  testing::ProjectsWindowRig rig;
  PlanSheet& sheet = openPlan(rig);
  const StoredDeploymentPlan plan = *rig.model().preparedPlan();
  std::unique_ptr<AppModel> other = rig.homes.model(std::nullopt);
  other->setPreparedPlan(plan);
  ASSERT_TRUE(other->approveAndApplyPreparedPlan());
  rig.model().setPreparedPlan(other->preparedPlan());
  EXPECT_EQ(sheet.review().badge->text, u"已完成"_s);
  EXPECT_FALSE(sheet.approveButton().isEnabled());
}

TEST(PlanSheetRefusals, BusyDisablesApprovalAndCancelLeavesThePlanPending) {
  testing::ScopedLanguage chinese{AppLanguage::chinese};
  testing::ProjectsWindowRig rig;
  PlanSheet& sheet = openPlan(rig);
  EXPECT_EQ(sheet.review().badge->text, u"待人工批准"_s);
  rig.model().setIsWorking(true);
  EXPECT_FALSE(sheet.approveButton().isEnabled());
  rig.model().setIsWorking(false);
  EXPECT_TRUE(sheet.approveButton().isEnabled());
  EXPECT_FALSE(sheet.approveButton().autoDefault() || sheet.approveButton().isDefault());
  EXPECT_FALSE(sheet.cancelButton().autoDefault() || sheet.cancelButton().isDefault());

  const StoredDeploymentPlan plan = *rig.model().preparedPlan();
  QTest::keyClick(&sheet, Qt::Key_Escape);
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(rig.sheet(), nullptr);
  EXPECT_FALSE(rig.model().preparedPlan().has_value());
  EXPECT_FALSE(rig.model().planPresented());
  ASSERT_EQ(rig.model().pendingPlans().size(), 1u);
  EXPECT_EQ(rig.model().pendingPlans()[0].plan.id, plan.plan.id) << "the stored plan stays pending";
  EXPECT_FALSE(fs::exists(rig.folder("alpha") / "AGENTS.md"));
}

// "取消" says in the status line that nothing was written and the plan was not approved, until when it can be
// reviewed and where: on the project's page, where it is listed right away.
TEST(PlanSheetRefusals, CancelSaysNothingWasWrittenAndWhereThePlanWaits) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    testing::ScopedLanguage chosen(language);
    testing::ProjectsWindowRig rig;
    rig.preferences().setLanguage(language);
    PlanSheet& sheet = openPlan(rig);
    const StoredDeploymentPlan plan = *rig.model().preparedPlan();
    QTest::mouseClick(&sheet.cancelButton(), Qt::LeftButton);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(rig.sheet(), nullptr);

    const QString said = L10n::tr(LocalizedText(
        u"计划未批准，未写入或运行任何内容；%@ 前可在项目页或“AI 接入”页审阅。"_s,
        {L10n::date(plan.expiresAt)}));
    QStringList shown;
    for (const QLabel* label : rig.window().findChildren<QLabel*>()) {
      if (label->isVisible()) shown.append(label->text());
    }
    EXPECT_TRUE(shown.contains(said)) << said.toStdString() << " among:\n" << shown.join(u'\n').toStdString();
    const auto* line = rig.window().findChild<QWidget*>(u"window.status.message"_s);
    EXPECT_TRUE(line != nullptr && line->isVisible()) << "not as a failure";
    const auto* listed = rig.window().findChild<QWidget*>(u"projects.reviewPlan."_s +
                                                          QString::fromStdString(plan.plan.id.string()));
    ASSERT_NE(listed, nullptr) << "listed where the line says";
    EXPECT_TRUE(listed->isVisible());

    // The time in the line follows a later change of language with the words around it.
    const AppLanguage other = language == AppLanguage::chinese ? AppLanguage::english : AppLanguage::chinese;
    rig.preferences().setLanguage(other);
    QApplication::processEvents();
    const QString saidAgain = L10n::tr(LocalizedText(
        u"计划未批准，未写入或运行任何内容；%@ 前可在项目页或“AI 接入”页审阅。"_s, {L10n::date(plan.expiresAt)}));
    const auto* message = rig.window().findChild<SymbolLabel*>(u"window.status.message"_s);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->textLabel().text(), saidAgain);
    EXPECT_NE(saidAgain, said);
  }
}

// Stored plans of each kind in a sheet of their own, with their pictures.
class PlanSheetKinds : public ::testing::Test {
 protected:
  PlanSheetKinds() : model(homes.model()) {}

  testing::PlanFixture fixture(const std::string& planType) const {
    return testing::PlanFixture(homes.temp / "plans", planType, *homes.now);
  }

  testing::ScopedLanguage chinese{AppLanguage::chinese};
  testing::ModelHomes homes;
  std::unique_ptr<AppModel> model;
};

TEST_F(PlanSheetKinds, EveryKindIsShownAndATamperedCopyBlocksApproval) {
  const std::string rules =
      "<!-- lumarc:begin id=project-rules schema=1 -->\nBe kind\n<!-- lumarc:end id=project-rules -->\n";
  testing::PlanFixture project = fixture("skill-deployment");
  project.change("add", ".agents/skills/writer", std::nullopt, std::string(64, 'a'))
      .staged("update", "AGENTS.md", rules, project.current("AGENTS.md", "# kept by hand\n"))
      .change("add", "lumarc.lock.json", std::nullopt, std::string(64, 'c'), "project-state");
  testing::PlanFixture userLevel = fixture("global-configuration");
  userLevel.meta("globalHost", "claude-code")
      .staged("update", "CLAUDE.md", rules, userLevel.current("CLAUDE.md", "# kept by hand\n"));
  userLevel.warning("此操作影响当前用户在该 AI 工具中的全部项目。");
  testing::PlanFixture mcp = fixture("mcp-configuration");
  mcp.meta("serverName", "github").meta("mcpAction", "upsert");
  mcp.staged("update", "config.toml",
             "[mcp_servers.github]\ncommand = \"npx\"\nargs = [\"-y\", \"--api_key=sk-1\"]\nenv = { TOKEN = "
             "\"x\" }\n",
             mcp.current("config.toml", "model = \"o3\"\n"));
  testing::PlanFixture plugin = fixture("plugin-lifecycle");
  plugin.meta("pluginHost", "claude-code").meta("pluginScope", "project").meta("pluginID", "lint@market");
  plugin.staged("install", "plugins/lint-project.json",
                testing::pluginCommandBytes(plugin.target().string(), {"plugin", "install", "lint@market"}));

  const std::vector<std::pair<const char*, testing::PlanFixture*>> kinds = {
      {"project", &project}, {"user-level", &userLevel}, {"mcp", &mcp}, {"plugin", &plugin}};
  for (const auto& [name, plan] : kinds) {
    SCOPED_TRACE(name);
    model->setPreparedPlan(plan->stored);
    model->setPlanPresented(true);
    PlanSheet sheet(*model);
    sheet.show();
    EXPECT_EQ(sheet.size(), PlanSheet::kSize);
    EXPECT_TRUE(sheet.approveButton().isEnabled()) << sheet.content().problems.join(u'\n').toStdString();
    EXPECT_EQ(sheet.approveButton().text(), sheet.review().approvalTitle);
    EXPECT_FALSE(sheet.findChildren<QWidget*>(u"plan.content"_s).isEmpty()) << "what will be written or run";
    EXPECT_EQ(sheet.findChildren<QWidget*>(u"plan.change"_s).size(),
              static_cast<qsizetype>(plan->stored.plan.changes.size()));
    testing::saveScreenshots(sheet, u"plan-sheet-"_s + QString::fromLatin1(name), PlanSheet::kSize);

    // The staged copy changed after planning: approval closed, the file named in red where the reviewer knows
    // it (the plugin's command by its plugin), a red badge and what to do instead.
    const testing::PlanFixture& fixture = *plan;
    const PlannedChange& stagedChange =
        *std::find_if(fixture.stored.plan.changes.begin(), fixture.stored.plan.changes.end(),
                      [&](const PlannedChange& change) {
                        return fs::is_regular_file(fixture.staging() / change.relativePath);
                      });
    const fs::path copy = fixture.staging() / stagedChange.relativePath;
    const std::string original = testing::readFile(copy);
    testing::writeFile(copy, original + "\nsomething else\n");
    sheet.redraw();
    QApplication::processEvents();
    EXPECT_FALSE(sheet.approveButton().isEnabled());
    const auto problems = sheet.findChildren<QLabel*>(u"plan.problem"_s);
    ASSERT_EQ(problems.size(), 1);
    const QString named = std::string(name) == "plugin"
                              ? u"插件 lint@market 的命令"_s
                              : QString::fromStdString((fixture.target() / stagedChange.relativePath).string());
    EXPECT_TRUE(problems[0]->text().startsWith(named + u"："_s)) << problems[0]->text().toStdString();
    EXPECT_FALSE(problems[0]->text().contains(QString::fromStdString(fixture.staging().string())));
    ASSERT_TRUE(sheet.review().badge.has_value());
    EXPECT_EQ(sheet.review().badge->text, u"无法批准"_s);
    EXPECT_EQ(sheet.review().badge->tone, BadgeTone::danger);
    const auto* nextStep = sheet.findChild<QLabel*>(u"plan.nextStep"_s);
    ASSERT_NE(nextStep, nullptr);
    EXPECT_TRUE(nextStep->isVisibleTo(&sheet));
    EXPECT_TRUE(nextStep->text().contains(u"重新生成计划"_s));
    testing::writeFile(copy, original);
    sheet.redraw();
    EXPECT_EQ(sheet.review().badge->text, u"待人工批准"_s);
    EXPECT_TRUE(sheet.review().nextStep.isEmpty());
    model->setPlanPresented(false);
  }
}

TEST_F(PlanSheetKinds, ALongPlanShowsItsFirstCardsAtOnceAndTheRestRightAfter) {
  testing::PlanFixture plan = fixture("skill-deployment");
  for (int skill = 0; skill < 50; ++skill) {
    plan.change("add", ".agents/skills/s" + std::to_string(skill), std::nullopt, std::string(64, 'a'));
  }
  model->setPreparedPlan(plan.stored);
  PlanSheet sheet(*model);
  const auto cards = [&] { return sheet.findChildren<QWidget*>(u"plan.change"_s).size(); };
  sheet.show();
  EXPECT_LT(cards(), 50);
  for (int round = 0; round < 5 && cards() < 50; ++round) QApplication::processEvents();
  ASSERT_EQ(cards(), 50);
  const auto paths = sheet.findChildren<QLabel*>(u"plan.change.path"_s);
  EXPECT_EQ(paths.back()->toolTip(), u".agents/skills/s49"_s) << "in plan order";
}

TEST_F(PlanSheetKinds, TheConfirmationAndTheEnglishSheetArePictured) {
  testing::PlanFixture plugin = fixture("plugin-lifecycle");
  plugin.meta("pluginHost", "codex").meta("pluginScope", "user").meta("pluginID", "notes");
  plugin.staged("update", "plugins/notes-user.json",
                testing::pluginCommandBytes("/", {"plugin", "update", "notes"}));
  model->setPreparedPlan(plugin.stored);
  model->setPlanPresented(true);
  PlanSheet sheet(*model);
  sheet.show();
  QTest::mouseClick(&sheet.approveButton(), Qt::LeftButton);
  ASSERT_NE(sheet.confirmation(), nullptr);
  EXPECT_TRUE(sheet.confirmation()->backButton().isDefault()) << "Return goes back to the review";
  EXPECT_FALSE(sheet.confirmation()->confirmButton().isDefault() ||
               sheet.confirmation()->confirmButton().autoDefault());
  EXPECT_EQ(sheet.confirmation()->confirmButton().text(), u"批准并执行命令"_s);
  testing::saveScreenshots(*sheet.confirmation(), u"plan-confirmation"_s, sheet.confirmation()->sizeHint());
  QTest::keyClick(sheet.confirmation(), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(sheet.confirmation(), nullptr);
  EXPECT_TRUE(model->planPresented()) << "Escape in the question only goes back";

  testing::ScopedLanguage english{AppLanguage::english};
  sheet.redraw();
  EXPECT_EQ(sheet.approveButton().text(), L10n::text(u"批准并执行命令"_s));
  testing::saveScreenshots(sheet, u"plan-sheet-plugin-english"_s, PlanSheet::kSize);
}

// A plan past its approval time, in the sheet: opened after the moment, or left open across it, the sheet
// says it has expired (the badge, a red line saying to make the plan again) and offers no approval, at the
// time the plan names. The model's clock stands in for the time: the timer is set from it, and run at once
// once the clock has passed the moment.

// The timer's moment has come: the clock is past it, and the timer runs now rather than after its interval.
void timePasses(testing::ProjectsWindowRig& rig, PlanSheet& sheet, Date to) {
  *rig.homes.now = to;
  ASSERT_TRUE(sheet.expiryTimer().isActive());
  sheet.expiryTimer().start(0);
  QApplication::processEvents();
}

void expectExpired(testing::ProjectsWindowRig& rig, PlanSheet& sheet, const std::string& state) {
  SCOPED_TRACE(state);
  ASSERT_TRUE(sheet.review().badge.has_value());
  EXPECT_EQ(sheet.review().badge->text, L10n::text(u"已过期"_s));
  EXPECT_EQ(sheet.review().badge->tone, BadgeTone::danger);
  EXPECT_FALSE(sheet.approveButton().isVisible()) << "an expired plan has no approve button";
  EXPECT_FALSE(sheet.discardButton().isVisible());
  EXPECT_TRUE(sheet.cancelButton().isVisible());
  const auto* next = sheet.findChild<QLabel*>(u"plan.nextStep"_s);
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(next->isVisible());
  EXPECT_EQ(next->text(),
            L10n::tr(LocalizedText(
                u"这份计划已于 %@ 过期，不能再批准，也不会写入或运行任何内容。如仍需要这些变更，请重新生成计划并审阅。"_s,
                {L10n::date(std::min(rig.model().preparedPlan()->expiresAt,
                                     Date(rig.model().preparedPlan()->plan.createdAt + kPlanLifetime)))})));
  EXPECT_FALSE(sheet.expiryTimer().isActive());
}

TEST(PlanSheetExpiry, ASheetLeftOpenTurnsToExpiredAtTheTimeThePlanNames) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    const QString languageName = language == AppLanguage::chinese ? u"zh"_s : u"en"_s;
    SCOPED_TRACE(languageName.toStdString());
    testing::ScopedLanguage chosen(language);
    testing::ProjectsWindowRig rig;
    rig.preferences().setLanguage(language);
    rig.window().resize(testing::kWindowSizes.front());
    PlanSheet& sheet = openPlan(rig);
    const StoredDeploymentPlan plan = *rig.model().preparedPlan();
    // The model's clock at the moment the plan was made.
    *rig.homes.now = plan.plan.createdAt;
    sheet.redraw();
    EXPECT_EQ(sheet.review().badge->text, L10n::text(u"待人工批准"_s));
    // Due one second after the plan's last second, measured from the model's clock.
    ASSERT_TRUE(sheet.expiryTimer().isActive());
    EXPECT_EQ(sheet.expiryTimer().interval(),
              std::chrono::duration_cast<std::chrono::milliseconds>(plan.expiresAt + 1s - *rig.homes.now).count());

    // A timer that runs a moment early changes nothing and is set again for what is left.
    timePasses(rig, sheet, plan.expiresAt);
    EXPECT_EQ(sheet.review().badge->text, L10n::text(u"待人工批准"_s));
    EXPECT_TRUE(sheet.approveButton().isVisible());
    EXPECT_TRUE(sheet.approveButton().isEnabled());
    EXPECT_EQ(sheet.expiryTimer().interval(), 1000);

    // The confirmation open at the moment closes with it: nothing is left to confirm.
    QTest::mouseClick(&sheet.approveButton(), Qt::LeftButton);
    ASSERT_NE(sheet.confirmation(), nullptr);
    const auto before = testing::TreeSnapshot::of(rig.folder("alpha"));
    timePasses(rig, sheet, plan.expiresAt + 1s);
    QApplication::processEvents();
    EXPECT_EQ(sheet.confirmation(), nullptr);
    expectExpired(rig, sheet, "left open across the moment");
    EXPECT_EQ(testing::TreeSnapshot::differences(before, testing::TreeSnapshot::of(rig.folder("alpha"))), "");
    testing::settleLayouts();
    testing::saveScreenshots(sheet, u"plan-sheet-expired-"_s + languageName, sheet.size());
  }
}

TEST(PlanSheetExpiry, ASheetOpenedPastTheMomentIsExpiredFromTheStart) {
  testing::ScopedLanguage chinese{AppLanguage::chinese};
  testing::ProjectsWindowRig rig;
  PlanSheet& first = openPlan(rig);
  const StoredDeploymentPlan plan = *rig.model().preparedPlan();
  QTest::mouseClick(&first.cancelButton(), Qt::LeftButton);
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(rig.sheet(), nullptr);

  *rig.homes.now = plan.expiresAt + 5s;
  rig.model().setPreparedPlan(plan);
  rig.model().setPlanPresented(true);
  QApplication::processEvents();
  ASSERT_NE(rig.sheet(), nullptr);
  expectExpired(rig, *rig.sheet(), "opened past the moment");
}

// The store's second limit: a record whose expiresAt lies later than its lifetime allows expires with the
// lifetime, and the timer is set for that.
TEST(PlanSheetExpiry, TheTimerFollowsTheStoresEarlierLimit) {
  testing::ScopedLanguage chinese{AppLanguage::chinese};
  testing::ProjectsWindowRig rig;
  openPlan(rig);
  StoredDeploymentPlan plan = *rig.model().preparedPlan();
  plan.expiresAt = plan.plan.createdAt + kPlanLifetime + 1h;
  *rig.homes.now = plan.plan.createdAt;
  rig.model().setPreparedPlan(plan);
  PlanSheet& sheet = *rig.sheet();
  EXPECT_EQ(sheet.expiryTimer().interval(),
            std::chrono::duration_cast<std::chrono::milliseconds>(plan.plan.createdAt + kPlanLifetime + 1s -
                                                                  *rig.homes.now)
                .count());
}

}  // namespace
}  // namespace lumarc
