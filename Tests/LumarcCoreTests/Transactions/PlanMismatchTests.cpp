// Why a plan no longer fits the disk: a file it writes changed, only a file it read changed, or what it would
// write is there already. Each is checked against the same gate apply uses.

#include <gtest/gtest.h>

#include <functional>

#include "LumarcCore/Transactions/PlanMismatch.hpp"
#include "LumarcCoreTests/Transactions/FileTransactionTestSupport.hpp"

namespace lumarc {
namespace {

using testing::TransactionWorld;
using testing::writeFile;
namespace fs = std::filesystem;

// Every row makes a plan, changes the disk behind its back and compares the reported mismatch,
// including the order of the further paths it lists.
TEST(PlanMismatch, TellsAChangedTargetFromAFileOnlyReadAndFromChangesAlreadyMade) {
  struct Case {
    const char* name;
    // Changes the disk after the plan was made; returns the mismatch expected (none: the plan still fits).
    std::function<std::optional<PlanMismatch>(TransactionWorld&)> after;
  };
  // Puts the staged bytes where the plan would have put them. Without overwrite_existing,
  // copy_file reports an error when the target is already there.
  const auto writeStaged = [](TransactionWorld& world, const std::string& name) {
    fs::copy_file(world.staging / name, world.project / name, fs::copy_options::overwrite_existing);
  };
  // Produces the disk state a finished apply would leave: two files written and one removed.
  const auto applyAll = [&](TransactionWorld& world) {
    writeStaged(world, "AGENTS.md");
    writeStaged(world, "CLAUDE.md");
    fs::remove(world.project / "old.md");
  };
  // The edited SKILL.md is reported by the folder the plan observed, not by the file. When only
  // CLAUDE.md is in place the result is changed, since alreadyThere needs all of the changes. It
  // also needs the files that were read to be unaltered, so the row that edits one after applyAll
  // gets changed as well. The last row edits the files in reverse, which shows that the reported
  // order comes from the plan.
  const std::vector<Case> cases = {
      {"nothing changed", [](TransactionWorld&) { return std::optional<PlanMismatch>(); }},
      {"a file the plan only read changed: the user's own line outside the block",
       [](TransactionWorld& world) {
         writeFile(world.project / ".agents/skills/kept/SKILL.md", "kept\n- my own line\n");
         return std::optional<PlanMismatch>(
             PlanMismatch{world.project / ".agents/skills/kept", PlanMismatchKind::readFileChanged, {}});
       }},
      {"a file the plan writes was edited",
       [](TransactionWorld& world) {
         writeFile(world.project / "AGENTS.md", "# edited by hand\n");
         return std::optional<PlanMismatch>(PlanMismatch{world.project / "AGENTS.md", PlanMismatchKind::changed, {}});
       }},
      {"every change is already there, written by another plan",
       [&](TransactionWorld& world) {
         applyAll(world);
         return std::optional<PlanMismatch>(
             PlanMismatch{world.project / "AGENTS.md", PlanMismatchKind::alreadyThere, {}});
       }},
      {"only some of the changes are there",
       [&](TransactionWorld& world) {
         writeStaged(world, "CLAUDE.md");
         return std::optional<PlanMismatch>(PlanMismatch{world.project / "CLAUDE.md", PlanMismatchKind::changed, {}});
       }},
      {"the changes are there, and a file the plan read changed as well",
       [&](TransactionWorld& world) {
         applyAll(world);
         writeFile(world.project / ".agents/skills/kept/SKILL.md", "edited\n");
         return std::optional<PlanMismatch>(PlanMismatch{world.project / "AGENTS.md", PlanMismatchKind::changed,
                                                         {world.project / "CLAUDE.md", world.project / "old.md"}});
       }},
      {"three files the plan writes were edited: every one named, in the plan's order",
       [](TransactionWorld& world) {
         writeFile(world.project / "old.md", "edited\n");
         writeFile(world.project / "CLAUDE.md", "# mine\n");
         writeFile(world.project / "AGENTS.md", "# edited by hand\n");
         return std::optional<PlanMismatch>(PlanMismatch{world.project / "AGENTS.md", PlanMismatchKind::changed,
                                                         {world.project / "CLAUDE.md", world.project / "old.md"}});
       }},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    // A fresh world per row, as the rows alter the project on disk.
    TransactionWorld world;
    DeploymentPlan plan = world.planOfEveryKind();
    // As the planner records them: the rules file it reads and rewrites, besides the folder it only reads.
    plan.observations->insert(plan.observations->begin(),
                              PlannedObservation("AGENTS.md", world.hashOf(world.project / "AGENTS.md")));
    const FileTransactionExecutor executor = world.executor();
    // The lambda refers to the executor above, which must therefore outlive the check.
    const ChangedTargetCheck check = [&](const DeploymentPlan& asked) { return executor.changedTarget(asked); };

    // The disk is changed here, after the plan and its observations were recorded; done earlier,
    // the hash of AGENTS.md would already include the change.
    const std::optional<PlanMismatch> expected = each.after(world);
    EXPECT_EQ(planMismatch(plan, check), expected);
  }
}

}  // namespace
}  // namespace lumarc
