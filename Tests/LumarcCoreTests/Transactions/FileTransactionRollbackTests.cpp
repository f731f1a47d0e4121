/*
 * Checks how an applied or interrupted file transaction is undone, either by a rollback that names
 * one operation or by a recovery that scans the operations folder. Some tests run a real apply
 * first; others write a journal by hand and lay out the project files, siblings and backups that
 * an interrupted run would leave. The executor then works from that disk state, and the tests
 * compare returned paths, error codes, journal states and file trees. Locks and forked processes
 * cover transactions that are still running, and injected crashes cover a copy that was cut short.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "LumarcCoreTests/Transactions/FileTransactionTestSupport.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCore/Support/TransactionFolderLock.hpp"
#include "LumarcCoreTests/TestSupport/ThrownError.hpp"

namespace lumarc {
namespace {

using namespace lumarc::testing;

// Holds one world per test, with helpers for forging an operation on disk. A forged operation is
// only as complete as the test makes it: the journal comes from writeOperation, while targets,
// siblings and backups must be written separately to match the recorded step states.
class FileTransactionRollbackTest : public ::testing::Test {
 protected:
  // A journal as an interrupted run left it, written into its operation folder.
  FileTransactionJournal writeOperation(std::string_view state, std::vector<FileTransactionStep> steps,
                                        std::string projectPath = "") {
    FileTransactionJournal journal;
    journal.operationID = Uuid::random();
    // An empty argument stands for this world's project, so the recorded root matches the folder
    // the tests fill.
    journal.projectPath = projectPath.empty() ? world.project.string() : projectPath;
    journal.planID = Uuid::random();
    journal.planDigest = std::string(64, 'd');
    journal.createdAt = *parseIsoDate("2026-01-01T00:00:00Z");
    journal.state = std::string(state);
    journal.steps = std::move(steps);
    // The folder name and the journal's operationID must agree, because later lookups go by
    // identifier. Only the journal is written here; the returned copy gives the test the
    // identifier it needs to place backups afterwards.
    writeFile(world.operations / journal.operationID.string() / "journal.json", encodeFileTransactionJournal(journal));
    return journal;
  }

  // Backups mirror the target's relative path, so "AGENTS.md" lies at
  // <operation>/backup/AGENTS.md. The result depends on the journal's random identifier and can be
  // built only after writeOperation has returned.
  fs::path backupOf(const FileTransactionJournal& journal, const std::string& relativePath) const {
    return world.operations / journal.operationID.string() / "backup" / relativePath;
  }

  // Draws a new identifier on every call, so two calls with equal arguments give different paths.
  // Keep the result in the step and reuse it from there when creating or checking the file.
  std::string sibling(const std::string& suffix, const std::string& name) const {
    return (world.project / (".lumarc-" + Uuid::random().lowercaseString() + "-" + suffix + "-" + name)).string();
  }

  // Applies adding a skill folder and updating AGENTS.md; returns the operation.
  Uuid applySkillAndRules() {
    writeFile(world.project / "AGENTS.md", "old rules\n", 0640);
    TransactionWorld::writeSkill(world.staging / ".agents/skills/alpha", {{"SKILL.md", {"alpha", 0644}}});
    writeFile(world.staging / "AGENTS.md", "new rules\n");
    // The parent folder exists before the snapshot is taken. The later comparison then covers just
    // what the two changes did, not whether parents created by an apply are removed again.
    fs::create_directories(world.project / ".agents/skills");
    before = world.snapshot();
    return world.executor()
        .apply(world.plan({world.change(".agents/skills/alpha"), world.change("AGENTS.md")}), world.staging)
        .operationID;
  }

  TransactionWorld world;
  // Filled only by applySkillAndRules, after the old files are in place and before the apply. In
  // tests that don't call that helper it stays empty and must not be compared.
  std::pair<TreeSnapshot, TreeSnapshot> before;
};

TEST_F(FileTransactionRollbackTest, RollsBackAnAppliedOperationOnce) {
  const Uuid id = applySkillAndRules();
  const auto restored = world.executor().rollback(id);
  // Paths come back in reverse plan order: the skill folder was applied first and AGENTS.md
  // second, so AGENTS.md is undone first.
  EXPECT_EQ(restored, (std::vector<std::string>{"AGENTS.md", ".agents/skills/alpha"}));
  EXPECT_TRUE(sameTrees(before, world.snapshot()));

  const auto journal = world.journal(id);
  EXPECT_EQ(journal.state, "rolled-back");
  for (const auto& step : journal.steps) EXPECT_EQ(step.state, "rolled-back");

  // Read after the first rollback, so the comparison below would expose a second call that
  // rewrites the journal, even with the same states.
  const auto bytes = readFile(world.operations / id.string() / "journal.json");
  EXPECT_TRUE(world.executor().rollback(id).empty());
  EXPECT_EQ(readFile(world.operations / id.string() / "journal.json"), bytes) << "nothing is written again";

  // Only this copy in memory carries the other finished state; the journal on disk still says
  // "rolled-back".
  auto failed = journal;
  failed.state = "failed-rolled-back";
  EXPECT_TRUE(world.executor().rollback(failed).empty());
}

TEST_F(FileTransactionRollbackTest, AStaleCopyOfAJournalRollsBackWhatIsOnDiskNotWhatItSays) {
  TransactionWorld::writeSkill(world.staging / ".agents/skills/alpha", {{"SKILL.md", {"alpha", 0644}}});
  const auto addAlpha = world.plan({world.change(".agents/skills/alpha")});
  const Uuid first = world.executor().apply(addAlpha, world.staging).operationID;
  const auto staleCopy = world.journal(first);  // read while the operation was still "applied"
  world.executor().rollback(first);
  // A later operation adds the same skill folder again.
  const auto second = world.executor().apply(world.plan({world.change(".agents/skills/alpha")}),
                                             world.staging);
  // The second apply puts back the same content the first one wrote, so the hashes in the stale
  // copy match the folder again. Content can't tell the two operations apart; only the first
  // journal's state on disk shows that nothing is left to undo.
  const auto afterSecond = world.snapshot();
  const auto firstJournal = readFile(world.operations / first.string() / "journal.json");

  EXPECT_TRUE(world.executor().rollback(staleCopy).empty()) << "the first operation is rolled back already";
  EXPECT_TRUE(sameTrees(afterSecond, world.snapshot())) << "the second operation's folder is still there";
  EXPECT_EQ(readFile(world.operations / first.string() / "journal.json"), firstJournal);
  EXPECT_EQ(world.journal(second.operationID).state, "applied");
}

TEST_F(FileTransactionRollbackTest, RefusesATargetEditedAfterApplyBeforeChangingAnything) {
  const Uuid id = applySkillAndRules();
  writeFile(world.project / "AGENTS.md", "edited by hand\n");
  const auto edited = world.snapshot();
  // The journal is compared byte for byte as well as the tree, so a refusal may not even record
  // that a rollback was begun.
  const auto journalBytes = readFile(world.operations / id.string() / "journal.json");

  const auto error = thrownBy<FileTransactionError>([&] { world.executor().rollback(id); });
  EXPECT_EQ(error.code(), "ROLLBACK_CONFLICT");
  EXPECT_EQ(error.payload(), "AGENTS.md");
  EXPECT_TRUE(sameTrees(edited, world.snapshot()));
  EXPECT_EQ(readFile(world.operations / id.string() / "journal.json"), journalBytes);

  EXPECT_EQ(thrownBy<FileTransactionError>([&] { world.executor().rollback(Uuid::random()); }).code(),
            "OPERATION_NOT_FOUND");
  // A rollback that names a damaged journal fails with that file's path as payload. A recovery
  // scan treats undecodable journals differently and passes over them.
  writeFile(world.operations / id.string() / "journal.json", "{ damaged");
  const auto corrupt = thrownBy<FileTransactionError>([&] { world.executor().rollback(id); });
  EXPECT_EQ(corrupt.code(), "RECOVERY_REQUIRED");
  EXPECT_EQ(corrupt.payload(), (world.operations / id.string() / "journal.json").string());
}

TEST_F(FileTransactionRollbackTest, RecoveryFinishesAStepWhoseOldContentWasMovedAside) {
  writeFile(world.staging / "AGENTS.md", "new");
  const std::string oldHash = Sha256::hex("old"), newHash = Sha256::hex("new");
  // Models a stop between the two halves of an update: the old file is already set aside, the new
  // one still waits under its staged name, and AGENTS.md itself does not exist.
  FileTransactionStep step("AGENTS.md", "update", oldHash, newHash, "old-moved", sibling("staged", "AGENTS.md"),
                           sibling("previous", "AGENTS.md"));
  writeFile(*step.temporaryPath, "new");
  // The set-aside file and the backup both carry mode 0600, so the permission check below holds
  // whichever of them supplies the restored file.
  writeFile(*step.displacedPath, "old", 0600);
  const auto journal = writeOperation("applying", {step});
  writeFile(backupOf(journal, "AGENTS.md"), "old", 0600);

  EXPECT_EQ(world.executor().recoverPendingOperations(), std::vector<Uuid>{journal.operationID});
  EXPECT_EQ(readFile(world.project / "AGENTS.md"), "old");
  EXPECT_EQ(fs::status(world.project / "AGENTS.md").permissions(), fs::perms(0600));
  EXPECT_FALSE(fs::exists(*step.temporaryPath));
  EXPECT_FALSE(fs::exists(*step.displacedPath));
  const auto after = world.journal(journal.operationID);
  EXPECT_EQ(after.state, "rolled-back");
  EXPECT_EQ(after.steps[0].state, "rolled-back");
}

TEST_F(FileTransactionRollbackTest, AnInterruptedRollbackContinues) {
  const std::string oldHash = Sha256::hex("old"), newHash = Sha256::hex("new");
  FileTransactionStep restoredStep("AGENTS.md", "update", oldHash, newHash, "restoring",
                                   sibling("staged", "AGENTS.md"), sibling("previous", "AGENTS.md"));
  // This path is recorded but no file is created for it, nor for the staged and previous names.
  // The rollback has to accept recorded siblings that are already gone.
  restoredStep.restorePath = sibling("restore", "AGENTS.md");
  restoredStep.discardedPath = sibling("discarded", "AGENTS.md");
  // The target already holds the old content and the new content sits under the discarded name, so
  // for this step only the clean-up and the state change remain.
  writeFile(world.project / "AGENTS.md", "old");
  writeFile(*restoredStep.discardedPath, "new");
  // An added folder whose deletion was cut short: its remains lie under the scratch name of its sibling.
  FileTransactionStep addedStep("skills/a", "add", std::nullopt, Sha256::hex("x"), "restoring");
  // The identifier is fixed because the scratch name is derived from it:
  // ".lumarc-0a0a…-discarded-a" becomes ".lumarc-scratch-0a0a…-discarded-a". Neither skills/a nor
  // the discarded path exists, so the remains can be found only through that derived name.
  addedStep.discardedPath = (world.project / "skills/.lumarc-0a0a0a0a-0000-4000-8000-000000000000-discarded-a").string();
  writeFile(world.project / "skills/.lumarc-scratch-0a0a0a0a-0000-4000-8000-000000000000-discarded-a/half", "h");
  const auto journal = writeOperation("rolling-back", {addedStep, restoredStep});
  writeFile(backupOf(journal, "AGENTS.md"), "old");

  // Both steps are reported although the first run had done part of their work, again last step
  // first.
  EXPECT_EQ(world.executor().rollback(journal.operationID), (std::vector<std::string>{"AGENTS.md", "skills/a"}));
  EXPECT_EQ(readFile(world.project / "AGENTS.md"), "old");
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(world.project)) left.push_back(entry.path().string());
  // Directory iteration has no defined order, so the list is sorted before it is compared.
  std::sort(left.begin(), left.end());
  // The emptied skills folder stays: undoing the added step removes skills/a and its remains, but
  // not the parent.
  EXPECT_EQ(left, (std::vector<std::string>{(world.project / "AGENTS.md").string(), (world.project / "skills").string()}));
  EXPECT_EQ(world.journal(journal.operationID).state, "rolled-back");
}

TEST_F(FileTransactionRollbackTest, SiblingsAreOnlyTouchedBesideTheirTarget) {
  const std::string oldHash = Sha256::hex("old"), newHash = Sha256::hex("new");
  writeFile(world.project / "AGENTS.md", "new");
  // Holds exactly the step's new content, so a check by hash alone would allow its deletion. Only
  // the rule that a sibling must lie beside its target protects it.
  writeFile(world.temporary / "elsewhere/keep.md", "new");
  FileTransactionStep step("AGENTS.md", "update", oldHash, newHash, "applied",
                           (world.temporary / "elsewhere/keep.md").string(), sibling("previous", "AGENTS.md"));
  const auto journal = writeOperation("applied", {step});
  writeFile(backupOf(journal, "AGENTS.md"), "old");

  const auto error = thrownBy<FileTransactionError>([&] { world.executor().rollback(journal.operationID); });
  EXPECT_EQ(error.code(), "PATH_OUTSIDE_ROOT");
  EXPECT_EQ(error.payload(), (world.temporary / "elsewhere/keep.md").string());
  EXPECT_EQ(readFile(world.temporary / "elsewhere/keep.md"), "new");
  // The target still has the new content, which shows that the bad sibling path was refused before
  // the old file was restored.
  EXPECT_EQ(readFile(world.project / "AGENTS.md"), "new");

  // A recorded sibling whose content is neither state of the step is never deleted either.
  step.temporaryPath = sibling("staged", "AGENTS.md");
  // Now the place is right but the content is wrong: this text hashes to neither oldHash nor
  // newHash. The conflict therefore comes from the content check, the counterpart of the location
  // check above.
  writeFile(*step.temporaryPath, "something else");
  const auto other = writeOperation("applied", {step});
  writeFile(backupOf(other, "AGENTS.md"), "old");
  EXPECT_EQ(thrownBy<FileTransactionError>([&] { world.executor().rollback(other.operationID); }).code(),
            "ROLLBACK_CONFLICT");
  EXPECT_EQ(readFile(*step.temporaryPath), "something else");
}

TEST_F(FileTransactionRollbackTest, RecoveryPicksOnlyUnfinishedFileTransactions) {
  EXPECT_TRUE(world.executor().recoverPendingOperations().empty()) << "no operations folder at all";

  writeFile(world.project / "a.md", "new");
  const std::string newHash = Sha256::hex("new");
  // An added file has no old hash, and this step records no siblings, so undoing it simply means
  // removing a.md.
  const FileTransactionStep step("a.md", "add", std::nullopt, newHash, "applied");
  // Both journals describe the same file with the same step and differ only in state and
  // identifiers, so the state alone decides which one recovery picks.
  const auto applied = writeOperation("applied", {step});
  const auto failed = writeOperation("failed", {step});
  writeFile(world.operations / Uuid::random().string() / "plugin-operation.json", "{}");
  // A complete, unfinished journal under a folder name that is no identifier. The single entry in
  // the result shows that the folder is not taken as an operation of its own.
  writeFile(world.operations / "not-a-uuid/journal.json", encodeFileTransactionJournal(failed));
  writeFile(world.operations / ".hidden", "");

  EXPECT_EQ(world.executor().recoverPendingOperations(), std::vector<Uuid>{failed.operationID});
  EXPECT_FALSE(fs::exists(world.project / "a.md"));
  EXPECT_EQ(world.journal(applied.operationID).state, "applied");
  EXPECT_EQ(world.journal(failed.operationID).state, "rolled-back");
}

TEST_F(FileTransactionRollbackTest, OneStuckJournalDoesNotHideTheOthers) {
  writeFile(world.project / "a.md", "drifted");
  writeFile(world.project / "b.md", "new");
  const std::string newHash = Sha256::hex("new");
  // An added file may be removed only while it still has the recorded hash. "drifted" does not
  // hash to newHash, so this step can't be undone without losing the edit.
  const auto stuck = writeOperation("failed", {FileTransactionStep("a.md", "add", std::nullopt, newHash, "applied")});
  const auto fine = writeOperation("rolling-back", {FileTransactionStep("b.md", "add", std::nullopt, newHash, "applied")});

  // Held by the test and passed to both recovery calls below, so they run under one continuous
  // hold of the data root.
  const DataRootLock lock(world.dataRoot);
  const auto report = world.executor().recoverPendingOperationsReport(lock);
  EXPECT_EQ(report.recovered, std::vector<Uuid>{fine.operationID});
  ASSERT_EQ(report.failures.size(), 1u);
  EXPECT_EQ(report.failures[0].operationID, stuck.operationID);
  EXPECT_FALSE(fs::exists(world.project / "b.md"));
  EXPECT_EQ(readFile(world.project / "a.md"), "drifted");

  // The throwing form reports the same failure after examining everything.
  const auto error = thrownBy<FileTransactionError>([&] { world.executor().recoverPendingOperations(lock); });
  EXPECT_EQ(error.code(), "ROLLBACK_CONFLICT");
  EXPECT_EQ(error.payload(), "a.md");
  // The state stays "failed" after two attempts, so a later recovery will pick the operation up
  // again once the conflict is gone.
  EXPECT_EQ(world.journal(stuck.operationID).state, "failed");
}

TEST_F(FileTransactionRollbackTest, AJournalThatCannotBeReadIsReportedNotSkipped) {
  writeFile(world.project / "b.md", "new");
  const std::string newHash = Sha256::hex("new");
  const auto fine = writeOperation("failed", {FileTransactionStep("b.md", "add", std::nullopt, newHash, "applied")});
  // A journal the disk will not give back (here a folder where the file should be) is not a corrupt document:
  // it may be the only record of a half-applied transaction.
  const Uuid unreadable = Uuid::random();
  fs::create_directories(world.operations / unreadable.string() / "journal.json");
  // Sits in a folder with a valid identifier, so it is passed over because of its content and not
  // its name.
  writeFile(world.operations / Uuid::random().string() / "journal.json", "{ not json");

  const DataRootLock lock(world.dataRoot);
  const auto report = world.executor().recoverPendingOperationsReport(lock);
  EXPECT_EQ(report.recovered, std::vector<Uuid>{fine.operationID});
  ASSERT_EQ(report.failures.size(), 1u) << "the undecodable journal is skipped, the unreadable one reported";
  EXPECT_EQ(report.failures[0].operationID, unreadable);
  EXPECT_FALSE(fs::exists(world.project / "b.md"));
  // The first pass already recovered the other operation, so only the unreadable journal is left
  // to throw. The error is the platform's own, and the test asks just for a nonzero number because
  // the exact one isn't part of the rule.
  EXPECT_NE(thrownBy<PlatformError>([&] { world.executor().recoverPendingOperations(lock); }).errorNumber(), 0);
}

TEST_F(FileTransactionRollbackTest, ALiveTransactionIsNeverRolledBack) {
  // The target already holds the new content while the step below still says "staged", as when a
  // run stops after moving the file but before recording the move. Once the operation is free,
  // recovery has to remove the file despite the older state.
  writeFile(world.project / "a.md", "new");
  const auto live =
      writeOperation("applying", {FileTransactionStep("a.md", "add", std::nullopt, Sha256::hex("new"), "staged")});
  const fs::path folder = world.operations / live.operationID.string();

  {
    // Another holder in this process.
    const auto holder = TransactionFolderLock::tryAcquire(folder);
    ASSERT_TRUE(holder);
    // This lock covers the data root, while the holder covers one operation folder. Having the
    // first does not entitle recovery to touch an operation whose folder someone else holds. Both
    // are released at the end of the block, before the child process needs the folder.
    const DataRootLock lock(world.dataRoot);
    const auto report = world.executor().recoverPendingOperationsReport(lock);
    EXPECT_EQ(report.inProgress, std::vector<Uuid>{live.operationID});
    EXPECT_TRUE(report.recovered.empty());
    // A rollback that names a busy operation fails with this error, whereas the recovery scan
    // merely lists it as in progress and goes on.
    EXPECT_EQ(thrownBy<PlatformError>([&] { world.executor().rollback(live.operationID, lock); }).errorNumber(),
              EWOULDBLOCK);
    EXPECT_TRUE(fs::exists(world.project / "a.md"));
  }

  // Another process.
  int ready[2], release[2];
  // Two pipes order the processes: over the first the child says whether it has the folder, over
  // the second the parent tells it to finish.
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit, which skips destructors and exit handlers, so it doesn't tear
  // down its inherited copy of the fixture or report test results.
  if (child == 0) {
    auto holder = TransactionFolderLock::tryAcquire(folder);
    char byte = holder ? 'y' : 'n';
    (void)!::write(ready[1], &byte, 1);
    (void)!::read(release[0], &byte, 1);
    ::_exit(0);
  }
  char byte = 0;
  // Blocks until the child has tried to take the lock; without this wait recovery could run first
  // and roll the operation back.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  EXPECT_TRUE(world.executor().recoverPendingOperations().empty());
  EXPECT_TRUE(fs::exists(world.project / "a.md"));
  (void)!::write(release[1], &byte, 1);
  // Waiting for the child's exit guarantees that its lock is gone before the final recovery, which
  // now finds the same journal free.
  int status = 0;
  ::waitpid(child, &status, 0);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);

  EXPECT_EQ(world.executor().recoverPendingOperations(), std::vector<Uuid>{live.operationID});
  EXPECT_FALSE(fs::exists(world.project / "a.md"));
}

TEST_F(FileTransactionRollbackTest, RecoveryWaitsForAnApplyInAnotherProcess) {
  // Twenty folders give the apply many steps, which widens the time in which the parent's recovery
  // can meet it unfinished.
  for (int index = 0; index < 20; ++index) {
    TransactionWorld::writeSkill(world.staging / ("skills/s" + std::to_string(index)), {{"SKILL.md", {"s", 0644}}});
  }
  fs::create_directories(world.project / "skills");
  std::vector<PlannedChange> changes;
  for (int index = 0; index < 20; ++index) changes.push_back(world.change("skills/s" + std::to_string(index)));
  // Built before the fork, so the child applies a plan computed while the project was untouched.
  const auto plan = world.plan(changes);

  int started[2];
  ASSERT_EQ(::pipe(started), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The identifier is drawn once the apply holds the data root: tell the parent, then go on slowly enough for
    // the parent's recovery to run into the live transaction.
    auto ids = [&] {
      char byte = 'y';
      (void)!::write(started[1], &byte, 1);
      ::usleep(100 * 1000);
      return Uuid::random();
    };
    // An exception must not leave the child's branch, or the child would carry on inside the test
    // runner; exit code 1 hands the failure to the parent.
    try {
      world.executor(FileManager(), ids).apply(plan, world.staging);
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(started[0], &byte, 1), 1);
  // Empty whether recovery meets the live operation or gets its turn after the apply has finished,
  // since an applied operation is not pending.
  EXPECT_TRUE(world.executor().recoverPendingOperations().empty());
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(started[0]);
  ::close(started[1]);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // s19 is the last change in the plan, so its presence shows that the apply reached its end.
  EXPECT_TRUE(fs::exists(world.project / "skills/s19/SKILL.md")) << "the apply finished untouched";
  EXPECT_EQ(world.journal(world.operationsWithJournal().at(0)).state, "applied");
}

TEST_F(FileTransactionRollbackTest, ACopyCutShortLeavesNoHiddenEntry) {
  TransactionWorld::writeSkill(world.staging / "skills/big", {{"SKILL.md", {"s", 0644}}, {"b.md", {"b", 0644}}});
  fs::create_directories(world.project / "skills");
  // Hides the fixture's member of the same name, which this test never fills.
  const auto before = world.snapshot();
  const auto plan = world.plan({world.change("skills/big")});

  // Stop the disk at successive operations until the journal exists but the copy has not been made, then lay a
  // half-written copy under the recorded sibling name, as a process killed in the middle of the copy leaves it.
  for (std::uint64_t crashAt = 1;; ++crashAt) {
    // The loop has no end condition of its own; this bound turns an apply that never writes a
    // journal into a failure instead of an endless run.
    ASSERT_LT(crashAt, 10u);
    EXPECT_THROW(world.executor(FileManager(FaultInjector::crashingAt(crashAt))).apply(plan, world.staging),
                 SimulatedCrash);
    // The same world is reused for each attempt, which works because the attempts before this one
    // left no journal behind.
    if (!world.operationsWithJournal().empty()) break;
  }
  const auto journal = world.journal(world.operationsWithJournal().at(0));
  // The rest depends on this state: the sibling's path is recorded before the copy is made, which
  // is how recovery can find a copy that was never finished.
  ASSERT_EQ(journal.steps[0].state, "pending");
  ASSERT_TRUE(journal.steps[0].temporaryPath);
  writeFile(fs::path(*journal.steps[0].temporaryPath) / "SKILL.md", "s");
  // The staged b.md holds "b", so with an empty one this folder doesn't match the new content. For
  // a pending step recovery still removes it, while an applied step with an unknown sibling ends
  // in a conflict.
  writeFile(fs::path(*journal.steps[0].temporaryPath) / "b.md", "");  // cut short

  EXPECT_EQ(world.executor().recoverPendingOperations().size(), 1u);
  EXPECT_TRUE(sameTrees(before, world.snapshot()));
}

}  // namespace
}  // namespace lumarc
