// A user's host configuration through plans, approvals and the real executor, fully on disk: deploy, inspect,
// edit by hand, undo, take over and restore; and the same apply interrupted at every step it takes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LumarcCore/Transactions/PlanStore.hpp"
#include "LumarcCoreTests/TestSupport/TreeSnapshot.hpp"
#include "LumarcCoreTests/UserLevel/GlobalTestSupport.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::GlobalWorld;
using testing::readFile;
using testing::selectionOf;
using testing::TreeSnapshot;
using testing::writeFile;

// Approves the stored plan and applies it as the facade does.
void approveAndApply(GlobalWorld& world, const StoredDeploymentPlan& stored) {
  const DeploymentPlanStore store(world.dataRoot / "plans", FileManager(), [&] { return world.now; });
  store.approve(stored.plan.id, stored.plan.digest);
  store.requireApprovedForApply(stored.plan.id, stored.plan.digest);
  const TransactionResult result = world.apply(stored);
  store.markApplied(stored.plan.id, stored.plan.digest, result.operationID);
}

TEST(GlobalEndToEnd, DeployEditUndoTakeOverAndRestore) {
  for (const SkillInstallMethod method : {SkillInstallMethod::symlink, SkillInstallMethod::copy}) {
    SCOPED_TRACE(std::string(toString(method)));
    GlobalWorld world;
    world.addSkill("team/alpha", "alpha", {{"SKILL.md", "---\nname: alpha\n---\nalpha\n"}, {"run.sh", "echo a\n"}});
    world.addSkill("team/beta", "beta");
    world.addSkill("team/gamma", "gamma");
    const fs::path skills = world.skillsRoot(MCPHost::claudeCode);
    const fs::path rules = world.rulesFile(MCPHost::claudeCode);
    auto manager = [&] { return world.manager(); };

    // 1. Two skills and two fragments.
    approveAndApply(world, manager().makeDeploymentPlan(MCPHost::claudeCode,
                                                        selectionOf({"team/alpha", "team/beta"}, {"base", "tests"}),
                                                        world.catalog, world.sourceURLs, world.fragments, false,
                                                        method));
    EXPECT_EQ(fs::is_symlink(skills / "alpha"), method == SkillInstallMethod::symlink);
    EXPECT_EQ(readFile(skills / "alpha/run.sh"), "echo a\n");
    const GlobalConfigurationInspection inspection = manager().inspect(MCPHost::claudeCode);
    std::vector<std::string> managed;
    for (const auto& resource : inspection.resources) {
      EXPECT_TRUE(resource.managed && !resource.modified) << resource.path;
      managed.push_back(resource.path);
    }
    EXPECT_EQ(managed, (std::vector<std::string>{(skills / "alpha").string(), (skills / "beta").string(),
                                                  rules.string()}));

    // 2. The user adds a paragraph above the block; the deployment is undone.
    writeFile(rules, "My own paragraph.\n\n" + readFile(rules));
    const auto history = manager().history(MCPHost::claudeCode);
    ASSERT_TRUE(history.front().canUndo);
    approveAndApply(world, manager().makeUndoPlan(MCPHost::claudeCode, history.front().id()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(skills / "alpha")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(skills / "beta")));
    EXPECT_EQ(readFile(rules), "My own paragraph.\n\n");
    EXPECT_FALSE(manager().inspect(MCPHost::claudeCode).hasManagement);

    // 3. A foreign folder taken over, then the host restored to its baseline.
    writeFile(skills / "gamma/SKILL.md", "the user's gamma\n");
    writeFile(skills / "gamma/notes/private.md", "keep\n", 0600);
    const TreeSnapshot foreign = TreeSnapshot::of(skills / "gamma");
    const std::string foreignHash = *manager().hash(skills / "gamma");
    approveAndApply(world, manager().makeDeploymentPlan(MCPHost::claudeCode, selectionOf({"team/gamma"}),
                                                        world.catalog, world.sourceURLs, world.fragments, true,
                                                        method));
    EXPECT_NE(manager().hash(skills / "gamma"), foreignHash);
    approveAndApply(world, manager().makeRestorePlan(MCPHost::claudeCode, GlobalRestoreMode::baseline));
    EXPECT_EQ(manager().hash(skills / "gamma"), foreignHash);
    EXPECT_EQ(TreeSnapshot::of(skills / "gamma"), foreign);
    EXPECT_EQ(readFile(rules), "My own paragraph.\n\n");
  }
}

