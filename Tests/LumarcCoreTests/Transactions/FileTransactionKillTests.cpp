#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "LumarcCoreTests/Transactions/FileTransactionTestSupport.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"

// A real process killed with SIGKILL while it applies a large plan: whatever moment the kill lands on, recovery
// in another process gives back the project exactly as it was (or, when the apply had already got past its
// last step, finishes the committed transaction or leaves the finished one alone).

namespace lumarc {
namespace {

using namespace lumarc::testing;

const Uuid kOperation = *Uuid::parse("0B1D3E5F-7A9C-4E2B-8D4F-6A8C0E2B4D6F");
constexpr int kSkills = 120;

DeploymentPlan largeScenario(TransactionWorld& world) {
  writeFile(world.project / "AGENTS.md", "old rules\n", 0600);
  writeFile(world.staging / "AGENTS.md", "new rules\n");
  TransactionWorld::writeSkill(world.project / "skills/replaced", {{"SKILL.md", {"old", 0644}}, {"a.md", {"a", 0644}}});
  TransactionWorld::writeSkill(world.staging / "skills/replaced", {{"SKILL.md", {"new", 0644}}});
  TransactionWorld::writeSkill(world.project / "skills/removed", {{"SKILL.md", {"gone", 0755}}});
  SkillFiles files;
  for (int file = 0; file < 20; ++file) {
    files["docs/part" + std::to_string(file) + ".md"] = {std::string(2048, static_cast<char>('a' + file)), 0644};
  }
  std::vector<PlannedChange> changes{world.change("AGENTS.md"), world.change("skills/replaced"),
                                     world.change("skills/removed", true)};
  for (int skill = 0; skill < kSkills; ++skill) {
    const std::string path = "skills/new" + std::to_string(skill);
    files["SKILL.md"] = {"skill " + std::to_string(skill), 0644};
    TransactionWorld::writeSkill(world.staging / path, files);
    changes.push_back(world.change(path));
  }
  return world.plan(changes);
}

// The journal's state and how many of its steps are applied, or nothing while it cannot be read.
std::optional<std::pair<std::string, int>> progress(const TransactionWorld& world) {
  try {
    const auto journal = world.journal(kOperation);
    int applied = 0;
    for (const auto& step : journal.steps) applied += step.state == "applied";
    return std::make_pair(journal.state, applied);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

struct KillOutcome {
  bool interrupted = false;  // the transaction was cut short before its last step when the child died
};

// Forks a child that applies the plan; `waitForMoment` decides when to kill it (and returns true when it found
// the child already gone and reaped it).
template <class Wait>
KillOutcome killDuringApply(TransactionWorld& world, const DeploymentPlan& plan, Wait&& waitForMoment) {
  const pid_t child = ::fork();
  if (child == 0) {
    try {
      world.executor(FileManager(), [] { return kOperation; }).apply(plan, world.staging);
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  EXPECT_GT(child, 0);
  const bool exited = waitForMoment(child);
  int status = 0;
  if (!exited) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  const auto seen = progress(world);
  // Committed: every step recorded "applied", or its moves proven done by what lies at the targets.
  bool committed = false;
  if (seen) {
    try {
      committed = world.committedAtRecovery(world.journal(kOperation), plan);
    } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch) a journal being rewritten: not committed
    }
  }
  return KillOutcome{!seen || (FileTransactionJournalState::isUnfinished(seen->first) && !committed)};
}

void expectRecovered(TransactionWorld& world, const std::pair<TreeSnapshot, TreeSnapshot>& before,
                     const std::pair<TreeSnapshot, TreeSnapshot>& applied, const KillOutcome& outcome,
                     const std::string& moment) {
  world.executor().recoverPendingOperations();
  const auto after = world.snapshot();
  if (outcome.interrupted) {
    EXPECT_TRUE(sameTrees(before, after)) << moment;
  } else {
    EXPECT_TRUE(sameTrees(applied, after)) << moment << ": a finished apply stays applied";
  }
  if (const auto seen = progress(world)) {
    EXPECT_FALSE(FileTransactionJournalState::isUnfinished(seen->first)) << moment;
  }
}

class FileTransactionKillTest : public ::testing::Test {
 protected:
  // The project as a finished apply leaves it.
  void SetUp() override {
    TransactionWorld world;
    const auto plan = largeScenario(world);
    world.executor().apply(plan, world.staging);
    applied = world.snapshot();
  }

  std::pair<TreeSnapshot, TreeSnapshot> applied;
};

TEST_F(FileTransactionKillTest, KilledAfterAFixedDelay) {
  int interrupted = 0;
  for (const int milliseconds : {5, 20, 60}) {
    TransactionWorld world;
    const auto plan = largeScenario(world);
    const auto before = world.snapshot();
    const auto outcome = killDuringApply(world, plan, [&](pid_t) {
      std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
      return false;
    });
    interrupted += outcome.interrupted;
    expectRecovered(world, before, applied, outcome, "after " + std::to_string(milliseconds) + " ms");
  }
  EXPECT_GT(interrupted, 0) << "no kill landed inside the transaction";
}

TEST_F(FileTransactionKillTest, KilledAtRandomPointsOfTheJournal) {
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  const int steps = kSkills + 3;
  for (int run = 0; run < 5; ++run) {
    TransactionWorld world;
    const auto plan = largeScenario(world);
    const auto before = world.snapshot();
    const int waitFor = std::uniform_int_distribution<int>(0, steps - 10)(random);
    const int extraMicroseconds = std::uniform_int_distribution<int>(0, 3000)(random);
    const auto outcome = killDuringApply(world, plan, [&](pid_t child) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (std::chrono::steady_clock::now() < deadline) {
        const auto seen = progress(world);
        if (seen && (seen->second >= waitFor || !FileTransactionJournalState::isUnfinished(seen->first))) break;
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      std::this_thread::sleep_for(std::chrono::microseconds(extraMicroseconds));
      return false;
    });
    expectRecovered(world, before, applied, outcome,
                    "after " + std::to_string(waitFor) + " applied steps and " + std::to_string(extraMicroseconds) +
                        " µs");
  }
}

}  // namespace
}  // namespace lumarc
