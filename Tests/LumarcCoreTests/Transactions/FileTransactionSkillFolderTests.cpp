#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "LumarcCoreTests/Transactions/FileTransactionTestSupport.hpp"
#include "LumarcCoreTests/Transactions/SkillFolderScenario.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCoreTests/TestSupport/MountNamespace.hpp"

// What the hosts would load between a cut and the next start, after recovery and after each choice: Claude Code
// loads every folder directly under a `skills/` folder that holds a SKILL.md (hidden ones too), Codex every
// visible one at any depth. At no moment may a staged, set-aside, restore, discarded or kept copy of a skill
// folder stand in one: only the skills the plan names (before or after it) do. Project and user level, both hosts'
// folders; every file operation of the apply cut, the folder edited before the next start or not, and each choice
// cut at each of its operations.

namespace lumarc {
namespace {

using namespace lumarc::testing;

std::uint64_t countOf(const std::function<void(const FileManager&)>& run) {
  const auto counter = FaultInjector::counting();
  run(FileManager(counter));
  return counter->operationCount();
}

// Nothing of the program's lies in the folder above the root: a project named `skills` keeps the copies of its
// rules file beside that file.
::testing::AssertionResult nothingAbove(const fs::path& root) {
  for (const auto& entry : fs::directory_iterator(root.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".lumarc") || name.find(".current-") != std::string::npos) {
      return ::testing::AssertionFailure() << entry.path() << " lies above the root";
    }
  }
  return ::testing::AssertionSuccess();
}

enum class Choice { keep, putBack };

class FileTransactionSkillFolders : public ::testing::TestWithParam<SkillLayout> {
 protected:
  // A world with the layout's skills folders, mounted where it says so.
  struct Scene {
    explicit Scene(const SkillLayout& layout)
        : root(world.temporary / layout.root),
          mounts(layout.mount == SkillLayout::Mount::none
                     ? std::nullopt
                     : std::make_optional<std::vector<fs::path>>({root / kSkillsFolders[0], root / kSkillsFolders[1]})),
          folderMounts(mounts ? std::make_unique<FolderMounts>(
                                    *mounts, world.temporary / "volumes",
                                    layout.mount == SkillLayout::Mount::bind ? FolderMounts::Kind::bind
                                                                             : FolderMounts::Kind::ownFileSystem)
                              : nullptr) {
      fs::create_directories(root);
      if (folderMounts && !folderMounts->mounted()) return;
      plan = skillScenario(world, root, layout);
    }
    TransactionWorld world;
    fs::path root;
    std::optional<std::vector<fs::path>> mounts;
    std::unique_ptr<FolderMounts> folderMounts;
    DeploymentPlan plan;
  };

