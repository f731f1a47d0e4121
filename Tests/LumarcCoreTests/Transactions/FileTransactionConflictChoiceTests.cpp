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

  // What another program wrote while the old content lay aside is in no backup: it stays, and is named.
  const std::vector<Path> left = executor.siblingsLeft(ended);
  if (row.writtenWhileAside) {
    EXPECT_EQ(left, std::vector<Path>{Path(*aside)});
    EXPECT_EQ(readFile(*aside), "old, then written while aside\n");
  } else {
    EXPECT_EQ(left, std::vector<Path>{});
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

}  // namespace
}  // namespace lumarc
