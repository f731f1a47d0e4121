#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LumarcCoreTests/TestSupport/ThrownError.hpp"
#include "LumarcCoreTests/Transactions/FileTransactionTestSupport.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"

// An existing target is replaced by exchanging it with its staged copy in one step, in apply and in rollback:
// whoever looks at it at any moment finds the old content or the new one, never nothing. Recovery settles a
// step recorded "staged" by what its siblings prove.

namespace lumarc {
namespace {

using namespace lumarc::testing;

// An updated private rule file and an updated skill folder.
DeploymentPlan twoUpdates(TransactionWorld& world) {
  writeFile(world.project / "AGENTS.md", "old rules\n", 0600);
  TransactionWorld::writeSkill(world.project / ".agents/skills/kept", {{"SKILL.md", {"v1", 0644}}});
  writeFile(world.staging / "AGENTS.md", "new rules\n");
  TransactionWorld::writeSkill(world.staging / ".agents/skills/kept",
                               {{"SKILL.md", {"v2", 0644}}, {"extra.md", {"new", 0644}}});
  return world.plan({world.change("AGENTS.md"), world.change(".agents/skills/kept")});
}

std::uint64_t operationsOf(const std::function<void(const FileManager&)>& run) {
  const auto counter = FaultInjector::counting();
  run(FileManager(counter));
  return counter->operationCount();
}

// What a host reading its file at the moment before each file operation finds: for every target of the plan,
// the content from before or the new content, whole.
std::vector<std::string> missingMoments(TransactionWorld& world, const DeploymentPlan& plan,
                                        const std::function<void(const FileManager&)>& run,
                                        std::uint64_t operation) {
  std::vector<std::string> seen;
  const auto look = [&](std::string_view name, const Path&) {
    for (const PlannedChange& change : plan.changes) {
      const auto hash = world.hashOf(world.targetOf(change.relativePath));
      if (hash != change.beforeHash && hash != change.afterHash) {
        seen.push_back(change.relativePath + " before operation " + std::to_string(operation) + " (" +
                       std::string(name) + ")");
      }
    }
  };
  run(FileManager(FaultInjector::actingAt(operation, look)));
  return seen;
}

TEST(FileTransactionExchange, AReplacedTargetIsNeverMissingDuringApplyOrRollback) {
  const auto applying = [](TransactionWorld& world, const DeploymentPlan& plan) {
    return [&world, &plan](const FileManager& files) { world.executor(files).apply(plan, world.staging); };
  };
  std::uint64_t count = 0;
  {
    TransactionWorld world;
    const auto plan = twoUpdates(world);
    count = operationsOf(applying(world, plan));
  }
  for (std::uint64_t operation = 1; operation <= count; ++operation) {
    TransactionWorld world;
    const auto plan = twoUpdates(world);
    EXPECT_EQ(missingMoments(world, plan, applying(world, plan), operation), std::vector<std::string>{});
  }

  // Rollback: the same targets, from the new content back to the old.
  std::uint64_t rollbackCount = 0;
  {
    TransactionWorld world;
    const auto plan = twoUpdates(world);
    const Uuid id = world.executor().apply(plan, world.staging).operationID;
    rollbackCount = operationsOf([&](const FileManager& files) { world.executor(files).rollback(id); });
  }
  for (std::uint64_t operation = 1; operation <= rollbackCount; ++operation) {
    TransactionWorld world;
    const auto plan = twoUpdates(world);
    const Uuid id = world.executor().apply(plan, world.staging).operationID;
    EXPECT_EQ(missingMoments(world, plan, [&](const FileManager& files) { world.executor(files).rollback(id); },
                             operation),
              std::vector<std::string>{});
    EXPECT_EQ(readFile(world.project / "AGENTS.md"), "old rules\n");
  }
}

// A file system without the exchange (EINVAL) keeps the two moves: apply and rollback both still complete.
TEST(FileTransactionExchange, AFileSystemThatRefusesTheExchangeKeepsTheTwoMoves) {
  TransactionWorld world;
  const auto plan = twoUpdates(world);
  const auto before = world.snapshot();
  const auto refusing = FaultInjector::failingWhere([](std::string_view operation, const Path& path) -> bool {
    if (operation == "exchange") throw PlatformError("exchange", path, EINVAL);
    return false;
  });
  const FileTransactionExecutor executor = world.executor(FileManager(refusing));
  const Uuid id = executor.apply(plan, world.staging).operationID;
  EXPECT_EQ(readFile(world.project / "AGENTS.md"), "new rules\n");
  EXPECT_EQ(world.hashOf(world.project / ".agents/skills/kept"), plan.changes[1].afterHash);
  EXPECT_EQ(world.journal(id).state, "applied");
  executor.rollback(id);
  EXPECT_TRUE(sameTrees(before, world.snapshot()));
}

// An apply cut at every file operation, then the host rewriting its file (or writing a fresh one where none
// is), then recovery: never a conflict, the host's content at the target, and no sibling left. A step that
// never ran loses only its staged copy; one whose moves are proven done is finished.
TEST(FileTransactionExchange, ACutThenAHostRewriteIsSettledByTheSiblingsWithoutAConflict) {
  const auto applyOne = [](TransactionWorld& world) {
    writeFile(world.project / "AGENTS.md", "old rules\n", 0600);
    writeFile(world.staging / "AGENTS.md", "new rules\n");
    return world.plan({world.change("AGENTS.md")});
  };
  std::uint64_t count = 0;
  {
    TransactionWorld world;
    const auto plan = applyOne(world);
    count = operationsOf([&](const FileManager& files) { world.executor(files).apply(plan, world.staging); });
  }
  int finished = 0;
  int rolledBack = 0;
  for (std::uint64_t crashAt = 1; crashAt <= count; ++crashAt) {
    SCOPED_TRACE("cut at operation " + std::to_string(crashAt));
    TransactionWorld world;
    const auto plan = applyOne(world);
    EXPECT_THROW(world.executor(FileManager(FaultInjector::crashingAt(crashAt))).apply(plan, world.staging),
                 SimulatedCrash);
    const fs::path target = world.project / "AGENTS.md";
    const std::string hostText = (fs::exists(target) ? readFile(target) : std::string("fresh\n")) + "host\n";
    writeFile(target, hostText, 0600);

    fs::create_directories(world.dataRoot);
    const DataRootLock lock(world.dataRoot);
    const RecoveryReport report = world.executor().recoverPendingOperationsReport(lock);
    EXPECT_TRUE(report.failures.empty());
    finished += static_cast<int>(report.finished.size());
    rolledBack += static_cast<int>(report.recovered.size());
    EXPECT_TRUE(world.executor().recoverPendingOperationsReport(lock).failures.empty());
    EXPECT_EQ(readFile(target), hostText);
    for (const auto& entry : fs::directory_iterator(world.project)) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".lumarc-")) << entry.path();
    }
  }
  EXPECT_GT(finished, 0);
  EXPECT_GT(rolledBack, 0);
}

