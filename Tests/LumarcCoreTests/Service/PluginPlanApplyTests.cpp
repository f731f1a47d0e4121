#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCoreTests/Plugins/PluginLifecycleTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/ScopedEnvironment.hpp"
#include "LumarcCoreTests/TestSupport/ThrownError.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::outcomeOf;

// The plugin machine of the lifecycle tests (stand-in host programs, a home with plugins) behind a facade.
class PluginPlanApplyTest : public testing::PluginLifecycleTest {
 protected:
  PluginPlanApplyTest() {
    writeIndex(false);
    fs::copy_file(home.path() / ".claude/plugins/installed_plugins.json", temp / "disabled-index.json");
    writeIndex(true);
    fs::create_directories(temp / "tmp");
    environment.homesUnder(home.path().string());
  }

  LumarcService facade() {
    HostCommandRunner runner;
    // One second is far below the 30-second sleep of the timeout test, so that command is cut off
    // early and the test stays short.
    runner.timeLimit = std::chrono::seconds(1);
    runner.terminationGrace = std::chrono::seconds(1);
    runner.temporaryFolder = temp / "tmp";
    LumarcService::Components components;
    components.planStore = DeploymentPlanStore(dataRoot / "plans", FileManager(), clock());
    components.pluginLifecycleManager = manager(runner.runner());
    return LumarcService(LumarcRuntimePaths(dataRoot), std::move(components));
  }

  // Approves a plan disabling org/tool@m whose stand-in host program runs `standIn`.
  StoredDeploymentPlan approvedDisable(const LumarcService& service, const std::string& standIn) {
    writeIndex(true);
    testing::writeProgram(claude, standIn);
    PluginLifecycleRequest disable = request(MCPHost::claudeCode, "org/tool@m", PluginLifecycleAction::disable);
    const StoredDeploymentPlan stored = service.makePluginLifecyclePlan(std::nullopt, disable);
    return service.approve(stored.id(), stored.plan.digest);
  }

  // The paths are in single quotes so that a space in a folder name does not split the arguments.
  std::string disableTool() const {
    return "/bin/cp '" + (temp / "disabled-index.json").string() + "' '" +
           (home.path() / ".claude/plugins/installed_plugins.json").string() + "'";
  }

  testing::ScopedEnvironment environment;
};

TEST_F(PluginPlanApplyTest, AnAppliedCommandIsReportedInspectedAndNeverRolledBack) {
  const LumarcService service = facade();
  const StoredDeploymentPlan stored = approvedDisable(service, disableTool());
  const ApplyServiceResult applied = service.apply(stored.id(), stored.plan.digest);
  // A plugin command reports host and plugin id here instead of a file path.
  EXPECT_EQ(applied.changedPaths, std::vector<std::string>{"claude-code:org/tool@m"});
  EXPECT_EQ(applied.message, "宿主命令成功，回读已观察到目标状态。");
  EXPECT_EQ(applied.journalPath,
            (dataRoot / "operations" / applied.operationID.string() / "plugin-operation.json").string());
  EXPECT_EQ(service.plan(stored.id()).operationID, applied.operationID);

  const OperationInspection inspection = service.operationInspection(applied.operationID);
  EXPECT_EQ(inspection.kind, OperationKind::pluginLifecycle);
  EXPECT_EQ(inspection.state, "applied");
  // A plugin command has no file steps; its details are in the plugin record compared below.
  EXPECT_TRUE(inspection.steps.empty());
  EXPECT_EQ(inspection.plugin, service.pluginOperation(applied.operationID));
  EXPECT_EQ(outcomeOf([&] { service.rollback(applied.operationID); }),
            "PLUGIN_ROLLBACK_UNSUPPORTED|Plugin 的 停用 没有通用文件回滚；请为 org/tool@m 生成相反动作的计划。");
}

// A consumed command needs nothing of its staging folder: its journal is its own.
TEST_F(PluginPlanApplyTest, AnAppliedCommandsStagingIsSweptAndItsOperationStaysReadable) {
  const LumarcService service = facade();
  const StoredDeploymentPlan stored = approvedDisable(service, disableTool());
  const ApplyServiceResult applied = service.apply(stored.id(), stored.plan.digest);
  // Without this check the later one would also pass if the folder had never existed.
  ASSERT_TRUE(fs::exists(stored.stagingPath));
  service.sweepStaging();
  EXPECT_FALSE(fs::exists(stored.stagingPath));
  EXPECT_EQ(service.operationInspection(applied.operationID).state, "applied");
}

TEST_F(PluginPlanApplyTest, AFailedCommandKeepsThePlanAndATimedOutOneConsumesIt) {
  const LumarcService service = facade();
  const StoredDeploymentPlan failed = approvedDisable(service, "exit 1");
  const std::string failure = outcomeOf([&] { service.apply(failed.id(), failed.plan.digest); });
  EXPECT_EQ(failure.substr(0, failure.find('|')), "PLUGIN_COMMAND_FAILED");
  EXPECT_NE(failure.find("宿主命令失败，回读未观察到目标状态。"), std::string::npos);
  EXPECT_EQ(service.plan(failed.id()).approvalState, DeploymentApprovalState::approved);

  // The copy finishes before the sleep, so the index already shows the target state when the time
  // limit strikes. The outcome still counts as uncertain and the plan as used up, which is why the
  // second apply below is refused.
  const StoredDeploymentPlan timedOut = approvedDisable(service, disableTool() + "\n/bin/sleep 30");
  const std::string uncertain = outcomeOf([&] { service.apply(timedOut.id(), timedOut.plan.digest); });
  EXPECT_EQ(uncertain.substr(0, uncertain.find('|')), "PLUGIN_EXECUTION_UNCERTAIN");
  EXPECT_NE(uncertain.find("宿主命令超时；不自动重试，请核对插件实际状态。"), std::string::npos);
  EXPECT_EQ(service.plan(timedOut.id()).approvalState, DeploymentApprovalState::applied);
  EXPECT_EQ(testing::codeThrownBy([&] { service.apply(timedOut.id(), timedOut.plan.digest); }),
            "PLAN_ALREADY_APPLIED");
}

}  // namespace
}  // namespace lumarc
