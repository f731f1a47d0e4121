#include <gtest/gtest.h>

#include <memory>

#include "LumarcCoreTests/Transactions/FileTransactionTestSupport.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"

// Crash consistency: for every mutating file operation of an apply, an ordinary failure there and a crash there
// (the disk frozen from that operation on) must both end with every target exactly as it was; except a crash
// after the last step, which committed the transaction: recovery finishes it, and every target is as a
// finished apply leaves it.

namespace lumarc {
namespace {

using namespace lumarc::testing;

// A plan of eight steps: a new skill folder, an updated private rule file, a removed folder, an updated folder,
// a managed link re-pointed, a new managed link, and the project's two state files (one new, one updated).
DeploymentPlan richScenario(TransactionWorld& world) {
  const auto versionA = world.pinnedVersion({{"SKILL.md", {"version a", 0644}}});
  const auto versionB = world.pinnedVersion({{"SKILL.md", {"version b", 0644}}, {"run.sh", {"#!/bin/sh\n", 0755}}});

  writeFile(world.project / "AGENTS.md", "old rules\n", 0600);
  TransactionWorld::writeSkill(world.project / ".agents/skills/old",
                               {{"SKILL.md", {"old", 0644}}, {"scripts/run.sh", {"#!/bin/sh\nold\n", 0755}}});
  TransactionWorld::writeSkill(world.project / ".agents/skills/kept",
                               {{"SKILL.md", {"v1", 0644}}, {"ref.md", {"reference", 0600}}});
  TransactionWorld::link(world.project / ".claude/skills/linked", versionA);
  writeFile(world.stateFolder() / "lumarc.lock.json", "{ \"old\": true }\n");

  TransactionWorld::writeSkill(world.staging / ".agents/skills/alpha",
                               {{"SKILL.md", {"alpha", 0644}},
                                {"docs/a.md", {"docs", 0644}},
                                {"run.sh", {"#!/bin/sh\n", 0755}},
                                {".hidden", {"h", 0600}}});
  TransactionWorld::writeSkill(world.staging / ".agents/skills/kept",
                               {{"SKILL.md", {"v2", 0644}}, {"extra/new.md", {"new", 0644}}});
  TransactionWorld::link(world.staging / ".claude/skills/linked", versionB);
  TransactionWorld::link(world.staging / ".claude/skills/fresh", versionA);
  writeFile(world.staging / "AGENTS.md", "new rules\n");
  writeFile(world.staging / "lumarc.json", "{ \"manifest\": 1 }\n");
  writeFile(world.staging / "lumarc.lock.json", "{ \"new\": true }\n");

  return world.plan({world.change(".agents/skills/alpha"), world.change("AGENTS.md"),
                     world.change(".agents/skills/old", true), world.change(".agents/skills/kept"),
                     world.change(".claude/skills/linked"), world.change(".claude/skills/fresh"),
                     world.change("lumarc.json", false, true), world.change("lumarc.lock.json", false, true)});
}

std::uint64_t operationsOfASuccessfulApply() {
  TransactionWorld world;
  const auto plan = richScenario(world);
  const auto counter = FaultInjector::counting();
  world.executor(FileManager(counter)).apply(plan, world.staging);
  EXPECT_EQ(world.journal(world.operationsWithJournal().at(0)).state, "applied");
  return counter->operationCount();
}

// Every target holds what the plan wrote (nothing for a removal), and no temporary sibling is left.
::testing::AssertionResult holdsWhatThePlanWrote(const TransactionWorld& world, const DeploymentPlan& plan) {
  for (const PlannedChange& change : plan.changes) {
    const auto expected = change.action == "remove" ? std::nullopt : change.afterHash;
    if (world.hashOf(world.targetOf(change.relativePath, change.scope.has_value())) != expected) {
      return ::testing::AssertionFailure() << change.relativePath << " does not hold what the plan wrote";
    }
  }
  for (const fs::path& root : {world.project, world.stateFolder()}) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.path().filename().string().starts_with(".lumarc-")) {
        return ::testing::AssertionFailure() << entry.path() << " is left";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Whether the crash left a committed journal, one that recovery finishes instead of rolling it back.
bool leftCommitted(const TransactionWorld& world, const DeploymentPlan& plan) {
  const auto operations = world.operationsWithJournal();
  return !operations.empty() && world.committedAtRecovery(world.journal(operations.at(0)), plan);
}

TEST(FileTransactionCrashTest, AFailureAtAnyOperationRollsEverythingBack) {
  const std::uint64_t count = operationsOfASuccessfulApply();
  ASSERT_GT(count, 20u);
  std::uint64_t withJournal = 0;
  for (std::uint64_t failAt = 1; failAt <= count; ++failAt) {
    TransactionWorld world;
    const auto plan = richScenario(world);
    const auto before = world.snapshot();
    EXPECT_THROW(world.executor(FileManager(FaultInjector::failingAt(failAt))).apply(plan, world.staging),
                 PlatformError)
        << "operation " << failAt;
    EXPECT_TRUE(sameTrees(before, world.snapshot())) << "operation " << failAt;
    const auto operations = world.operationsWithJournal();
    if (operations.empty()) continue;  // the failure came before the first journal existed
    ++withJournal;
    EXPECT_EQ(world.journal(operations.at(0)).state, "failed-rolled-back") << "operation " << failAt;
  }
  EXPECT_GE(withJournal, count - 3) << "only the operation folder and the first journal write come before it";
}

TEST(FileTransactionCrashTest, ACrashAtAnyOperationIsRecoveredCompletely) {
  const std::uint64_t count = operationsOfASuccessfulApply();
  std::uint64_t committed = 0;
  for (std::uint64_t crashAt = 1; crashAt <= count; ++crashAt) {
    TransactionWorld world;
    const auto plan = richScenario(world);
    const auto before = world.snapshot();
    EXPECT_THROW(world.executor(FileManager(FaultInjector::crashingAt(crashAt))).apply(plan, world.staging),
                 SimulatedCrash)
        << "operation " << crashAt;
    const bool finishes = leftCommitted(world, plan);
    committed += finishes;
    world.executor().recoverPendingOperations();
    if (finishes) {
      EXPECT_TRUE(holdsWhatThePlanWrote(world, plan)) << "operation " << crashAt;
    } else {
      EXPECT_TRUE(sameTrees(before, world.snapshot())) << "operation " << crashAt;
    }
    for (const auto& id : world.operationsWithJournal()) {
      EXPECT_EQ(world.journal(id).state, finishes ? "applied" : "rolled-back") << "operation " << crashAt;
    }
  }
  // The discards of the last batch and the final journal write come after the last step.
  EXPECT_GE(committed, 2u);
}

TEST(FileTransactionCrashTest, ACrashDuringRecoveryIsRecoveredByTheNextRun) {
  const std::uint64_t count = operationsOfASuccessfulApply();
  for (const std::uint64_t crashAt : {count / 3, count / 2, (2 * count) / 3, count}) {
    // How many operations the recovery of this crash takes.
    std::uint64_t recoveryCount = 0;
    {
      TransactionWorld world;
      const auto plan = richScenario(world);
      EXPECT_THROW(world.executor(FileManager(FaultInjector::crashingAt(crashAt))).apply(plan, world.staging),
                   SimulatedCrash);
      const auto counter = FaultInjector::counting();
      world.executor(FileManager(counter)).recoverPendingOperations();
      recoveryCount = counter->operationCount();
    }
    for (std::uint64_t again = 1; again <= recoveryCount; ++again) {
      TransactionWorld world;
      const auto plan = richScenario(world);
      const auto before = world.snapshot();
      EXPECT_THROW(world.executor(FileManager(FaultInjector::crashingAt(crashAt))).apply(plan, world.staging),
                   SimulatedCrash);
      const bool finishes = leftCommitted(world, plan);
      EXPECT_THROW(world.executor(FileManager(FaultInjector::crashingAt(again))).recoverPendingOperations(),
                   SimulatedCrash);
      world.executor().recoverPendingOperations();
      if (finishes) {
        EXPECT_TRUE(holdsWhatThePlanWrote(world, plan)) << "apply crash " << crashAt << ", recovery crash " << again;
      } else {
        EXPECT_TRUE(sameTrees(before, world.snapshot())) << "apply crash " << crashAt << ", recovery crash " << again;
      }
    }
  }
}

}  // namespace
}  // namespace lumarc
