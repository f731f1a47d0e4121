#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumarcCoreTests/Transactions/FileTransactionTestSupport.hpp"
#include "LumarcCore/Projects/ProjectOwnershipReader.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCoreTests/TestSupport/ThrownError.hpp"

// The ends of an unfinished journal other than a rollback: a transaction that got past its last step is
// finished by recovery whatever a host wrote since, and the user keeps the files as they are where neither
// finishing nor rolling back can.

namespace lumarc {
namespace {

using namespace lumarc::testing;

// Updates AGENTS.md, adds a skill folder and removes another: one batch.
DeploymentPlan scenario(TransactionWorld& world) {
  writeFile(world.project / "AGENTS.md", "old rules\n", 0600);
  TransactionWorld::writeSkill(world.project / "skills/old", {{"SKILL.md", {"old", 0644}}});
  writeFile(world.staging / "AGENTS.md", "new rules\n");
  TransactionWorld::writeSkill(world.staging / "skills/new", {{"SKILL.md", {"new", 0644}}});
  return world.plan({world.change("AGENTS.md"), world.change("skills/new"), world.change("skills/old", true)});
}

// The recorded siblings of the journal that are still there, and the scratch copies a delete cut short left.
std::vector<std::string> siblingsLeft(const TransactionWorld& world) {
  std::vector<std::string> left;
  for (const fs::path& folder : {world.project, world.project / "skills"}) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().filename().string().starts_with(".lumarc-")) left.push_back(entry.path().string());
    }
  }
  return left;
}

// Every moment after the last step (the discards of what the moves displaced, the final journal write): the
// disk freezes there, a host rewrites its file, and recovery runs twice.
TEST(FileTransactionFinishTest, ACommittedTransactionIsFinishedOverALaterRewriteAndNeverRolledBack) {
  const auto counter = FaultInjector::counting();
  {
    TransactionWorld counting;
    counting.executor(FileManager(counter)).apply(scenario(counting), counting.staging);
  }
  int committed = 0;
  for (std::uint64_t crashAt = counter->operationCount(); crashAt > 0; --crashAt) {
    SCOPED_TRACE("crash at operation " + std::to_string(crashAt));
    TransactionWorld world;
    const DeploymentPlan plan = scenario(world);
    EXPECT_THROW(world.executor(FileManager(FaultInjector::crashingAt(crashAt))).apply(plan, world.staging),
                 SimulatedCrash);
    const FileTransactionJournal cut = world.journal(world.operationsWithJournal().at(0));
    if (!cut.isCommitted()) break;
    ++committed;
    writeFile(world.project / "AGENTS.md", "new rules\nrewritten by a host\n", 0600);

    std::vector<Uuid> finishedWith;
    const auto finish = [&](const FileTransactionJournal& journal) { finishedWith.push_back(journal.operationID); };
    for (int run = 0; run < 2; ++run) {
      const DataRootLock lock(world.dataRoot);
      const RecoveryReport report = world.executor().recoverPendingOperationsReport(lock, finish);
      EXPECT_TRUE(report.failures.empty());
      EXPECT_TRUE(report.recovered.empty());
      EXPECT_EQ(report.finished, run == 0 ? std::vector<Uuid>{cut.operationID} : std::vector<Uuid>{});
      world.executor().outcomeShown(cut.operationID);  // the start-up said so
    }
    EXPECT_EQ(finishedWith, std::vector<Uuid>{cut.operationID}) << "what the apply does before its commit, once";
    EXPECT_EQ(world.journal(cut.operationID).state, "applied");
    EXPECT_EQ(readFile(world.project / "AGENTS.md"), "new rules\nrewritten by a host\n");
    EXPECT_EQ(readFile(world.project / "skills/new/SKILL.md"), "new");
    EXPECT_FALSE(fs::exists(world.project / "skills/old"));
    EXPECT_EQ(siblingsLeft(world), std::vector<std::string>{});
    EXPECT_EQ(readFile(world.operations / cut.operationID.string() / "backup/AGENTS.md"), "old rules\n");
  }
  EXPECT_GE(committed, 3) << "the final journal write and the discards of two displaced contents";
}

class FileTransactionKeepFilesTest : public ::testing::Test {
 protected:
  TransactionWorld world;
};