// Where the file system refuses the exchange, an updated skill folder's old content lies aside between two
// moves and then becomes the backup by a rename. An apply cut at every file operation, its recovery cut at every
// one of its own, then recovered again: each target holds its content from before or the new one, whole, and
// nothing is left beside it.
TEST(FileTransactionExchange, TwoMovesCutInApplyAndAgainInRecoveryLeaveEveryTargetWhole) {
  const auto cutting = [](std::uint64_t at) {
    auto count = std::make_shared<std::atomic<std::uint64_t>>(0);
    return FaultInjector::failingWhere([count, at](std::string_view operation, const Path& path) -> bool {
      if (operation == "exchange") throw PlatformError("exchange", path, EINVAL);
      if (++*count == at) throw SimulatedCrash{};
      return false;
    });
  };
  const auto cutRun = [](const std::function<void()>& run) {
    try {
      run();
    } catch (const SimulatedCrash&) {
      return true;
    }
    return false;
  };
  for (std::uint64_t applyCut = 1;; ++applyCut) {
    bool applyWasCut = false;
    for (std::uint64_t recoveryCut = 1;; ++recoveryCut) {
      SCOPED_TRACE("apply cut at " + std::to_string(applyCut) + ", recovery cut at " + std::to_string(recoveryCut));
      TransactionWorld world;
      const auto plan = twoUpdates(world);
      applyWasCut = cutRun([&] { world.executor(FileManager(cutting(applyCut))).apply(plan, world.staging); });
      if (!applyWasCut) break;
      fs::create_directories(world.dataRoot);
      const DataRootLock lock(world.dataRoot);
      const bool recoveryWasCut = cutRun(
          [&] { world.executor(FileManager(cutting(recoveryCut))).recoverPendingOperationsReport(lock); });
      const FileManager refusing(cutting(0));
      EXPECT_TRUE(world.executor(refusing).recoverPendingOperationsReport(lock).failures.empty());
      for (const PlannedChange& change : plan.changes) {
        const auto hash = world.hashOf(world.targetOf(change.relativePath));
        EXPECT_TRUE(hash == change.beforeHash || hash == change.afterHash) << change.relativePath;
      }
      for (const auto& entry : fs::directory_iterator(world.project / ".agents/skills")) {
        EXPECT_EQ(entry.path().filename(), "kept") << entry.path();
      }
      if (!recoveryWasCut) break;
    }
    if (!applyWasCut) break;
  }
}