  // Mounting layouts run in a mount namespace of their own; false when this process is not where they run.
  bool runsHere() const {
    if (GetParam().mount == SkillLayout::Mount::none || inPrivateMountNamespace()) return true;
    runCurrentTestInMountNamespace();
    return false;
  }
  fs::path editedSkill(const Scene& scene) const { return scene.root / GetParam().codexFolder / "kept"; }
  // Checks every state: nothing loadable but the plan's skills, nothing of the program's above the root.
  ::testing::AssertionResult holds(const Scene& scene) const {
    auto planned = onlyPlannedSkills(scene.root, scene.plan);
    if (!planned) return planned;
    return nothingAbove(scene.root);
  }
};

TEST_P(FileTransactionSkillFolders, NoCopyStandsInASkillsFolderAtAnyCut) {
  if (!runsHere()) return;
  const std::uint64_t count = [&] {
    Scene scene(GetParam());
    if (scene.folderMounts && !scene.folderMounts->mounted()) return std::uint64_t{0};
    return countOf([&](const FileManager& files) { scene.world.executor(files).apply(scene.plan, scene.world.staging); });
  }();
  if (count == 0) GTEST_SKIP() << "the folders could not be mounted";
  ASSERT_GT(count, 20u);
  std::uint64_t conflicts = 0;
  for (std::uint64_t crashAt = 1; crashAt <= count; ++crashAt) {
    for (const bool edited : {false, true}) {
      SCOPED_TRACE("operation " + std::to_string(crashAt) + (edited ? ", the folder edited" : ""));
      Scene scene(GetParam());
      TransactionWorld& world = scene.world;
      EXPECT_THROW(world.executor(FileManager(FaultInjector::crashingAt(crashAt))).apply(scene.plan, world.staging),
                   SimulatedCrash);
      EXPECT_TRUE(holds(scene)) << "after the cut";
      if (edited) writeFile(editedSkill(scene) / "SKILL.md", skillDocument("kept", "edited"));

      fs::create_directories(world.dataRoot);
      const DataRootLock lock(world.dataRoot);
      const RecoveryReport report = world.executor().recoverPendingOperationsReport(lock);
      EXPECT_TRUE(holds(scene)) << "after recovery";
      if (report.failures.empty()) {
        EXPECT_TRUE(noSiblingLeft(scene.root));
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
  if (!runsHere()) return;
  // The apply cut after its moves (the journal still "applying"), then the user's edit of a moved-in folder.
  const auto conflicted = [&](Scene& scene) {
    TransactionWorld& world = scene.world;
    const std::uint64_t count = countOf([&](const FileManager& files) {
      Scene probe(GetParam());
      probe.world.executor(files).apply(probe.plan, probe.world.staging);
    });
    EXPECT_THROW(world.executor(FileManager(FaultInjector::crashingAt(count - 1))).apply(scene.plan, world.staging),
                 SimulatedCrash);
    writeFile(editedSkill(scene) / "SKILL.md", skillDocument("kept", "edited"));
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
  {
    Scene probe(GetParam());
    if (probe.folderMounts && !probe.folderMounts->mounted()) GTEST_SKIP() << probe.folderMounts->refused();
  }
  for (const Choice choice : {Choice::keep, Choice::putBack}) {
    const auto choose = [&](const FileTransactionExecutor& executor, const Uuid& id, const DataRootLock& held) {
      return choice == Choice::keep ? executor.keepFilesAsTheyAre(id, held) : executor.putOriginalBack(id, held);
    };
    const std::uint64_t count = [&] {
      Scene scene(GetParam());
      const Uuid id = conflicted(scene);
      const DataRootLock lock(scene.world.dataRoot);
      return countOf([&](const FileManager& files) { choose(scene.world.executor(files), id, lock); });
    }();
    for (std::uint64_t cutAt = 1; cutAt <= count; ++cutAt) {
      SCOPED_TRACE(std::string(choice == Choice::keep ? "keep" : "the original back") + ", cut at operation " +
                   std::to_string(cutAt));
      Scene scene(GetParam());
      TransactionWorld& world = scene.world;
      const Uuid id = conflicted(scene);
      const DataRootLock lock(world.dataRoot);
      EXPECT_THROW(choose(world.executor(FileManager(FaultInjector::crashingAt(cutAt))), id, lock), SimulatedCrash);
      EXPECT_TRUE(holds(scene)) << "after the cut";
      // The next start, then the same choice again.
      world.executor().recoverPendingOperationsReport(lock);
      EXPECT_TRUE(holds(scene)) << "after the next start";
      const FileTransactionJournal ended = choose(world.executor(), id, lock);
      EXPECT_EQ(ended.state, choice == Choice::keep ? "recovered" : "rolled-back");
      EXPECT_TRUE(holds(scene)) << "after the choice";
      const fs::path edited = editedSkill(scene);
      if (choice == Choice::putBack) {
        // The user's edit is kept in a hidden folder inside the skills folder, which no host loads, and named
        // by the journal; nothing else is left.
        const fs::path copy = FileTransactionExecutor::currentContentCopy(edited, id);
        EXPECT_EQ(copy.parent_path().parent_path(), edited.parent_path());
        EXPECT_TRUE(copy.parent_path().filename().string().starts_with("."));
        EXPECT_EQ(readFile(copy / "SKILL.md"), skillDocument("kept", "edited"));
        EXPECT_EQ(world.executor().siblingsLeft(ended), std::vector<Path>{copy});
        EXPECT_EQ(readFile(edited / "SKILL.md"), skillDocument("kept", "v1"));
        // The copy lies in the project's tree: the holding folder's `.gitignore` keeps it out of any commit.
        EXPECT_EQ(readFile(copy.parent_path() / ".gitignore"), "*\n");
        // Once the user has taken the copy away, nothing of the program's is left but that folder and its mark.
        fs::remove_all(copy);
        fs::remove(copy.parent_path() / ".gitignore");
        fs::remove(copy.parent_path());
      } else {
        EXPECT_EQ(readFile(edited / "SKILL.md"), skillDocument("kept", "edited"));
      }
      EXPECT_TRUE(noSiblingLeft(scene.root));
    }
  }
}

// Projects and homes whose skills folders are plain folders, links to folders of other names (a dotfiles
// checkout), bind mounts from the same disk (a container's volume) or file systems of their own; and a
// project whose own folder is named `skills`, whose rules file is written too.
INSTANTIATE_TEST_SUITE_P(
    Levels, FileTransactionSkillFolders,
    ::testing::Values(kProjectLayout, SkillLayout{"UserLevel", "home"},
                      SkillLayout{"UserLevelLinkedToDotfiles", "home", "dotfiles/agent-skills",
                                  "dotfiles/claude-skills", true},
                      SkillLayout{"ProjectNamedSkills", "skills", ".agents/skills", ".claude/skills", false,
                                  SkillLayout::Mount::none, true},
                      SkillLayout{"BindMountedSkillsFolders", "project", ".agents/skills", ".claude/skills", false,
                                  SkillLayout::Mount::bind, true},
                      SkillLayout{"SkillsFoldersOfTheirOwnFileSystem", "project", ".agents/skills", ".claude/skills",
                                  false, SkillLayout::Mount::ownFileSystem}),
    [](const ::testing::TestParamInfo<SkillLayout>& info) { return std::string(info.param.name); });

// Where the copies lie for each kind of target: in the hidden holding folder beside it (a skill folder's inside
// its skills folder, whatever that folder is named), a file's too, also in a folder named `skills`.
TEST(FileTransactionSkillFolderPlaces, CopiesOfASkillLieInTheHoldingFolderOfItsSkillsFolder) {
  EXPECT_EQ(FileTransactionExecutor::holdingFolderOf("/p/.claude/skills/a"), Path("/p/.claude/skills/.lumarc"));
  EXPECT_EQ(FileTransactionExecutor::holdingFolderOf("/home/u/dotfiles/claude-skills/a"),
            Path("/home/u/dotfiles/claude-skills/.lumarc"));
  EXPECT_EQ(FileTransactionExecutor::currentContentCopy("/home/u/skills/AGENTS.md", Uuid::parse("0B1C2D3E-0000-4000-8000-000000000001").value()),
            Path("/home/u/skills/.lumarc/AGENTS.md.current-0b1c2d3e"));
  EXPECT_EQ(FileTransactionExecutor::holdingFolderOf("/p/.codex/config.toml"), Path("/p/.codex/.lumarc"));
}

// Journals of earlier versions, whose siblings lie beside their targets in the skills folder, or beside the
// `skills/` folder, are recovered: every target back as it was, no sibling left.
TEST(FileTransactionSkillFolderPlaces, JournalsWithSiblingsWhereEarlierVersionsPutThemAreStillRecovered) {
  const std::uint64_t count = [] {
    TransactionWorld world;
    const DeploymentPlan plan = skillScenario(world, world.project);
    return countOf([&](const FileManager& files) { world.executor(files).apply(plan, world.staging); });
  }();
  for (const bool besideSkillsFolder : {false, true}) {
    std::uint64_t moved = 0;
    for (std::uint64_t crashAt = 1; crashAt + 2 < count; ++crashAt) {
      SCOPED_TRACE("operation " + std::to_string(crashAt) + (besideSkillsFolder ? ", beside skills/" : ", beside"));
      TransactionWorld world;
      const DeploymentPlan plan = skillScenario(world, world.project);
      const auto before = world.snapshot();
      EXPECT_THROW(world.executor(FileManager(FaultInjector::crashingAt(crashAt))).apply(plan, world.staging),
                   SimulatedCrash);
      const auto operations = world.operationsWithJournal();
      if (operations.empty()) continue;
      // As the earlier version left it: every sibling of a skill there, under the same name.
      FileTransactionJournal journal = world.journal(operations.at(0));
      for (FileTransactionStep& step : journal.steps) {
        const fs::path target = world.project / step.relativePath;
        const fs::path folder = besideSkillsFolder ? target.parent_path().parent_path() : target.parent_path();
        for (auto* sibling : {&step.temporaryPath, &step.displacedPath, &step.restorePath, &step.discardedPath}) {
          if (!*sibling) continue;
          const fs::path old(**sibling);
          const fs::path earlier = folder / old.filename();
          if (fs::exists(fs::symlink_status(old))) {
            fs::rename(old, earlier);
            ++moved;
          }
          *sibling = earlier.string();
        }
        // A copy cut short lies under its scratch name in the same folder as its sibling.
        const fs::path holding = target.parent_path() / ".lumarc";
        if (fs::exists(holding)) {
          // Earlier versions did not mark the folder.
          for (const auto& entry : fs::directory_iterator(holding)) {
            if (entry.path().filename() != ".gitignore")
              fs::rename(entry.path(), folder / entry.path().filename());
          }
          fs::remove_all(holding);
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
}

// The holding folder the program makes carries a `.gitignore` that ignores everything in it, so that no copy
// there is committed with the project, at every cut that leaves a copy in it; a `.lumarc` folder of the
// user's own (empty, or holding a note of theirs) is used but never removed by an apply, nor one holding a
// note by its rollback.
TEST(FileTransactionSkillFolderPlaces, TheProgramsHoldingFolderIsMarkedAndAUsersOwnStays) {
  const std::uint64_t count = [] {
    TransactionWorld world;
    const DeploymentPlan plan = skillScenario(world, world.project);
    return countOf([&](const FileManager& files) { world.executor(files).apply(plan, world.staging); });
  }();
  std::uint64_t cutsWithCopies = 0;
  for (std::uint64_t crashAt = 1; crashAt <= count; ++crashAt) {
    SCOPED_TRACE("operation " + std::to_string(crashAt));
    TransactionWorld world;
    const DeploymentPlan plan = skillScenario(world, world.project);
    EXPECT_THROW(world.executor(FileManager(FaultInjector::crashingAt(crashAt))).apply(plan, world.staging),
                 SimulatedCrash);
    for (const char* skills : kSkillsFolders) {
      const fs::path holding = world.project / skills / ".lumarc";
      if (!fs::is_directory(holding)) continue;
      std::size_t copies = 0;
      for (const auto& entry : fs::directory_iterator(holding))
        copies += entry.path().filename() != ".gitignore";
      if (copies == 0) continue;
      ++cutsWithCopies;
      EXPECT_EQ(readFile(holding / ".gitignore"), "*\n") << holding;
    }
  }
  EXPECT_GT(cutsWithCopies, 0u);

  for (const bool withNote : {false, true}) {
    SCOPED_TRACE(withNote ? "a .lumarc of the user's holding a note" : "an empty .lumarc of the user's");
    TransactionWorld world;
    const DeploymentPlan plan = skillScenario(world, world.project);
    const fs::path own = world.project / kSkillsFolders[0] / ".lumarc";
    fs::create_directories(own);
    if (withNote) writeFile(own / "notes.txt", "mine\n");
    const Uuid id = world.executor().apply(plan, world.staging).operationID;
    EXPECT_TRUE(fs::is_directory(own)) << "after the apply";
    EXPECT_FALSE(fs::exists(own / ".gitignore"));
    EXPECT_EQ(fs::is_empty(own), !withNote);
    if (!withNote) continue;
    world.executor().rollback(id);
    EXPECT_EQ(readFile(own / "notes.txt"), "mine\n") << "after the rollback";
  }
}

// Another writer into the same skills folder (an apply of another data root) removes a holding folder the
// moment it holds nothing but its mark, before any file operation of this apply: the apply still goes
// through, with neither a raw platform error nor a copy left behind.
TEST(FileTransactionSkillFolderPlaces, AHoldingFolderRemovedByAnotherWriterIsNoFailure) {
  const std::uint64_t count = [] {
    TransactionWorld world;
    const DeploymentPlan plan = skillScenario(world, world.project);
    return countOf([&](const FileManager& files) { world.executor(files).apply(plan, world.staging); });
  }();
  for (std::uint64_t at = 1; at <= count; ++at) {
    SCOPED_TRACE("before operation " + std::to_string(at));
    TransactionWorld world;
    const DeploymentPlan plan = skillScenario(world, world.project);
    const auto otherWriter = FaultInjector::actingAt(at, [&](std::string_view, const Path&) {
      for (const char* skills : kSkillsFolders) {
        const fs::path holding = world.project / skills / ".lumarc";
        if (!fs::is_directory(holding)) continue;
        bool onlyMark = true;
        for (const auto& entry : fs::directory_iterator(holding))
          onlyMark = onlyMark && entry.path().filename() == ".gitignore";
        if (onlyMark) fs::remove_all(holding);
      }
    });
    EXPECT_NO_THROW(world.executor(FileManager(otherWriter)).apply(plan, world.staging));
    EXPECT_TRUE(onlyPlannedSkills(world.project, plan));
    EXPECT_TRUE(noSiblingLeft(world.project));
  }
}

// An update of a copied skill folder whose backup shares its mount copies no old file: the folder the exchange
// sets aside is the operation's backup (the same files), and the operation still rolls back from it.
TEST(FileTransactionSkillFolderPlaces, AnUpdatedFolderBecomesItsBackupByARename) {
  TransactionWorld world;
  const DeploymentPlan plan = skillScenario(world, world.project);
  const fs::path old = world.project / ".agents/skills/kept/ref/notes.md";
  struct stat original {};
  ASSERT_EQ(::stat(old.c_str(), &original), 0);
  const auto before = world.snapshot();
  const Uuid id = world.executor().apply(plan, world.staging).operationID;
  struct stat backup {};
  ASSERT_EQ(::stat((world.operations / id.string() / "backup/.agents/skills/kept/ref/notes.md").c_str(), &backup), 0);
  EXPECT_EQ(backup.st_ino, original.st_ino);
  EXPECT_TRUE(noSiblingLeft(world.project));
  world.executor().rollback(id);
  EXPECT_TRUE(sameTrees(before, world.snapshot()));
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
