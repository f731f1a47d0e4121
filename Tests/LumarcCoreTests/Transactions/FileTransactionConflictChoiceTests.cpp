#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCoreTests/TestSupport/ThrownError.hpp"
#include "LumarcCoreTests/Transactions/FileTransactionTestSupport.hpp"
#include "LumarcCore/Projects/ProjectOwnershipReader.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"

// The user's two ways on for an operation whose rollback met a changed file: keep the files as they are, or
// put the original back with the current content kept beside it. Neither deletes content that the backup
// does not hold, and either frees the project.

namespace lumarc {
namespace {

using namespace lumarc::testing;

enum class Choice { keep, putBack };

struct ConflictRow {
  const char* name;
  bool existedBefore;      // an update of AGENTS.md, else an add
  bool writtenWhileAside;  // the old content, set aside at the staged name, written through an open descriptor
  Choice choice;
  std::optional<std::string> expectedTarget;  // none: no file
  bool copyKept;                               // the edited content beside the target, under the copy's name
};

// An apply of AGENTS.md cut short after its step (the journal "failed", the step "applied"), then the user's
// edit of the file: recovery reports ROLLBACK_CONFLICT.
Uuid conflictedOperation(TransactionWorld& world, bool existedBefore, bool writtenWhileAside = false) {
  if (existedBefore) writeFile(world.project / "AGENTS.md", "old rules\n", 0600);
  writeFile(world.staging / "AGENTS.md", "new rules\n");
  const Uuid id = world.executor().apply(world.plan({world.change("AGENTS.md")}), world.staging).operationID;
  FileTransactionJournal journal = world.journal(id);
  journal.state = "failed";
  if (writtenWhileAside) writeFile(*journal.steps[0].temporaryPath, "old, then written while aside\n");
  writeFile(world.operations / id.string() / "journal.json", encodeFileTransactionJournal(journal));
  writeFile(world.project / "AGENTS.md", "edited by the user\n", 0600);
  return id;
}

class FileTransactionConflictChoice : public ::testing::TestWithParam<ConflictRow> {
 protected:
  Uuid conflicted(const ConflictRow& row) { return conflictedOperation(world, row.existedBefore, row.writtenWhileAside); }

