// The plan sheet of every kind of plan the planners make, read in English: project plans by link and by copy
// for both hosts, user-level plans by link and by copy, their undo and restore, and MCP plans for both hosts.
// Plugin plans are read the same way beside the other plugin tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/UserLevel/GlobalConfigurationModel.hpp"
#include "LumarcAppTests/TestSupport/EnglishSheet.hpp"
#include "LumarcAppTests/TestSupport/ModelWorld.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;

class PlanSheetWording : public testing::ModelWorld {
 protected:
  PlanSheetWording() {
    homes.environment.set("LUMARC_HOME", homes.home().string());
    skill = addPersonalSkill("writer");
    model = homes.model(std::nullopt);
  }

  void expectEnglish(const std::optional<StoredDeploymentPlan>& plan, const std::string& what) {
    ASSERT_TRUE(plan.has_value()) << what << ": " << model->actionMessage().key().toStdString();
    testing::expectAnEnglishSheet(*plan, homes.paths(), *homes.now, what);
  }

  SkillEntry skill;
  std::unique_ptr<AppModel> model;
};

TEST_F(PlanSheetWording, ProjectPlansByLinkAndByCopyForBothHosts) {
  for (const auto& [method, name] : {std::pair{SkillInstallMethod::symlink, "link"},
                                     std::pair{SkillInstallMethod::copy, "copy"}}) {
    fs::create_directories(projectFolder(name));
    ASSERT_TRUE(model->registerProject(projectFolder(name)));
    model->toggleSkill(skill);
    model->toggleInstructionID("base-zh");
    model->toggleAgent(AgentHost::claude);
    model->setSkillInstallMethod(method);
    model->prepareDeploymentPlan();
    expectEnglish(model->preparedPlan(), std::string("project plan by ") + name);
    ASSERT_TRUE(model->approveAndApplyPreparedPlan()) << model->actionMessage().key().toStdString();

    // Deselecting the skill removes what the applied plan placed.
    model->toggleSkill(skill);
    model->prepareDeploymentPlan();
    expectEnglish(model->preparedPlan(), std::string("removal after ") + name);
  }
}

TEST_F(PlanSheetWording, UserLevelPlansTheirUndoAndTheirRestore) {
  for (const auto& [method, host] : {std::pair{SkillInstallMethod::symlink, MCPHost::codex},
                                     std::pair{SkillInstallMethod::copy, MCPHost::claudeCode}}) {
    GlobalConfigurationModel& page = model->globalConfiguration();
    page.selectHost(host);
    page.setInstallMethod(method);
    page.setSkill(skill.id, true);
    page.setInstruction("base-zh", true);
    std::optional<StoredDeploymentPlan> deployment = page.prepareDeployment();
    expectEnglish(deployment, "user-level deployment");
    model->setPreparedPlan(std::move(deployment));
    ASSERT_TRUE(model->approveAndApplyPreparedPlan()) << model->actionMessage().key().toStdString();

    page.refresh();
    ASSERT_FALSE(page.operations().empty());
    expectEnglish(page.prepareUndo(page.operations().front().id()), "user-level undo");
    expectEnglish(page.prepareRestore(GlobalRestoreMode::baseline), "user-level restore");
  }
}

TEST_F(PlanSheetWording, MCPPlansForBothHosts) {
  testing::writeFile(homes.home() / ".codex" / "config.toml", "model = \"o3\"\n");
  for (const MCPHost host : {MCPHost::codex, MCPHost::claudeCode}) {
    MCPConfigurationDraft draft;
    draft.name = "files";
    draft.host = host;
    draft.scope = MCPConfigurationScope::user;
    draft.transport = "stdio";
    draft.commandOrURL = "npx";
    draft.args = {"-y", "server-filesystem"};
    draft.envKeys = {"FILES_ROOT"};
    ASSERT_TRUE(model->makeMCPConfigPlan(draft, std::nullopt, false, false))
        << toString(host) << ": " << model->actionMessage().key().toStdString();
    expectEnglish(model->preparedPlan(), "MCP addition");
  }
}

}  // namespace
}  // namespace lumarc
