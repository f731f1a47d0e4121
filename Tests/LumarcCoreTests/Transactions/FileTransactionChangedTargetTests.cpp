// Where a stored plan no longer fits the disk, told before anyone approves it: the same checks as the apply
// gate, so that what the review calls changed is exactly what apply would refuse, and nothing else.

#include <gtest/gtest.h>

#include <functional>

#include "LumarcCoreTests/Transactions/FileTransactionTestSupport.hpp"

namespace lumarc {
namespace {

using testing::TransactionWorld;
using testing::writeFile;
namespace fs = std::filesystem;

TEST(FileTransactionChangedTarget, NamesTheFirstPlaceThatNoLongerHoldsWhatThePlanRecorded) {
  struct Case {
    const char* name;
    // Changes the disk after the plan was made; returns the place expected to be named (empty: none).
    std::function<fs::path(TransactionWorld&)> after;
  };
  const std::vector<Case> cases = {
      {"nothing changed", [](TransactionWorld&) { return fs::path(); }},
      {"an added file now exists",
       [](TransactionWorld& world) {
         writeFile(world.project / "CLAUDE.md", "# written by another plan\n");
         return world.project / "CLAUDE.md";
       }},
      {"an updated file was edited",
       [](TransactionWorld& world) {
         writeFile(world.project / "AGENTS.md", "# edited by hand\n");
         return world.project / "AGENTS.md";
       }},
      {"a file the plan removes is gone",
       [](TransactionWorld& world) {
         fs::remove(world.project / "old.md");
         return world.project / "old.md";
       }},
      {"a state file was written",
       [](TransactionWorld& world) {
         writeFile(world.targetOf("lumarc.json", true), "{}");
         return world.targetOf("lumarc.json", true);
       }},
      {"an observed folder changed",
       [](TransactionWorld& world) {
         writeFile(world.project / ".agents/skills/kept/SKILL.md", "changed\n");
         return world.project / ".agents/skills/kept";
       }},
      {"a target replaced by a link",
       [](TransactionWorld& world) {
         fs::remove(world.project / "AGENTS.md");
         fs::create_symlink(world.temporary / "elsewhere.md", world.project / "AGENTS.md");
         return world.project / "AGENTS.md";
       }},
      {"the root replaced by a link",
       [](TransactionWorld& world) {
         fs::rename(world.project, world.temporary / "moved");
         fs::create_symlink(world.temporary / "moved", world.project);
         return world.project;
       }},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    TransactionWorld world;
    const DeploymentPlan plan = world.planOfEveryKind();
    const FileTransactionExecutor executor = world.executor();
    ASSERT_EQ(executor.changedTarget(plan), std::nullopt) << "fits as made";

    const fs::path expected = each.after(world);
    const std::optional<Path> changed = executor.changedTarget(plan);
    if (expected.empty()) {
      EXPECT_EQ(changed, std::nullopt);
      continue;
    }
    ASSERT_TRUE(changed.has_value());
    EXPECT_EQ(changed->string(), expected.string());
    // The gate agrees: the plan is refused and nothing is written.
    const auto before = world.snapshot();
    EXPECT_THROW(executor.apply(plan, world.staging), FileTransactionError);
    EXPECT_TRUE(testing::sameTrees(before, world.snapshot()));
  }
}

}  // namespace
}  // namespace lumarc
