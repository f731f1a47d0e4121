#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCoreTests/TestSupport/ThrownError.hpp"
#include "LumarcCoreTests/Transactions/FileTransactionTestSupport.hpp"

// Where a transaction may write: only below the root the plan names, as that root resolves now, and only by
// relative paths of plain components. A root swapped for a link, or a path that climbs through one, must not
// send a single write elsewhere.

namespace lumarc {
namespace {

using namespace lumarc::testing;

// A project, and another folder that a link put in the project's place would lead to.
struct SwappableRoot {
  SwappableRoot() {
    fs::create_directories(elsewhere);
    writeFile(elsewhere / "AGENTS.md", "someone else's rules\n", 0600);
    // The data root's lock file exists before the snapshots, as it does once anything has run.
    const DataRootLock lock(world.dataRoot);
  }

  // Everything a swapped root could reach or leave behind.
  std::vector<TreeSnapshot> everything() const {
    return {TreeSnapshot::of(elsewhere), TreeSnapshot::of(movedProject), TreeSnapshot::of(world.project),
            TreeSnapshot::of(world.dataRoot)};
  }

  // The project folder moves away and a link to the other folder takes its place.
  void swapProjectForALink() const {
    fs::rename(world.project, movedProject);
    fs::create_directory_symlink(elsewhere, world.project);
  }

  TransactionWorld world;
  const fs::path elsewhere = world.temporary / "home";
  const fs::path movedProject = world.temporary / "project-moved";
};

struct PlanKind {
  std::string name;
  std::map<std::string, std::string> metadata;
};

const std::vector<PlanKind> kPlanKinds = {
    {"project", {{"planType", "skill-deployment"}, {"projectStateStorage", "application-v1"}}},
    {"user-level",
     {{"planType", "global-configuration"},
      {"globalHost", "codex"},
      {"globalAction", "apply"},
      {"globalSkillsRoot", "skills"}}},
};

TEST(FileTransactionRoot, ApplyRefusesARootThatNoLongerResolvesToItself) {
  for (const PlanKind& kind : kPlanKinds) {
    SCOPED_TRACE(kind.name);
    const SwappableRoot root;
    const TransactionWorld& world = root.world;
    writeFile(world.project / "AGENTS.md", "old rules\n", 0600);
    writeFile(world.staging / "AGENTS.md", "new rules\n");
    TransactionWorld::writeSkill(world.staging / ".agents/skills/alpha", {{"SKILL.md", {"alpha", 0644}}});
    auto plan = world.plan({world.change("AGENTS.md"), world.change(".agents/skills/alpha")});
    plan.metadata = kind.metadata;

    root.swapProjectForALink();
    const auto before = root.everything();
    const auto error = thrownBy<FileTransactionError>([&] { world.executor().apply(plan, world.staging); });
    EXPECT_EQ(error.code(), "PATH_OUTSIDE_ROOT");
    EXPECT_EQ(error.payload(), world.project.string());
    EXPECT_EQ(root.everything(), before) << "nothing written anywhere, not even an operation folder";
  }
}

TEST(FileTransactionRoot, ARootSwappedWhileApplyRunsStopsTheNextStep) {
  const SwappableRoot root;
  const TransactionWorld& world = root.world;
  writeFile(world.project / "AGENTS.md", "old rules\n", 0600);
  writeFile(world.staging / "AGENTS.md", "new rules\n");
  writeFile(world.staging / "CLAUDE.md", "claude rules\n");
  const auto plan = world.plan({world.change("CLAUDE.md"), world.change("AGENTS.md")});
  const auto elsewhereBefore = TreeSnapshot::of(root.elsewhere);

  // Swapped just as the first journal has been written, before any step looks at its target.
  const auto faults = FaultInjector::actingAt(3, [&](std::string_view operation, const Path& path) {
    ASSERT_EQ(operation, "writeAtomically");
    ASSERT_EQ(path.filename(), "journal.json");
    root.swapProjectForALink();
  });
  const auto error =
      thrownBy<FileTransactionError>([&] { world.executor(FileManager(faults)).apply(plan, world.staging); });
  EXPECT_EQ(error.code(), "PATH_OUTSIDE_ROOT");
  EXPECT_EQ(TreeSnapshot::of(root.elsewhere), elsewhereBefore);
  EXPECT_FALSE(fs::exists(root.movedProject / "CLAUDE.md"));
  EXPECT_EQ(readFile(root.movedProject / "AGENTS.md"), "old rules\n");
}

TEST(FileTransactionRoot, RollbackRefusesARootThatNoLongerResolvesToItself) {
  const SwappableRoot root;
  const TransactionWorld& world = root.world;
  writeFile(world.project / "AGENTS.md", "old rules\n", 0600);
  writeFile(world.staging / "AGENTS.md", "new rules\n");
  const auto result = world.executor().apply(world.plan({world.change("AGENTS.md")}), world.staging);
  // The other folder happens to hold exactly what the transaction wrote, so only the root check can tell.
  writeFile(root.elsewhere / "AGENTS.md", "new rules\n", 0600);

  root.swapProjectForALink();
  const auto before = root.everything();
  const auto error = thrownBy<FileTransactionError>([&] { world.executor().rollback(result.operationID); });
  EXPECT_EQ(error.code(), "PATH_OUTSIDE_ROOT");
  EXPECT_EQ(error.payload(), world.project.string());
  EXPECT_EQ(root.everything(), before);
  EXPECT_EQ(world.executor().recoverPendingOperations(), std::vector<Uuid>{});
}

TEST(FileTransactionRoot, RelativePathsMustBeMadeOfPlainComponents) {
  const SwappableRoot root;
  const TransactionWorld& world = root.world;
  const fs::path& elsewhere = root.elsewhere;
  // `link` leads out of the project; "link/../AGENTS.md" looks like the project's own AGENTS.md to a lexical
  // check, but the kernel resolves it through the link, next to the folder the link points to.
  fs::create_directories(elsewhere / "inner");
  fs::create_directory_symlink(elsewhere / "inner", world.project / "link");
  fs::create_directories(world.staging / "link");
  writeFile(world.staging / "AGENTS.md", "new rules\n");
  const auto before = root.everything();

  const std::optional<std::string> newHash = world.hashOf(world.staging / "AGENTS.md");
  for (const std::string relativePath :
       {"link/../AGENTS.md", "./AGENTS.md", "skills//AGENTS.md", "/AGENTS.md", "AGENTS.md/", ""}) {
    SCOPED_TRACE(relativePath);
    const auto plan = world.plan({PlannedChange("add", relativePath, std::nullopt, newHash, "summary")});
    const auto error = thrownBy<FileTransactionError>([&] { world.executor().apply(plan, world.staging); });
    EXPECT_EQ(error.code(), "PATH_OUTSIDE_ROOT");
    EXPECT_EQ(error.payload(), world.project.string() + "/" + relativePath);
    EXPECT_EQ(root.everything(), before);
  }

  // A name with two dots in it is a plain name.
  writeFile(world.staging / "notes..v2.md", "notes\n");
  world.executor().apply(world.plan({world.change("notes..v2.md")}), world.staging);
  EXPECT_EQ(readFile(world.project / "notes..v2.md"), "notes\n");
}

}  // namespace
}  // namespace lumarc