// Someone writes a folder at the target between the two moves: theirs stays at the target, and the old folder,
// which was to become the backup by a rename, is kept in the operation's backup rather than deleted.
TEST(FileTransactionExchange, AFolderWrittenBetweenTheTwoMovesLeavesTheOldOneInTheBackup) {
  TransactionWorld world;
  const auto plan = twoUpdates(world);
  const fs::path target = world.project / ".agents/skills/kept";
  bool written = false;
  const auto refusing = FaultInjector::failingWhere([&](std::string_view operation, const Path& path) -> bool {
    if (operation == "exchange") throw PlatformError("exchange", path, EINVAL);
    if (operation == "moveNoReplace" && !written && path.filename().string().ends_with("-staged-kept") &&
        !fs::exists(target)) {
      written = true;
      TransactionWorld::writeSkill(target, {{"SKILL.md", {"theirs", 0644}}});
    }
    return false;
  });
  EXPECT_ANY_THROW(world.executor(FileManager(refusing)).apply(plan, world.staging));
  ASSERT_TRUE(written);
  EXPECT_EQ(readFile(target / "SKILL.md"), "theirs");
  std::vector<fs::path> oldCopies;
  for (const auto& entry : fs::recursive_directory_iterator(world.operations)) {
    if (entry.path().filename() == "SKILL.md" && readFile(entry.path()) == "v1") oldCopies.push_back(entry.path());
  }
  EXPECT_EQ(oldCopies.size(), 1U);
}

// A journal as the previous build left it: its moves in two steps, the old content at the "previous" name.
class PreviousBuildJournal : public ::testing::Test {
 protected:
  // The journal of a one-step update recorded "staged", with the files as the moves left them.
  Uuid journalOfAnUpdate(bool movedIn) {
    writeFile(world.project / "AGENTS.md", "old rules\n", 0600);
    writeFile(world.staging / "AGENTS.md", "new rules\n");
    const PlannedChange change = world.change("AGENTS.md");
    FileTransactionJournal journal;
    journal.operationID = Uuid::random();
    journal.projectPath = world.project.string();
    journal.planID = Uuid::random();
    journal.planDigest = std::string(64, 'd');
    journal.createdAt = *parseIsoDate("2026-01-01T00:00:00Z");
    journal.state = "applying";
    const fs::path staged = world.project / ".lumarc-0a0a0a0a-staged-AGENTS.md";
    const fs::path previous = world.project / ".lumarc-0b0b0b0b-previous-AGENTS.md";
    journal.steps = {FileTransactionStep("AGENTS.md", "update", change.beforeHash, change.afterHash, "staged",
                                         staged.string(), previous.string())};
    const fs::path folder = world.operations / journal.operationID.string();
    writeFile(folder / "journal.json", encodeFileTransactionJournal(journal));
    writeFile(folder / "backup/AGENTS.md", "old rules\n", 0600);
    fs::rename(world.project / "AGENTS.md", previous);
    writeFile(staged, "new rules\n");
    if (movedIn) fs::rename(staged, world.project / "AGENTS.md");
    return journal.operationID;
  }

  TransactionWorld world;
};

TEST_F(PreviousBuildJournal, BothMovesDoneIsFinishedAndOneMoveDoneIsRolledBack) {
  const Uuid done = journalOfAnUpdate(true);
  world.executor().recoverPendingOperations();
  EXPECT_EQ(world.journal(done).state, "applied");
  EXPECT_EQ(readFile(world.project / "AGENTS.md"), "new rules\n");
  EXPECT_FALSE(fs::exists(world.project / ".lumarc-0b0b0b0b-previous-AGENTS.md"));

  fs::remove_all(world.project);
  fs::remove_all(world.dataRoot);
  fs::create_directories(world.project);
  const Uuid halfway = journalOfAnUpdate(false);
  world.executor().recoverPendingOperations();
  EXPECT_EQ(world.journal(halfway).state, "rolled-back");
  EXPECT_EQ(readFile(world.project / "AGENTS.md"), "old rules\n");
  EXPECT_FALSE(fs::exists(world.project / ".lumarc-0a0a0a0a-staged-AGENTS.md"));
  EXPECT_FALSE(fs::exists(world.project / ".lumarc-0b0b0b0b-previous-AGENTS.md"));
}

}  // namespace
}  // namespace lumarc
