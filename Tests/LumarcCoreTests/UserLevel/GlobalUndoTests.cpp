/*
 * Checks undoing a single global deployment: the plan that reverses it, the result once applied,
 * and the reasons for a refusal. Tests deploy through GlobalWorld, keep the operationID of the
 * result and hand it to the manager, which works from the records and backups of that operation.
 * Where several refusals are checked in a row, damage is mostly repaired before the next one, so
 * that each expected code has one cause.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LumarcCoreTests/TestSupport/TreeSnapshot.hpp"
#include "LumarcCoreTests/UserLevel/GlobalTestSupport.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::changeList;
using testing::codeThrownBy;
using testing::GlobalWorld;
using testing::readFile;
using testing::selectionOf;
using testing::writeFile;

class GlobalUndoTest : public ::testing::Test {
 protected:
  // Deploys nothing, so each test starts without a state file. The order counts: the last test
  // reaches alpha and gamma as catalog entries 0 and 2.
  void SetUp() override {
    world.addSkill("team/alpha", "alpha");
    world.addSkill("team/beta", "beta");
    world.addSkill("team/gamma", "gamma");
  }
  fs::path skill(const std::string& name) const { return world.skillsRoot(MCPHost::codex) / name; }
  StoredDeploymentPlan undo(const Uuid& operationID) const {
    return world.manager().makeUndoPlan(MCPHost::codex, operationID);
  }
  // For undos expected to be refused: returns the error code and also checks that the attempt left
  // the staging folder as it was.
  std::string undoOutcome(const Uuid& operationID) const {
    const auto staging = testing::TreeSnapshot::of(world.dataRoot / "staging");
    const std::string code = codeThrownBy([&] { undo(operationID); });
    EXPECT_EQ(testing::TreeSnapshot::of(world.dataRoot / "staging"), staging) << code;
    return code;
  }

  GlobalWorld world;
};

TEST_F(GlobalUndoTest, UndoingTheFirstDeploymentLeavesAnEmptyStateFile) {
  const auto first = world.deploy(MCPHost::codex, selectionOf({"team/alpha"}, {"base"}));
  const auto stored = undo(first.operationID);
  EXPECT_EQ(changeList(stored.plan), (std::vector<std::string>{"remove .agents/skills/alpha",
                                                               "remove .codex/AGENTS.md",
                                                               "update .ombrel/global/codex.json"}));
  EXPECT_EQ(stored.plan.changes[0].unifiedDiff, "撤销此次全局技能变更");
  EXPECT_EQ(stored.plan.changes[1].unifiedDiff, "撤销此次规则变更，保留块外编辑");
  EXPECT_EQ(stored.plan.metadata->at("globalAction"), "undo");
  world.apply(stored);
  EXPECT_FALSE(fs::exists(fs::symlink_status(skill("alpha"))));
  EXPECT_FALSE(fs::exists(world.rulesFile(MCPHost::codex)));
  const auto state = world.manager().loadState(MCPHost::codex);
  ASSERT_TRUE(state) << "the state file is rewritten, never removed";
  EXPECT_TRUE(state->managed.empty());
  EXPECT_EQ(state->selection, GlobalConfigurationDraft{});
}

TEST_F(GlobalUndoTest, UndoPutsBackTakenOverFoldersAndTheEarlierStateByteForByte) {
  world.deploy(MCPHost::codex, selectionOf({"team/alpha"}));
  const std::string earlierState = readFile(world.stateFile(MCPHost::codex));
  writeFile(skill("beta/SKILL.md"), "the user's beta\n", 0600);
  const auto beforeBeta = testing::TreeSnapshot::of(skill("beta"));
  const auto second = world.deploy(MCPHost::codex, selectionOf({"team/alpha", "team/beta", "team/gamma"}), true);

  const auto stored = undo(second.operationID);
  // alpha was already there from the first deployment, so the undo leaves it out. beta is an
  // update because the user's folder returns in its place, gamma a removal because nothing stood
  // there before.
  EXPECT_EQ(changeList(stored.plan), (std::vector<std::string>{"update .agents/skills/beta",
                                                               "remove .agents/skills/gamma",
                                                               "update .ombrel/global/codex.json"}));
  world.apply(stored);
  EXPECT_EQ(testing::TreeSnapshot::of(skill("beta")), beforeBeta);
  EXPECT_FALSE(fs::exists(fs::symlink_status(skill("gamma"))));
  EXPECT_TRUE(fs::is_symlink(skill("alpha")));
  EXPECT_EQ(readFile(world.stateFile(MCPHost::codex)), earlierState);
  EXPECT_TRUE(world.manager().loadState(MCPHost::codex));

  // The undo is an operation of its own and can itself be undone.
  const auto records = world.manager().history(MCPHost::codex);
  ASSERT_EQ(records.front().action, "undo");
  // The newest operation comes first in the history, so this undoes the undo and brings the second
  // deployment back.
  world.apply(undo(records.front().id()));
  EXPECT_TRUE(fs::is_symlink(skill("gamma")));
  EXPECT_TRUE(world.manager().loadState(MCPHost::codex)->managed.contains(skill("beta").string()));
}

TEST_F(GlobalUndoTest, RulesEditedOutsideTheBlockAreKept) {
  const fs::path rules = world.rulesFile(MCPHost::codex);
  writeFile(rules, "# Mine\n");
  const auto deployed = world.deploy(MCPHost::codex, selectionOf({}, {"base"}));
  // The old heading with its line feed is seven bytes, so substr(7) keeps the block and drops the
  // heading. After the undo, the line feed of the new heading and the two before the added text
  // meet, which gives the three in a row expected below.
  writeFile(rules, "# Mine, edited\n" + readFile(rules).substr(7) + "\n\n# Added below\n");
  world.apply(undo(deployed.operationID));
  EXPECT_EQ(readFile(rules), "# Mine, edited\n\n\n# Added below\n");

  // Edited inside the block: refused.
  const auto again = world.deploy(MCPHost::codex, selectionOf({}, {"tests"}));
  const std::string written = readFile(rules);
  // The replaced sentence is 12 characters long. The edit works on a copy, so written can put the
  // file back afterwards.
  writeFile(rules, std::string(written).replace(written.find("Write tests."), 12, "Skip tests."));
  EXPECT_EQ(undoOutcome(again.operationID), "RULE_MANAGED_DRIFT");
  writeFile(rules, written);

  // The undone plan's record or its staged rules text gone.
  const StoredDeploymentPlan record = DeploymentPlanStore(world.dataRoot / "plans").load(
      world.manager().history(MCPHost::codex).front().journal.planID);
  // Refused undos add nothing to the history, so its front is still the last deployment, and this
  // folder holds that deployment's plan.
  const fs::path recordFolder = world.dataRoot / "plans" / record.plan.id.string();
  fs::rename(recordFolder, world.temp / "kept-record");
  EXPECT_EQ(undoOutcome(again.operationID), "PLAN_NOT_FOUND");
  fs::rename(world.temp / "kept-record", recordFolder);
  // Differs from the stored record in stagingPath alone, so the refusal can only come from that.
  StoredDeploymentPlan moved = record;
  moved.stagingPath = (world.temp / "elsewhere").string();
  writeFile(recordFolder / "plan.json", json::writePrettySorted(Json(moved)));
  EXPECT_EQ(undoOutcome(again.operationID), "PLAN_INVALID") << "a staging folder outside the data root is not read";
  writeFile(recordFolder / "plan.json", json::writePrettySorted(Json(record)));
  // Comes last because the staging folder is not put back.
  fs::remove_all(record.stagingPath);
  EXPECT_EQ(undoOutcome(again.operationID), "GLOBAL_BASELINE_MISSING");
}

TEST_F(GlobalUndoTest, OperationsThatCannotBeUndoneNow) {
  const auto first = world.deploy(MCPHost::codex, selectionOf({"team/alpha", "team/beta"}));
  const auto second = world.deploy(MCPHost::codex, selectionOf({"team/alpha", "team/beta", "team/gamma"}));
  EXPECT_EQ(undoOutcome(Uuid::random()), "GLOBAL_OPERATION_STALE");
  EXPECT_EQ(undoOutcome(first.operationID), "GLOBAL_OPERATION_STALE") << "a later operation rewrote the state";

  // A folder the operation added, deleted since.
  const auto pinned = [&](std::size_t entry) { return world.dataRoot / "versions" / world.catalog.entries[entry].contentHash; };
  fs::remove(skill("gamma"));
  EXPECT_EQ(undoOutcome(second.operationID), "ROLLBACK_CONFLICT");
  // The link has to lead to the same folder in versions, named by content hash, as the deployed
  // one did; otherwise gamma would still count as changed in the checks that follow.
  fs::create_directory_symlink(pinned(2), skill("gamma"));

  // A managed skill the operation did not touch, changed since.
  fs::remove(skill("alpha"));
  fs::create_directories(skill("alpha"));
  // The undo also checks skills that it would not change itself: alpha belongs to both deployments
  // and stays managed after the undo.
  EXPECT_EQ(undoOutcome(second.operationID), "SKILL_MANAGED_DRIFT");
  fs::remove_all(skill("alpha"));
  fs::create_directory_symlink(pinned(0), skill("alpha"));

  // A backup of the operation altered or gone.
  const fs::path stateBackup =
      world.dataRoot / "operations" / second.operationID.string() / "backup" / ".ombrel/global/codex.json";
  const std::string backup = readFile(stateBackup);
  // One added space is enough, because the backup's content is checked and not just its presence.
  // An altered copy gives the same code as a missing one.
  writeFile(stateBackup, backup + " ");
  EXPECT_EQ(undoOutcome(second.operationID), "GLOBAL_BASELINE_MISSING");
  fs::remove(stateBackup);
  EXPECT_EQ(undoOutcome(second.operationID), "GLOBAL_BASELINE_MISSING");
  writeFile(stateBackup, backup);
  // With the links and the backup restored, the same undo now yields its plan, which shows that
  // the refusals above came from the damage and left nothing behind.
  EXPECT_EQ(changeList(undo(second.operationID).plan),
            (std::vector<std::string>{"remove .agents/skills/gamma", "update .ombrel/global/codex.json"}));
}

}  // namespace
}  // namespace lumarc
