#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "LumarcCoreTests/Transactions/FileTransactionTestSupport.hpp"
#include "LumarcCoreTests/Transactions/SkillFolderScenario.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"

// What the hosts would load between a cut and the next start, after recovery and after each choice: Claude Code
// loads every folder directly under a `skills/` folder that holds a SKILL.md (hidden ones too), Codex every
// visible one at any depth. At no moment may a staged, set-aside, restore, discarded or kept copy of a skill
// folder stand in one: only the skills the plan names (before or after it) do. Project and user level, both hosts'
// folders; every file operation of the apply cut, the folder edited before the next start or not, and each choice
// cut at each of its operations.

namespace lumarc {
namespace {

using namespace lumarc::testing;

// Where the skill folders lie: a project, or a home (user level: ~/.agents/skills, ~/.claude/skills).
struct SkillLevel {
  const char* name;
  const char* root;  // below the world's temporary folder
};

std::uint64_t countOf(const std::function<void(const FileManager&)>& run) {
  const auto counter = FaultInjector::counting();
  run(FileManager(counter));
  return counter->operationCount();
}

enum class Choice { keep, putBack };

class FileTransactionSkillFolders : public ::testing::TestWithParam<SkillLevel> {
 protected:
  fs::path rootOf(const TransactionWorld& world) const { return world.temporary / GetParam().root; }
};

TEST_P(FileTransactionSkillFolders, NoCopyStandsInASkillsFolderAtAnyCut) {
  const std::uint64_t count = [&] {
    TransactionWorld world;
    const fs::path root = rootOf(world);
    const DeploymentPlan plan = skillScenario(world, root);
    return countOf([&](const FileManager& files) { world.executor(files).apply(plan, world.staging); });
  }();
  ASSERT_GT(count, 20u);
  std::uint64_t conflicts = 0;
  for (std::uint64_t crashAt = 1; crashAt <= count; ++crashAt) {
    for (const bool edited : {false, true}) {
      SCOPED_TRACE("operation " + std::to_string(crashAt) + (edited ? ", the folder edited" : ""));
      TransactionWorld world;
      const fs::path root = rootOf(world);
      const DeploymentPlan plan = skillScenario(world, root);
      EXPECT_THROW(world.executor(FileManager(FaultInjector::crashingAt(crashAt))).apply(plan, world.staging),
                   SimulatedCrash);
      EXPECT_TRUE(onlyPlannedSkills(root, plan)) << "after the cut";
      if (edited) writeFile(root / ".agents/skills/kept/SKILL.md", skillDocument("kept", "edited"));

      fs::create_directories(world.dataRoot);
      const DataRootLock lock(world.dataRoot);
      const RecoveryReport report = world.executor().recoverPendingOperationsReport(lock);
      EXPECT_TRUE(onlyPlannedSkills(root, plan)) << "after recovery";
      if (report.failures.empty()) {
        EXPECT_TRUE(noSiblingLeft(root));
        continue;
      }
      ++conflicts;  // the choices are the next test's
    }
  }
  EXPECT_GT(conflicts, 0u) << "an edit after the last step's move is a conflict";
}

// The user's choice after such a conflict, cut at each of its operations and made again: at every cut and at
// the end, only the planned skills stand in the skills folders; the end leaves no hidden sibling.
TEST_P(FileTransactionSkillFolders, EachChoiceCutAtEachOperationLeavesOnlyPlannedSkills) {
  // The apply cut after its moves (the journal still "applying"), then the user's edit of a moved-in folder.
  const auto conflicted = [&](TransactionWorld& world, const fs::path& root, const DeploymentPlan& plan) {
    const std::uint64_t count =
        countOf([&](const FileManager& files) {
          TransactionWorld probe;
          const DeploymentPlan again = skillScenario(probe, probe.temporary / GetParam().root);
          probe.executor(files).apply(again, probe.staging);
        });
    EXPECT_THROW(world.executor(FileManager(FaultInjector::crashingAt(count - 1))).apply(plan, world.staging),
                 SimulatedCrash);
    writeFile(root / ".agents/skills/kept/SKILL.md", skillDocument("kept", "edited"));
    // The journal as one cut in its last batch leaves it: steps recorded "staged", so recovery rolls back.
    const Uuid id = world.operationsWithJournal().at(0);
    FileTransactionJournal journal = world.journal(id);
    journal.state = "failed";
    writeFile(world.operations / id.string() / "journal.json", encodeFileTransactionJournal(journal));
    fs::create_directories(world.dataRoot);
    const DataRootLock lock(world.dataRoot);
    EXPECT_FALSE(world.executor().recoverPendingOperationsReport(lock).failures.empty());
    return id;
  };
  for (const Choice choice : {Choice::keep, Choice::putBack}) {
    const auto choose = [&](const FileTransactionExecutor& executor, const Uuid& id, const DataRootLock& held) {
      return choice == Choice::keep ? executor.keepFilesAsTheyAre(id, held) : executor.putOriginalBack(id, held);
    };
    const std::uint64_t count = [&] {
      TransactionWorld world;
      const fs::path root = rootOf(world);
      const DeploymentPlan plan = skillScenario(world, root);
      const Uuid id = conflicted(world, root, plan);
      const DataRootLock lock(world.dataRoot);
      return countOf([&](const FileManager& files) { choose(world.executor(files), id, lock); });
    }();
    for (std::uint64_t cutAt = 1; cutAt <= count; ++cutAt) {
      SCOPED_TRACE(std::string(choice == Choice::keep ? "keep" : "the original back") + ", cut at operation " +
                   std::to_string(cutAt));
      TransactionWorld world;
      const fs::path root = rootOf(world);
      const DeploymentPlan plan = skillScenario(world, root);
      const Uuid id = conflicted(world, root, plan);
      const DataRootLock lock(world.dataRoot);
      EXPECT_THROW(choose(world.executor(FileManager(FaultInjector::crashingAt(cutAt))), id, lock), SimulatedCrash);
      EXPECT_TRUE(onlyPlannedSkills(root, plan)) << "after the cut";
      // The next start, then the same choice again.
      world.executor().recoverPendingOperationsReport(lock);
      EXPECT_TRUE(onlyPlannedSkills(root, plan)) << "after the next start";
      const FileTransactionJournal ended = choose(world.executor(), id, lock);
      EXPECT_EQ(ended.state, choice == Choice::keep ? "recovered" : "rolled-back");
      EXPECT_TRUE(onlyPlannedSkills(root, plan)) << "after the choice";
      EXPECT_TRUE(noSiblingLeft(root));
      const fs::path edited = root / ".agents/skills/kept";
      if (choice == Choice::putBack) {
        // The user's edit is kept outside the skills folder, named by the journal.
        const fs::path copy = FileTransactionExecutor::currentContentCopy(edited, id);
        EXPECT_EQ(copy.parent_path(), root / ".agents");
        EXPECT_EQ(readFile(copy / "SKILL.md"), skillDocument("kept", "edited"));
        EXPECT_EQ(world.executor().siblingsLeft(ended), std::vector<Path>{copy});
        EXPECT_EQ(readFile(edited / "SKILL.md"), skillDocument("kept", "v1"));
      } else {
        EXPECT_EQ(readFile(edited / "SKILL.md"), skillDocument("kept", "edited"));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, FileTransactionSkillFolders,
                         ::testing::Values(SkillLevel{"Project", "project"}, SkillLevel{"UserLevel", "home"}),
                         [](const ::testing::TestParamInfo<SkillLevel>& info) { return std::string(info.param.name); });

// Where the siblings lie for each kind of target: beside the `skills/` folder for a skill, beside the file
// otherwise.
TEST(FileTransactionSkillFolderPlaces, SiblingsOfASkillLieBesideItsSkillsFolder) {
  EXPECT_EQ(FileTransactionExecutor::siblingFolderOf("/p/.claude/skills/a"), Path("/p/.claude"));
  EXPECT_EQ(FileTransactionExecutor::siblingFolderOf("/home/u/.agents/skills/a"), Path("/home/u/.agents"));
  EXPECT_EQ(FileTransactionExecutor::siblingFolderOf("/p/AGENTS.md"), Path("/p"));
  EXPECT_EQ(FileTransactionExecutor::siblingFolderOf("/p/.codex/config.toml"), Path("/p/.codex"));
  EXPECT_EQ(FileTransactionExecutor::currentContentCopy("/p/.claude/skills/a", *Uuid::parse("12345678-0000-4000-8000-000000000000")),
            Path("/p/.claude/a.current-12345678"));
}

// A journal of an earlier version, whose siblings lie beside their targets in the skills folder, is recovered:
// every target back as it was, no sibling left.
TEST(FileTransactionSkillFolderPlaces, AJournalWithSiblingsBesideTheTargetIsStillRecovered) {
  std::uint64_t moved = 0;
  const std::uint64_t count = [] {
    TransactionWorld world;
    const DeploymentPlan plan = skillScenario(world, world.project);
    return countOf([&](const FileManager& files) { world.executor(files).apply(plan, world.staging); });
  }();
  for (std::uint64_t crashAt = 1; crashAt + 2 < count; ++crashAt) {
    SCOPED_TRACE("operation " + std::to_string(crashAt));
    TransactionWorld world;
    const DeploymentPlan plan = skillScenario(world, world.project);
    const auto before = world.snapshot();
    EXPECT_THROW(world.executor(FileManager(FaultInjector::crashingAt(crashAt))).apply(plan, world.staging),
                 SimulatedCrash);
    const auto operations = world.operationsWithJournal();
    if (operations.empty()) continue;
    // As the earlier version left it: every sibling beside its target, under the same name.
    FileTransactionJournal journal = world.journal(operations.at(0));
    for (FileTransactionStep& step : journal.steps) {
      const fs::path target = world.project / step.relativePath;
      for (auto* sibling : {&step.temporaryPath, &step.displacedPath, &step.restorePath, &step.discardedPath}) {
        if (!*sibling) continue;
        const fs::path old(**sibling);
        const fs::path beside = target.parent_path() / old.filename();
        if (fs::exists(fs::symlink_status(old))) {
          fs::rename(old, beside);
          ++moved;
        }
        *sibling = beside.string();
      }
    }
    writeFile(world.operations / operations.at(0).string() / "journal.json", encodeFileTransactionJournal(journal));
    if (world.committedAtRecovery(journal, plan)) continue;  // finished, not rolled back: the crash table's part
    world.executor().recoverPendingOperations();
    EXPECT_TRUE(sameTrees(before, world.snapshot()));
    EXPECT_EQ(world.journal(operations.at(0)).state, "rolled-back");
  }
  EXPECT_GT(moved, 0u);
}

// A `skills/` folder that is a symbolic link (to another file system or not) lies between the root and the
// target: the apply is refused before anything is written, and no sibling appears on either side of the link.
TEST(FileTransactionSkillFolderPlaces, ALinkedSkillsFolderIsRefusedBeforeAnythingIsWritten) {
  TransactionWorld world;
  const fs::path elsewhere = world.temporary / "dotfiles/skills";
  fs::create_directories(elsewhere);
  fs::create_directories(world.project / ".claude");
  fs::create_symlink(elsewhere, world.project / ".claude/skills");
  TransactionWorld::writeSkill(world.staging / ".claude/skills/fresh", {{"SKILL.md", {skillDocument("fresh", "Fresh."), 0644}}});
  const DeploymentPlan plan = world.plan({world.change(".claude/skills/fresh")});
  const auto before = world.snapshot();
  const auto linked = TreeSnapshot::of(elsewhere.parent_path());
  try {
    world.executor().apply(plan, world.staging);
    ADD_FAILURE() << "applied through a linked skills folder";
  } catch (const FileTransactionError& error) {
    EXPECT_EQ(error.kind(), FileTransactionError::Case::unsafeDestination);
    EXPECT_EQ(error.payload(), (world.project / ".claude/skills").string());
  }
  EXPECT_TRUE(sameTrees(before, world.snapshot()));
  EXPECT_EQ(TreeSnapshot::of(elsewhere.parent_path()), linked);
  EXPECT_TRUE(world.operationsWithJournal().empty());
}

}  // namespace
}  // namespace lumarc
