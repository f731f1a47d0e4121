#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/PlanRecordDamage.hpp"

// The recovery every entry point runs after a run that ended in the middle: what it marks and keeps when the
// process died between a transaction and the marking of its plan, and how it passes over plan records it
// cannot read.

namespace lumarc {
namespace {

using testing::readFile;
using testing::ServiceWorld;
using testing::writeFile;
namespace fs = std::filesystem;

MCPConfigurationDraft docsDraft(MCPHost host) {
  MCPConfigurationDraft draft;
  draft.name = "docs";
  draft.host = host;
  draft.scope = MCPConfigurationScope::user;
  draft.transport = "stdio";
  draft.commandOrURL = "/usr/bin/docs-server";
  draft.args = {"--serve"};
  return draft;
}

class RecoverySequenceTest : public ServiceWorld {
 protected:
  RecoverySequenceTest() { fs::create_directories(home / ".codex"); }

  FileTransactionExecutor executor() const {
    return FileTransactionExecutor(dataRoot / "operations", dataRoot / "versions");
  }
  StoredDeploymentPlan approved(const LumarcService& facade, const StoredDeploymentPlan& stored) {
    return facade.approve(stored.id(), stored.plan.digest);
  }

  // Applies the plan in a child process that is killed (SIGKILL) once its transaction is done, at its first
  // write after it: the MCP ownership's undo record, else the plan record's marking.
  void applyKilledBeforeMarking(const StoredDeploymentPlan& stored) {
    const pid_t child = ::fork();
    if (child == 0) {
      const FileManager dying(FaultInjector::failingWhere([](std::string_view, const fs::path& path) {
        const std::string name = path.filename().string();
        if (name == "mcp-ownership-before.json" || name == "plan.json") ::raise(SIGKILL);
        return false;
      }));
      LumarcService::Components components;
      components.executor = FileTransactionExecutor(dataRoot / "operations", dataRoot / "versions", dying);
      components.planStore = DeploymentPlanStore(dataRoot / "plans", dying, clock());
      try {
        service(std::move(components)).apply(stored.id(), stored.plan.digest);
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    ASSERT_EQ(service().plan(stored.id()).approvalState, DeploymentApprovalState::approved);
  }
};

// Both plans' transactions committed and both processes died before the marking; the host rewrote its file
// and both plans expired before anything recovered. Whatever took the staging folders meanwhile, the MCP
// entry is the program's own and the user-level operation can be undone.
TEST_F(RecoverySequenceTest, APlanKilledBeforeItsMarkingIsMarkedWithWhatItWroteWhateverSweptFirst) {
  const fs::path claudeJson = home / ".claude" / ".claude.json";
  const struct {
    const char* what;
    bool olderOperation;  // made by a version that kept nothing with the operation
    std::function<void()> meanwhile;
  } rows[] = {
      {"another facade plans, sweeping first", false,
       [&] {
         service().makeMCPConfigPlan(std::nullopt, docsDraft(MCPHost::codex), std::nullopt, false, false);
       }},
      {"the staging folders went without a marking", false, [&] { fs::remove_all(dataRoot / "staging"); }},
      {"an older version's operations, another facade plans", true,
       [&] {
         service().makeMCPConfigPlan(std::nullopt, docsDraft(MCPHost::codex), std::nullopt, false, false);
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    writeFile(claudeJson, "{\"numStartups\": 1}\n", 0600);
    const SkillEntry skill = addPersonalSkill("mine");
    const LumarcService facade = service();
    const StoredDeploymentPlan mcp = approved(
        facade,
        facade.makeMCPConfigPlan(std::nullopt, docsDraft(MCPHost::claudeCode), std::nullopt, false, false));
    const StoredDeploymentPlan userLevel = approved(
        facade,
        facade.makeGlobalPlan(MCPHost::claudeCode,
                              GlobalConfigurationDraft{{skill.id}, {"base-zh"}, std::nullopt}, false));
    applyKilledBeforeMarking(mcp);
    applyKilledBeforeMarking(userLevel);
    ASSERT_TRUE(fs::exists(home / ".claude/skills/mine"));
    if (row.olderOperation) {
      for (const auto& entry : fs::directory_iterator(dataRoot / "operations")) {
        fs::remove(entry.path() / "mcp-written-entry.json");
        fs::remove_all(entry.path() / "written");
      }
    }

    Json rewritten = Json::parse(readFile(claudeJson));
    ASSERT_TRUE(rewritten["mcpServers"].contains("docs"));
    rewritten["numStartups"] = 2;
    writeFile(claudeJson, rewritten.dump(2), 0600);
    // Both plans expire (the user-level planner dates its plans by the system clock).
    now = systemNow().time_since_epoch().count() + 601;
    row.meanwhile();
    service().recoverPendingOperations();
    now = systemNow().time_since_epoch().count();

    const LumarcService restarted = service();
    for (const StoredDeploymentPlan& stored : {mcp, userLevel}) {
      EXPECT_EQ(restarted.plan(stored.id()).approvalState, DeploymentApprovalState::applied);
    }
    // The entry the program wrote is its own: recorded with the fingerprint of the entry as written.
    EXPECT_NE(readFile(dataRoot / "managed-mcp.json").find("\"entryHash\""), std::string::npos);
    bool owned = false;
    for (const MCPConfigurationInspection& inspection : restarted.mcpConfigurations(std::nullopt)) {
      for (const MCPObservedServer& server : inspection.servers) {
        if (server.host == MCPHost::claudeCode && server.name == "docs") owned = server.managed;
      }
    }
    EXPECT_TRUE(owned);

    // The user-level operation can still be undone: the rules text it wrote was kept.
    const Uuid operationID = *restarted.plan(userLevel.id()).operationID;
    EXPECT_EQ(testing::outcomeOf([&] {
                const StoredDeploymentPlan undo =
                    approved(restarted,
                             restarted.globalConfiguration().makeUndoPlan(MCPHost::claudeCode, operationID));
                restarted.apply(undo.id(), undo.plan.digest);
              }),
              "ok");
    EXPECT_FALSE(fs::exists(home / ".claude/skills/mine"));
    EXPECT_FALSE(fs::exists(home / ".claude/CLAUDE.md")) << "there was none before";

    fs::remove_all(dataRoot);
    fs::remove_all(home / ".claude");
    fs::remove(claudeJson);
    fs::remove_all(home / ".codex");
    fs::create_directories(home / ".codex");
  }
}

// One plan record that cannot be read never stops the listing, the recovery or the marking of the others.
TEST_F(RecoverySequenceTest, AnUnreadablePlanRecordIsPassedOverAndNamedWhileTheOthersAreListedAndMarked) {
  const SkillEntry skill = addPersonalSkill("mine");
  const struct {
    const char* entry;
    std::function<void(const LumarcService&, const StoredDeploymentPlan&, const fs::path& damaged)> run;
  } entries[] = {
      {"pendingPlans",
       [](const LumarcService& facade, const StoredDeploymentPlan& good, const fs::path&) {
         std::vector<Uuid> listed;
         for (const StoredDeploymentPlan& stored : facade.pendingPlans()) listed.push_back(stored.id());
         EXPECT_EQ(listed, std::vector<Uuid>{good.id()});
       }},
      {"recoverPendingOperations",
       [](const LumarcService& facade, const StoredDeploymentPlan& good, const fs::path&) {
         facade.recoverPendingOperations();
         EXPECT_EQ(facade.plan(good.id()).approvalState, DeploymentApprovalState::applied);
       }},
      {"recover (start-up)",
       [this](const LumarcService& facade, const StoredDeploymentPlan& good, const fs::path& damaged) {
         const RecoveryOutcome outcome = facade.recover(DataRootLock(dataRoot));
         EXPECT_EQ(outcome.marking.marked, std::vector<Uuid>{good.id()});
         EXPECT_EQ(outcome.marking.unreadablePlans, std::vector<fs::path>{damaged});
         EXPECT_FALSE(outcome.markingError);
         EXPECT_EQ(facade.plan(good.id()).approvalState, DeploymentApprovalState::applied);
       }},
  };
  int run = 0;
  for (const testing::PlanRecordDamage& damage : testing::planRecordDamages()) {
    for (const auto& entry : entries) {
      SCOPED_TRACE(std::string(damage.what) + " / " + entry.entry);
      const ProjectRegistration project = registerProject("app" + std::to_string(run++));
      const LumarcService facade = service();
      const StoredDeploymentPlan good = approvedPlan(facade, project.id, {skill.id});
      // The process died right after the transaction, before the plan was marked.
      executor().apply(good.plan, good.stagingPath);
      const fs::path damaged = dataRoot / "plans" / Uuid::random().string();
      fs::create_directories(damaged);
      damage.damage(damaged);

      entry.run(facade, good, damaged);
      EXPECT_TRUE(fs::exists(damaged)) << "left as it is";
      fs::remove_all(dataRoot / "plans");
    }
  }
}

}  // namespace
}  // namespace lumarc