  TransactionWorld world;
};

TEST_P(FileTransactionConflictChoice, EndsTheOperationAndKeepsEveryContentNotInTheBackup) {
  const ConflictRow& row = GetParam();
  const Uuid id = conflicted(row);
  fs::create_directories(world.dataRoot);
  const DataRootLock lock(world.dataRoot);
  const FileTransactionExecutor executor = world.executor();
  EXPECT_EQ(thrownBy<FileTransactionError>([&] { executor.recoverPendingOperations(lock); }).code(),
            "ROLLBACK_CONFLICT");
  const std::optional<std::string> aside = world.journal(id).steps[0].temporaryPath;

  const FileTransactionJournal ended =
      row.choice == Choice::keep ? executor.keepFilesAsTheyAre(id, lock) : executor.putOriginalBack(id, lock);
  EXPECT_EQ(ended.state, row.choice == Choice::keep ? "recovered" : "rolled-back");
  EXPECT_EQ(world.journal(id), ended);
  const fs::path target = world.project / "AGENTS.md";
  if (row.expectedTarget) {
    EXPECT_EQ(readFile(target), *row.expectedTarget);
  } else {
    EXPECT_FALSE(fs::exists(target));
  }
  const fs::path copy = FileTransactionExecutor::currentContentCopy(target, id);
  EXPECT_EQ(fs::exists(copy), row.copyKept);
  if (row.copyKept) {
    EXPECT_EQ(readFile(copy), "edited by the user\n");
  }
  if (row.existedBefore) {
    EXPECT_EQ(readFile(world.operations / id.string() / "backup/AGENTS.md"), "old rules\n");
  }

  // What another program wrote while the old content lay aside is in no backup: it stays, and is named, as is
  // the copy the choice kept.
  const std::vector<Path> left = executor.siblingsLeft(ended);
  std::vector<Path> expectedLeft;
  if (row.writtenWhileAside) expectedLeft.emplace_back(*aside);
  if (row.copyKept) expectedLeft.push_back(copy);
  EXPECT_EQ(left, expectedLeft);
  if (row.writtenWhileAside) {
    EXPECT_EQ(readFile(*aside), "old, then written while aside\n");
  }
  EXPECT_NO_THROW(ProjectOwnershipReader::receipt(world.project, world.operations, FileManager()));
  EXPECT_TRUE(executor.recoverPendingOperationsReport(lock).failures.empty());
  EXPECT_EQ(row.choice == Choice::keep ? executor.keepFilesAsTheyAre(id, lock) : executor.putOriginalBack(id, lock),
            ended)
      << "a second choice changes nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FileTransactionConflictChoice,
    ::testing::Values(
        ConflictRow{"keep an updated file", true, false, Choice::keep, "edited by the user\n", false},
        ConflictRow{"keep, with content written while aside", true, true, Choice::keep, "edited by the user\n",
                    false},
        ConflictRow{"the original back", true, false, Choice::putBack, "old rules\n", true},
        ConflictRow{"the original back, with content written while aside", true, true, Choice::putBack,
                    "old rules\n", true},
        ConflictRow{"keep an added file", false, false, Choice::keep, "edited by the user\n", false},
        ConflictRow{"no file back where the write added one", false, false, Choice::putBack, std::nullopt, true}),
    [](const ::testing::TestParamInfo<ConflictRow>& info) {
      std::string name;
      for (const char c : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// Putting the original back also undoes the operation's other steps, without a copy where a target holds just
// what the transaction wrote.
TEST(FileTransactionConflictChoiceSteps, TheOriginalBackUndoesEveryStepThatRan) {
  TransactionWorld world;
  writeFile(world.project / "AGENTS.md", "old rules\n", 0600);
  writeFile(world.project / "CLAUDE.md", "old claude\n");
  writeFile(world.staging / "AGENTS.md", "new rules\n");
  writeFile(world.staging / "CLAUDE.md", "new claude\n");
  const Uuid id =
      world.executor().apply(world.plan({world.change("AGENTS.md"), world.change("CLAUDE.md")}), world.staging)
          .operationID;
  FileTransactionJournal journal = world.journal(id);
  journal.state = "failed";
  writeFile(world.operations / id.string() / "journal.json", encodeFileTransactionJournal(journal));
  writeFile(world.project / "AGENTS.md", "edited by the user\n", 0600);

  fs::create_directories(world.dataRoot);
  const DataRootLock lock(world.dataRoot);
  world.executor().putOriginalBack(id, lock);
  EXPECT_EQ(readFile(world.project / "AGENTS.md"), "old rules\n");
  EXPECT_EQ(readFile(world.project / "CLAUDE.md"), "old claude\n");
  EXPECT_EQ(readFile(FileTransactionExecutor::currentContentCopy(world.project / "AGENTS.md", id)),
            "edited by the user\n");
  EXPECT_FALSE(fs::exists(FileTransactionExecutor::currentContentCopy(world.project / "CLAUDE.md", id)));
  EXPECT_EQ(fs::status(world.project / "AGENTS.md").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// A program that writes the file at the very moment the original goes back keeps its content at the target:
// the choice stops with ROLLBACK_CONFLICT, the original stays in the backup and the user's earlier content
// in its named copy.
TEST(FileTransactionConflictChoiceSteps, AWriteAsTheOriginalGoesBackStaysAtTheTarget) {
  for (const bool existedBefore : {true, false}) {
    int written = 0;
    for (std::uint64_t at = 1;; ++at) {
      SCOPED_TRACE(std::string(existedBefore ? "an updated file" : "an added file") + ", operation " +
                   std::to_string(at));
      TransactionWorld world;
      const Uuid id = conflictedOperation(world, existedBefore);
      const fs::path target = world.project / "AGENTS.md";
      fs::create_directories(world.dataRoot);
      const DataRootLock lock(world.dataRoot);
      EXPECT_THROW(world.executor().recoverPendingOperations(lock), FileTransactionError);
      // Just before the target is exchanged with the original, or moved out of the way.
      bool wrote = false;
      const auto faults = FaultInjector::actingAt(at, [&](std::string_view operation, const Path& path) {
        if (operation == "exchange" || (operation == "moveNoReplace" && path == target)) {
          writeFile(target, "written during the choice\n", 0600);
          wrote = true;
        }
      });
      const FileTransactionExecutor executor = world.executor(FileManager(faults));
      std::optional<std::string> code;
      try {
        executor.putOriginalBack(id, lock);
      } catch (const FileTransactionError& error) {
        code = error.code();
      }
      if (at > faults->operationCount()) break;
      if (!wrote) continue;
      ++written;
      EXPECT_EQ(code, "ROLLBACK_CONFLICT");
      EXPECT_EQ(readFile(target), "written during the choice\n");
      EXPECT_EQ(readFile(FileTransactionExecutor::currentContentCopy(target, id)), "edited by the user\n");
      if (existedBefore) {
        EXPECT_EQ(readFile(world.operations / id.string() / "backup/AGENTS.md"), "old rules\n");
      }
    }
    EXPECT_EQ(written, 1);
  }
}

// No hidden sibling of the program's is left in the project.
::testing::AssertionResult noHiddenSiblingIn(const fs::path& folder) {
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(".lumarc-")) {
      return ::testing::AssertionFailure() << entry.path() << " is left";
    }
  }
  return ::testing::AssertionSuccess();
}

enum class Taker { file, folder, link };

// The copy's first name already taken by someone's file, folder or link: the original still goes back, the
// current content is kept under the next free name (recorded in the journal before it is made, and what the
// choice reports), and what held the first name stays as it was.
TEST(FileTransactionConflictChoiceSteps, ATakenCopyNameGetsTheNextFreeOne) {
  for (const Taker taker : {Taker::file, Taker::folder, Taker::link}) {
    SCOPED_TRACE(static_cast<int>(taker));
    TransactionWorld world;
    const Uuid id = conflictedOperation(world, true);
    const fs::path target = world.project / "AGENTS.md";
    const fs::path first = FileTransactionExecutor::currentContentCopy(target, id);
    fs::create_directories(first.parent_path());
    switch (taker) {
      case Taker::file: writeFile(first, "someone's file\n"); break;
      case Taker::folder: writeFile(first / "inside.md", "someone's folder\n"); break;
      case Taker::link: fs::create_symlink("/etc/hostname", first); break;
    }
    const auto taken = TreeSnapshot::of(first);
    fs::create_directories(world.dataRoot);
    const DataRootLock lock(world.dataRoot);
    const FileTransactionExecutor executor = world.executor();
    EXPECT_THROW(executor.recoverPendingOperations(lock), FileTransactionError);

    const fs::path next(first.string() + "-2");
    EXPECT_EQ(executor.currentContentCopy(world.journal(id), "AGENTS.md"), std::optional<Path>(next))
        << "the name the sentence offers";
    const FileTransactionJournal ended = executor.putOriginalBack(id, lock);
    EXPECT_EQ(ended.state, "rolled-back");
    EXPECT_EQ(readFile(target), "old rules\n");
    EXPECT_EQ(readFile(next), "edited by the user\n");
    EXPECT_EQ(ended.steps[0].keptCopies, std::optional<std::vector<std::string>>({next.string()}));
    EXPECT_EQ(TreeSnapshot::of(first), taken);
    EXPECT_EQ(executor.siblingsLeft(ended), std::vector<Path>{next});
    EXPECT_TRUE(noHiddenSiblingIn(world.project));
  }
}

// The choice cut at each of its operations, the file written again or not before it is made again: the repeat
// completes, the original is back, every content of the user's is kept and named (an earlier copy is not
// overwritten: the newer content gets a copy of its own), and no hidden sibling is left behind. Keeping the
// files after such a cut names the copy the cut choice had made.
TEST(FileTransactionConflictChoiceSteps, AChoiceRepeatedAfterACutCompletes) {
  const std::uint64_t count = [] {
    TransactionWorld world;
    const Uuid id = conflictedOperation(world, true);
    fs::create_directories(world.dataRoot);
    const DataRootLock lock(world.dataRoot);
    EXPECT_THROW(world.executor().recoverPendingOperations(lock), FileTransactionError);
    const auto counter = FaultInjector::counting();
    world.executor(FileManager(counter)).putOriginalBack(id, lock);
    return counter->operationCount();
  }();
  ASSERT_GT(count, 3u);
  for (std::uint64_t cutAt = 1; cutAt <= count; ++cutAt) {
    for (const bool writtenAgain : {false, true}) {
      for (const Choice then : {Choice::putBack, Choice::keep}) {
        SCOPED_TRACE("cut at " + std::to_string(cutAt) + (writtenAgain ? ", written again" : "") +
                     (then == Choice::keep ? ", then kept" : ", then put back again"));
        TransactionWorld world;
        const Uuid id = conflictedOperation(world, true);
        const fs::path target = world.project / "AGENTS.md";
        fs::create_directories(world.dataRoot);
        const DataRootLock lock(world.dataRoot);
        EXPECT_THROW(world.executor().recoverPendingOperations(lock), FileTransactionError);
        EXPECT_THROW(world.executor(FileManager(FaultInjector::crashingAt(cutAt))).putOriginalBack(id, lock),
                     SimulatedCrash);
        // What the user had in the file, wherever the cut left it.
        const std::vector<std::string> copiesBefore = world.journal(id).steps[0].keptCopies.value_or(
            std::vector<std::string>{});
        const bool copiedBeforeTheCut = !copiesBefore.empty() && fs::exists(copiesBefore.back());
        // The original already back before the user wrote again: the operation is over, the newer text theirs.
        const bool backBeforeTheWrite = world.journal(id).steps[0].state == "rolled-back";
        if (writtenAgain && fs::exists(target)) writeFile(target, "written again\n", 0600);
        world.executor().recoverPendingOperationsReport(lock);

        const FileTransactionExecutor executor = world.executor();
        const FileTransactionJournal ended =
            then == Choice::keep ? executor.keepFilesAsTheyAre(id, lock) : executor.putOriginalBack(id, lock);
        EXPECT_FALSE(ended.state.isUnfinished()) << ended.state.text();
        EXPECT_TRUE(noHiddenSiblingIn(world.project));
        // Every kept copy is named, and holds one of the user's contents.
        const std::vector<Path> left = executor.siblingsLeft(ended);
        std::vector<std::string> contents;
        for (const Path& copy : left) contents.push_back(readFile(copy));
        for (const std::string& copy : ended.steps[0].keptCopies.value_or(std::vector<std::string>{})) {
          if (fs::exists(copy)) {
            EXPECT_NE(std::find(left.begin(), left.end(), Path(copy)), left.end()) << copy;
          }
        }
        for (const std::string& copy : copiesBefore) {
          if (fs::exists(copy)) {
            EXPECT_NE(std::find(left.begin(), left.end(), Path(copy)), left.end()) << copy;
          }
        }
        // No .current- copy stands unnamed beside the target.
        for (const auto& entry : fs::directory_iterator(world.project)) {
          if (entry.path().filename().string().starts_with("AGENTS.md.current-")) {
            EXPECT_NE(std::find(left.begin(), left.end(), Path(entry.path())), left.end()) << entry.path();
          }
        }
        const std::string now = fs::exists(target) ? readFile(target) : "";
        const auto held = [&](const std::string& text) {
          return now == text || std::find(contents.begin(), contents.end(), text) != contents.end();
        };
        // Unless the user wrote over it themselves before a copy was made.
        if (!writtenAgain || copiedBeforeTheCut) {
          EXPECT_TRUE(held("edited by the user\n")) << "the user's edit is kept";
        }
        if (writtenAgain && then == Choice::putBack && backBeforeTheWrite) {
          EXPECT_EQ(now, "written again\n");
        } else if (writtenAgain && then == Choice::putBack) {
          EXPECT_EQ(now, "old rules\n");
          EXPECT_TRUE(held("written again\n")) << "the newer content has a copy of its own";
        } else if (then == Choice::putBack) {
          EXPECT_EQ(now, "old rules\n");
          EXPECT_EQ(ended.state, "rolled-back");
        }
      }
    }
  }
}

}  // namespace
}  // namespace lumarc
