// The user-level page's model as the page drives it: draft edits saved at once, the three plans it hands to
// the plan sheet, and a user-level plan applied through the application model.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>
#include <string>
#include <vector>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/UserLevel/GlobalConfigurationModel.hpp"
#include "LumarcAppTests/TestSupport/ModelWorld.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using namespace Qt::Literals::StringLiterals;

class GlobalConfigurationEditing : public testing::ModelWorld {
 protected:
  GlobalConfigurationEditing() : page(homes.paths(), std::nullopt) { page.selectHost(MCPHost::codex); }

  fs::path draftFile(MCPHost host) const {
    return homes.dataRoot() / "global" / (std::string(toString(host)) + "-draft.json");
  }

  GlobalConfigurationModel page;
};

TEST_F(GlobalConfigurationEditing, SwitchingIdsMovesThemToTheEndAndSavesAtOnce) {
  QSignalSpy drafts(&page, &GlobalConfigurationModel::draftChanged);
  page.setSkill("a", true);
  page.setSkill("b", true);
  page.setSkill("a", true);  // a, b, then a again: moved to the end
  EXPECT_EQ(page.draft().skillIDs, (Strings{"b", "a"}));
  page.setSkill("a", false);
  EXPECT_EQ(page.draft().skillIDs, (Strings{"b"}));
  page.setSkill("a", false);  // nothing to remove: an equal draft is not news
  EXPECT_EQ(drafts.count(), 4);

  page.setInstruction("base-zh", true);
  page.setInstallMethod(SkillInstallMethod::copy);
  EXPECT_EQ(page.draft().instructionIDs, (Strings{"base-zh"}));
  EXPECT_EQ(page.draft().installMethod, SkillInstallMethod::copy);

  GlobalConfigurationModel reader(homes.paths(), std::nullopt);
  reader.selectHost(MCPHost::codex);
  EXPECT_EQ(reader.draft(), page.draft()) << "every edit is stored";
}

TEST_F(GlobalConfigurationEditing, AFailedSaveKeepsTheStoredDraftAndTheNextSuccessClearsTheError) {
  page.setSkill("a", true);
  fs::remove(draftFile(MCPHost::codex));
  fs::create_directories(draftFile(MCPHost::codex));  // the draft can no longer be written
  QSignalSpy drafts(&page, &GlobalConfigurationModel::draftChanged);
  QSignalSpy errors(&page, &GlobalConfigurationModel::errorChanged);

  page.setSkill("b", true);
  EXPECT_EQ(page.draft().skillIDs, (Strings{"a"}));
  EXPECT_TRUE(page.error().has_value());
  EXPECT_EQ(drafts.count(), 0);

  fs::remove(draftFile(MCPHost::codex));
  page.setSkill("b", true);
  EXPECT_EQ(page.draft().skillIDs, (Strings{"a", "b"}));
  EXPECT_FALSE(page.error().has_value());
  EXPECT_EQ(errors.count(), 2);
}

TEST_F(GlobalConfigurationEditing, PlansCarryTheTakeOverChoiceAndFailuresBecomeTheError) {
  const SkillEntry writer = addPersonalSkill("writer");
  page.setSkill(writer.id, true);
  page.setTakeOverExisting(true);
  const std::optional<StoredDeploymentPlan> deployment = page.prepareDeployment();
  ASSERT_TRUE(deployment.has_value()) << page.error().value_or(QString()).toStdString();
  EXPECT_EQ(planTypeOf(deployment->plan), kPlanTypeGlobalConfiguration);
  EXPECT_EQ(deployment->plan.metadata->at("globalHost"), "codex");

  page.setSkill("not-in-the-library", true);
  EXPECT_FALSE(page.prepareDeployment().has_value());
  EXPECT_TRUE(page.error().has_value());

  // Nothing managed yet: there is nothing to undo, and the error is cleared by the next attempt first.
  EXPECT_FALSE(page.prepareUndo(Uuid::random()).has_value());
  EXPECT_TRUE(page.error().has_value());
  QSignalSpy errors(&page, &GlobalConfigurationModel::errorChanged);
  page.prepareRestore(GlobalRestoreMode::keepFiles);
  EXPECT_GE(errors.count(), 1);
}

// A block no record gives to the program (the operation that wrote it was moved out of the data root as
// damaged): the refusal names the file and the page's take-over choice as the way on, and that choice works.
TEST_F(GlobalConfigurationEditing, ARulesBlockNobodyOwnsNamesTheTakeOverAsTheWayOn) {
  const fs::path rules = page.locations().rulesURL(MCPHost::codex);
  testing::writeFile(rules,
                     "# Mine\n\n<!-- lumarc:begin id=global-rules schema=1 -->\nOld rules.\n"
                     "<!-- lumarc:end id=global-rules -->\n");
  page.setInstruction("base-zh", true);
  EXPECT_FALSE(page.prepareDeployment().has_value());
  const QString said = page.error().value_or(QString());
  EXPECT_TRUE(said.contains(QString::fromStdString(rules.string()))) << said.toStdString();
  EXPECT_TRUE(said.contains(L10n::text(u"接管所选资源的已有同名内容，并保留原始备份"_s))) << said.toStdString();

  page.setTakeOverExisting(true);
  EXPECT_TRUE(page.prepareDeployment().has_value()) << page.error().value_or(QString()).toStdString();
}