// Content written into a moved-aside sibling by a program that had the file open is nobody's to delete: the
// journal stays as the dead apply left it, reported, until the user keeps the files as they are.
TEST_F(FileTransactionKeepFilesTest, NewerContentBesideACommittedTargetIsReportedAndKeptByTheUsersChoice) {
  writeFile(world.project / "a.md", "new");
  const std::string previous = (world.project / ".lumarc-0b1d3e5f-previous-a.md").string();
  writeFile(previous, "old, then written through an open descriptor");
  FileTransactionStep step("a.md", "update", Sha256::hex("old"), Sha256::hex("new"), "applied", std::nullopt,
                           previous);
  FileTransactionJournal journal;
  journal.operationID = Uuid::random();
  journal.projectPath = world.project.string();
  journal.planID = Uuid::random();
  journal.planDigest = std::string(64, 'd');
  journal.createdAt = *parseIsoDate("2026-01-01T00:00:00Z");
  journal.state = "applying";
  journal.steps = {step};
  const fs::path folder = world.operations / journal.operationID.string();
  writeFile(folder / "journal.json", encodeFileTransactionJournal(journal));
  writeFile(folder / "backup/a.md", "old");

  const DataRootLock lock(world.dataRoot);
  const RecoveryReport report = world.executor().recoverPendingOperationsReport(lock);
  ASSERT_EQ(report.failures.size(), 1u);
  const auto error = thrownBy<FileTransactionError>([&] { std::rethrow_exception(report.failures[0].error); });
  EXPECT_EQ(error.code(), "ROLLBACK_CONFLICT");
  EXPECT_EQ(error.payload(), "a.md");
  EXPECT_EQ(world.journal(journal.operationID), journal);
  EXPECT_EQ(thrownBy<FileTransactionError>(
                [&] { ProjectOwnershipReader::receipt(world.project, world.operations, FileManager()); })
                .code(),
            "RECOVERY_REQUIRED");

  EXPECT_EQ(world.executor().keepFilesAsTheyAre(journal.operationID, lock).state, "recovered");
  EXPECT_EQ(world.journal(journal.operationID).state, "recovered");
  EXPECT_EQ(readFile(world.project / "a.md"), "new");
  EXPECT_EQ(readFile(previous), "old, then written through an open descriptor") << "someone's content stays";
  EXPECT_EQ(readFile(folder / "backup/a.md"), "old");
  EXPECT_NO_THROW(ProjectOwnershipReader::receipt(world.project, world.operations, FileManager()));
  EXPECT_TRUE(world.executor().recoverPendingOperationsReport(lock).failures.empty());
}

// A rollback that meets a target changed since: the user keeps what every file holds now. The journal ends
// "recovered" (final, also for older versions), the backups stay, and only the transaction's own copies
// beside the targets go.
TEST_F(FileTransactionKeepFilesTest, KeepingTheFilesEndsAStuckRollbackAndTakesAwayOnlyItsOwnCopies) {
  fs::create_directories(world.dataRoot);
  const DataRootLock lock(world.dataRoot);
  writeFile(world.project / "AGENTS.md", "old rules\n", 0600);
  writeFile(world.staging / "AGENTS.md", "new rules\n");
  const Uuid id = world.executor().apply(world.plan({world.change("AGENTS.md")}), world.staging, lock).operationID;
  writeFile(world.project / "AGENTS.md", "edited by the user\n", 0600);
  // A rollback cut short after it laid its restored copy beside the target.
  FileTransactionJournal stuck = world.journal(id);
  stuck.state = "rolling-back";
  stuck.steps[0].state = "restoring";
  const std::string restore = (world.project / ".lumarc-5c0ffee0-restore-AGENTS.md").string();
  stuck.steps[0].restorePath = restore;
  writeFile(restore, "old rules\n");
  writeFile(world.operations / id.string() / "journal.json", encodeFileTransactionJournal(stuck));

  EXPECT_EQ(thrownBy<FileTransactionError>([&] { world.executor().recoverPendingOperations(lock); }).code(),
            "ROLLBACK_CONFLICT");
  const FileTransactionJournal kept = world.executor().keepFilesAsTheyAre(id, lock);
  EXPECT_EQ(kept.state, "recovered");
  EXPECT_EQ(kept.steps, stuck.steps) << "the record of how far the rollback got stays";
  EXPECT_EQ(readFile(world.project / "AGENTS.md"), "edited by the user\n");
  EXPECT_FALSE(fs::exists(restore));
  EXPECT_EQ(readFile(world.operations / id.string() / "backup/AGENTS.md"), "old rules\n");
  EXPECT_TRUE(world.executor().recoverPendingOperations(lock).empty());
  EXPECT_TRUE(world.executor().rollback(id, lock).empty()) << "a kept operation is never rolled back";

  // Kept once, the choice changes nothing more; a finished operation is left as it is.
  EXPECT_EQ(world.executor().keepFilesAsTheyAre(id, lock), kept);
  writeFile(world.staging / "b.md", "b\n");
  const Uuid applied = world.executor().apply(world.plan({world.change("b.md")}), world.staging, lock).operationID;
  EXPECT_EQ(world.executor().keepFilesAsTheyAre(applied, lock).state, "applied");
}

}  // namespace
}  // namespace lumarc