// Codex with an earlier deployment, a private CRLF rules file and a folder of the user's own; the plan takes the
// folder over, adds a skill, updates the rules block, removes a deselected skill and rewrites the state file.
class GlobalApplyFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"alpha", "beta", "gamma", "delta"}) world.addSkill(std::string("team/") + name, name);
    writeFile(world.rulesFile(MCPHost::codex), "# private\r\n", 0600);
    world.deploy(MCPHost::codex, selectionOf({"team/alpha", "team/beta"}, {"base"}));
    writeFile(world.skillsRoot(MCPHost::codex) / "gamma/SKILL.md", "mine\n", 0640);
    plan = world.plan(MCPHost::codex, selectionOf({"team/gamma", "team/delta", "team/alpha"}, {"tests"}), true);
  }
  std::vector<TreeSnapshot> hostFiles() const {
    return {TreeSnapshot::of(world.home / ".agents"), TreeSnapshot::of(world.home / ".codex"),
            TreeSnapshot::of(world.dataRoot / "global")};
  }
  // Applies the plan once, counting, and rolls it back.
  std::uint64_t operationsOfASuccessfulApply() {
    const auto counter = FaultInjector::counting();
    const auto before = hostFiles();
    const TransactionResult applied = world.executor(FileManager(counter)).apply(plan.plan, plan.stagingPath);
    world.executor().rollback(applied.operationID);
    EXPECT_EQ(hostFiles(), before);
    return counter->operationCount();
  }

  GlobalWorld world;
  StoredDeploymentPlan plan;
};

TEST_F(GlobalApplyFaultTest, AFailureAtAnyStepOrACrashLeavesEveryHostFileAsItWas) {
  EXPECT_EQ(testing::changeList(plan.plan),
            (std::vector<std::string>{"update .agents/skills/gamma", "add .agents/skills/delta",
                                      "update .codex/AGENTS.md", "remove .agents/skills/beta",
                                      "update .ombrel/global/codex.json"}));
  const std::uint64_t count = operationsOfASuccessfulApply();
  ASSERT_GT(count, 10u);
  const std::vector<TreeSnapshot> before = hostFiles();
  for (std::uint64_t failAt = 1; failAt <= count; ++failAt) {
    EXPECT_THROW(world.executor(FileManager(FaultInjector::failingAt(failAt))).apply(plan.plan, plan.stagingPath),
                 PlatformError)
        << "operation " << failAt;
    EXPECT_EQ(hostFiles(), before) << "operation " << failAt;
  }
  // A crash (the disk frozen from that operation on) before the last move is rolled back by the next start; a
  // few points of the apply stand for all of them here, the executor's own tests cover every one (and the
  // crashes after the last move, which the next start finishes).
  for (const std::uint64_t crashAt : {count / 4, count / 3, count / 2}) {
    EXPECT_THROW(world.executor(FileManager(FaultInjector::crashingAt(crashAt))).apply(plan.plan, plan.stagingPath),
                 SimulatedCrash)
        << "operation " << crashAt;
    world.executor().recoverPendingOperations();
    EXPECT_EQ(hostFiles(), before) << "operation " << crashAt;
  }

  // Nothing unfinished is left, and the plan still applies.
  world.apply(plan);
  const auto state = world.manager().loadState(MCPHost::codex);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->selection, selectionOf({"team/gamma", "team/delta", "team/alpha"}, {"tests"}));
  EXPECT_EQ(readFile(world.rulesFile(MCPHost::codex)).substr(0, 11), "# private\r\n");
  EXPECT_EQ(fs::status(world.rulesFile(MCPHost::codex)).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace lumarc