// A managed skill folder the user deleted stops every plan of the host, one of nothing too: the refusal names
// the folder and the page's way out of management, and that way leaves the user free to plan again.
TEST_F(GlobalConfigurationEditing, AManagedFolderTheUserDeletedNamesItAndStoppingTheManagementAsTheWayOn) {
  const SkillEntry writer = addPersonalSkill("writer");
  const auto model = homes.model(std::nullopt);
  GlobalConfigurationModel& shown = model->globalConfiguration();
  shown.selectHost(MCPHost::codex);
  shown.setSkill(writer.id, true);
  model->setPreparedPlan(shown.prepareDeployment());
  ASSERT_TRUE(model->approveAndApplyPreparedPlan()) << model->actionMessage().key().toStdString();
  const fs::path folder = shown.locations().skillsRoot(MCPHost::codex) / writer.slug;
  ASSERT_TRUE(fs::exists(folder / "SKILL.md"));
  fs::remove_all(folder);

  for (const bool nothing : {false, true}) {
    shown.setSkill(writer.id, !nothing);
    EXPECT_FALSE(shown.prepareDeployment().has_value());
    const QString said = shown.error().value_or(QString());
    EXPECT_TRUE(said.contains(QString::fromStdString(folder.string()))) << said.toStdString();
    EXPECT_TRUE(said.contains(L10n::text(u"停止管理，保留文件…"_s))) << said.toStdString();
    // The page is named as the sidebar and its heading name it.
    EXPECT_TRUE(said.contains(u"“"_s + L10n::text(u"全局配置"_s) + u"”"_s)) << said.toStdString();
  }

  model->setPreparedPlan(shown.prepareRestore(GlobalRestoreMode::keepFiles));
  ASSERT_TRUE(model->approveAndApplyPreparedPlan()) << model->actionMessage().key().toStdString();
  shown.setSkill(writer.id, true);
  model->setPreparedPlan(shown.prepareDeployment());
  ASSERT_TRUE(model->approveAndApplyPreparedPlan()) << model->actionMessage().key().toStdString();
  EXPECT_TRUE(fs::exists(folder / "SKILL.md"));
}

TEST_F(GlobalConfigurationEditing, AnAppliedPlanOfTheOtherHostSwitchesThePageThenReadsItAgain) {
  const SkillEntry writer = addPersonalSkill("writer");
  const auto model = homes.model(std::nullopt);
  GlobalConfigurationModel& shown = model->globalConfiguration();

  // The plan is made for Claude Code while the page shows Codex.
  GlobalConfigurationModel planner(homes.paths(), std::nullopt);
  planner.selectHost(MCPHost::claudeCode);
  planner.setSkill(writer.id, true);
  std::optional<StoredDeploymentPlan> plan = planner.prepareDeployment();
  ASSERT_TRUE(plan.has_value()) << planner.error().value_or(QString()).toStdString();
  shown.selectHost(MCPHost::codex);
  shown.setTakeOverExisting(true);

  std::vector<std::string> events;
  QObject::connect(&shown, &GlobalConfigurationModel::hostChanged, [&] { events.push_back("host"); });
  QObject::connect(&shown, &GlobalConfigurationModel::takeOverExistingChanged,
                   [&] { events.push_back("takeOver"); });
  QObject::connect(&shown, &GlobalConfigurationModel::draftChanged, [&] { events.push_back("draft"); });
  QObject::connect(&shown, &GlobalConfigurationModel::inheritedResourcesChanged,
                   [&] { events.push_back("inheritance"); });
  model->setPreparedPlan(std::move(plan));
  ASSERT_TRUE(model->approveAndApplyPreparedPlan()) << model->actionMessage().key().toStdString();

  EXPECT_EQ(shown.host(), MCPHost::claudeCode);
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events[0], "host");
  EXPECT_EQ(events[1], "takeOver") << "selectHost resets the choice before anything is read";
  EXPECT_EQ(events.back(), "inheritance") << "didApply's refresh ends with the inheritance";
  EXPECT_EQ(shown.draft().skillIDs, (Strings{writer.id}));
  EXPECT_EQ(shown.draft(), shown.inspection()->selection) << "the applied selection is the saved draft";
  EXPECT_FALSE(shown.takeOverExisting());
  EXPECT_TRUE(fs::exists(homes.home() / ".claude" / "skills" / "writer"));
}

}  // namespace
}  // namespace lumarc
