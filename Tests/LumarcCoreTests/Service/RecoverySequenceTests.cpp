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
  // write after it: the MCP ownership's undo record, else the plan record's marking. `inBeforeCommit`: killed
  // earlier, after the last step and before the journal says "applied" (at the MCP entry's fingerprint, or at
  // the final journal write once the user-level rules text is kept).
  void applyKilledBeforeMarking(const StoredDeploymentPlan& stored, bool inBeforeCommit = false) {
    const pid_t child = ::fork();
    if (child == 0) {
      const FileManager dying(FaultInjector::failingWhere([&](std::string_view, const fs::path& path) {
        const std::string name = path.filename().string();
        if (name == "mcp-ownership-before.json" || name == "plan.json") ::raise(SIGKILL);
        if (inBeforeCommit && (name == "mcp-written-entry.json" ||
                               (name == "journal.json" && fs::exists(path.parent_path() / "written")))) {
          ::raise(SIGKILL);
        }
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
// entry is the program's own and the user-level operation can be undone. A process that died after its last
// step but before its journal said "applied" committed too: its transaction is finished, never rolled back
// over the host's rewrite.
TEST_F(RecoverySequenceTest, APlanKilledBeforeItsMarkingIsMarkedWithWhatItWroteWhateverSweptFirst) {
  const fs::path claudeJson = home / ".claude" / ".claude.json";
  const struct {
    const char* what;
    bool olderOperation;  // made by a version that kept nothing with the operation
    bool inBeforeCommit;  // killed before the journal said "applied", nothing kept yet
    std::function<void()> meanwhile;
  } rows[] = {
      {"another facade plans, sweeping first", false, false,
       [&] {
         service().makeMCPConfigPlan(std::nullopt, docsDraft(MCPHost::codex), std::nullopt, false, false);
       }},
      {"the staging folders went without a marking", false, false, [&] { fs::remove_all(dataRoot / "staging"); }},
      {"an older version's operations, another facade plans", true, false,
       [&] {
         service().makeMCPConfigPlan(std::nullopt, docsDraft(MCPHost::codex), std::nullopt, false, false);
       }},
      {"killed after the last step, another facade plans, sweeping first", true, true,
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
    applyKilledBeforeMarking(mcp, row.inBeforeCommit);
    applyKilledBeforeMarking(userLevel, row.inBeforeCommit);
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
    service().recoverPendingOperations();
    now = systemNow().time_since_epoch().count();

    const LumarcService restarted = service();
    // The window's start-up recovery finds nothing left to do or report.
    const RecoveryOutcome startUp = restarted.recover(DataRootLock(dataRoot));
    EXPECT_TRUE(startUp.transactions.failures.empty());
    EXPECT_TRUE(startUp.marking.failures.empty());
    EXPECT_FALSE(startUp.markingError);
    for (const auto& entry : fs::directory_iterator(dataRoot / "operations")) {
      EXPECT_EQ(readFile(entry.path() / "journal.json").find("\"applying\""), std::string::npos);
    }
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

// The entry of a plan killed before its marking is removed by another plan before anything recovers: the
// late marking records no ownership of an entry that is gone, so that the same entry written later by hand is
// the user's, not the program's.
TEST_F(RecoverySequenceTest, ALateMarkingRecordsNoOwnershipOfAnEntryRemovedMeanwhile) {
  const fs::path claudeJson = home / ".claude" / ".claude.json";
  writeFile(claudeJson, "{\"numStartups\": 1}\n", 0600);
  const LumarcService facade = service();
  const StoredDeploymentPlan added = approved(
      facade, facade.makeMCPConfigPlan(std::nullopt, docsDraft(MCPHost::claudeCode), std::nullopt, false, false));
  applyKilledBeforeMarking(added);
  const Json entry = Json::parse(readFile(claudeJson))["mcpServers"]["docs"];

  const auto observedDocs = [&](const LumarcService& reader) {
    std::optional<MCPObservedServer> found;
    for (const MCPConfigurationInspection& inspection : reader.mcpConfigurations(std::nullopt)) {
      for (const MCPObservedServer& server : inspection.servers) {
        if (server.host == MCPHost::claudeCode && server.name == "docs") found = server;
      }
    }
    return found;
  };
  const std::optional<MCPObservedServer> seen = observedDocs(facade);
  ASSERT_TRUE(seen);
  const StoredDeploymentPlan removal =
      approved(facade, facade.makeMCPConfigPlan(std::nullopt, docsDraft(MCPHost::claudeCode), seen, true, false));
  facade.apply(removal.id(), removal.plan.digest);
  ASSERT_FALSE(Json::parse(readFile(claudeJson))["mcpServers"].contains("docs"));

  service().recoverPendingOperations();
  EXPECT_EQ(service().plan(added.id()).approvalState, DeploymentApprovalState::applied)
      << "the change was made: the plan is spent";
  const fs::path registry = dataRoot / "managed-mcp.json";
  EXPECT_TRUE(!fs::exists(registry) || readFile(registry).find("\"docs\"") == std::string::npos);

  Json handWritten = Json::parse(readFile(claudeJson));
  handWritten["mcpServers"]["docs"] = entry;
  writeFile(claudeJson, handWritten.dump(2), 0600);
  const std::optional<MCPObservedServer> later = observedDocs(service());
  ASSERT_TRUE(later);
  EXPECT_FALSE(later->managed);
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
