#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumarcCoreTests/TestSupport/ThrownError.hpp"
#include "LumarcCoreTests/Transactions/FileTransactionTestSupport.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"

// Steps carried out in batches: a batch records all its steps "staged" before the first move and "applied"
// after the last, so a cut anywhere in between leaves steps recorded "staged" whose moves already happened.

namespace lumarc {
namespace {

using namespace lumarc::testing;

// Five independent targets, one batch: an updated private file, an updated folder, a new folder, a new file
// and a removed file.
DeploymentPlan oneBatch(TransactionWorld& world) {
  writeFile(world.project / "AGENTS.md", "old rules\n", 0600);
  TransactionWorld::writeSkill(world.project / ".agents/skills/kept",
                               {{"SKILL.md", {"v1", 0644}}, {"run.sh", {"#!/bin/sh\n", 0755}}});
  writeFile(world.project / "notes/old.md", "old notes\n");
  writeFile(world.staging / "AGENTS.md", "new rules\n");
  TransactionWorld::writeSkill(world.staging / ".agents/skills/kept", {{"SKILL.md", {"v2", 0644}}});
  TransactionWorld::writeSkill(world.staging / ".agents/skills/fresh",
                               {{"SKILL.md", {"fresh", 0644}}, {"docs/a.md", {"a", 0644}}});
  writeFile(world.staging / "CLAUDE.md", "claude rules\n");
  return world.plan({world.change("AGENTS.md"), world.change(".agents/skills/kept"),
                     world.change(".agents/skills/fresh"), world.change("CLAUDE.md"),
                     world.change("notes/old.md", true)});
}

// A step the journal records "staged" although its old content already lies aside or its new content is in.
bool movedWhileRecordedStaged(const TransactionWorld& world, const FileTransactionStep& step) {
  if (step.state != FileTransactionStepState::staged) return false;
  const bool displaced = step.displacedPath && fs::exists(fs::symlink_status(*step.displacedPath));
  const auto target = world.hashOf(world.project / step.relativePath);
  return displaced || (step.afterHash && target == step.afterHash);
}

std::uint64_t operationsOfOneBatch() {
  TransactionWorld world;
  const auto plan = oneBatch(world);
  const auto counter = FaultInjector::counting();
  world.executor(FileManager(counter)).apply(plan, world.staging);
  return counter->operationCount();
}

// A cut after the batch's "applied" record committed the transaction, and so did one after its last move
// (the siblings prove every move done): recovery finishes it.
TEST(FileTransactionBatchTest, ABatchCutAtEveryOperationIsRecoveredCompletely) {
  const std::uint64_t count = operationsOfOneBatch();
  std::pair<TreeSnapshot, TreeSnapshot> applied;
  {
    TransactionWorld world;
    world.executor().apply(oneBatch(world), world.staging);
    applied = world.snapshot();
  }
  int cutsWithMovesRecordedStaged = 0;
  for (std::uint64_t crashAt = 1; crashAt <= count; ++crashAt) {
    TransactionWorld world;
    const auto plan = oneBatch(world);
    const auto before = world.snapshot();
    EXPECT_THROW(world.executor(FileManager(FaultInjector::crashingAt(crashAt))).apply(plan, world.staging),
                 SimulatedCrash)
        << "operation " << crashAt;
    bool committed = false;
    for (const auto& id : world.operationsWithJournal()) {
      bool moved = false;
      for (const auto& step : world.journal(id).steps) moved = moved || movedWhileRecordedStaged(world, step);
      cutsWithMovesRecordedStaged += moved;
      committed = committed || world.committedAtRecovery(world.journal(id), plan);
    }

    world.executor().recoverPendingOperations();
    EXPECT_TRUE(sameTrees(committed ? applied : before, world.snapshot())) << "operation " << crashAt;
    for (const auto& id : world.operationsWithJournal()) {
      EXPECT_FALSE(world.journal(id).state.isUnfinished()) << "operation " << crashAt;
    }
  }
  // Cuts between the batch's first move and its "applied" record: the case recovery must tell by the hashes.
  EXPECT_GE(cutsWithMovesRecordedStaged, 8);
}

// The names of an apply's mutating operations, in order, with the file each one touched.
std::vector<std::pair<std::string, std::string>> operationsOfApplying(int files) {
  const auto setUp = [files](TransactionWorld& world) {
    std::vector<PlannedChange> changes;
    for (int file = 0; file < files; ++file) {
      const std::string name = "rules-" + std::to_string(file) + ".md";
      writeFile(world.project / name, "old " + name);
      writeFile(world.staging / name, "new " + name);
      changes.push_back(world.change(name));
    }
    return world.plan(changes);
  };
  std::uint64_t count = 0;
  {
    TransactionWorld world;
    const auto plan = setUp(world);
    const auto counter = FaultInjector::counting();
    world.executor(FileManager(counter)).apply(plan, world.staging);
    count = counter->operationCount();
  }
  std::vector<std::pair<std::string, std::string>> operations;
  for (std::uint64_t at = 1; at <= count; ++at) {
    TransactionWorld world;
    const auto plan = setUp(world);
    world.executor(FileManager(FaultInjector::actingAt(at, [&](std::string_view operation, const Path& path) {
           operations.emplace_back(std::string(operation), path.filename().string());
         })))
        .apply(plan, world.staging);
  }
  return operations;
}

TEST(FileTransactionBatchTest, TheJournalIsWrittenAsOftenWhateverTheNumberOfSteps) {
  for (const int files : {2, 16}) {
    int journalWrites = 0;
    int folderSyncs = 0;
    int fileSystemSyncs = 0;
    for (const auto& [operation, name] : operationsOfApplying(files)) {
      journalWrites += operation == "writeAtomically" && name == "journal.json";
      folderSyncs += operation == "syncDirectory";
      fileSystemSyncs += operation == "syncFileSystem";
    }
    // "applying", the batch "staged", the batch "applied", "applied".
    EXPECT_EQ(journalWrites, 4) << files << " files";
    // The files' folder and the hidden holding folder beside it, where their staged copies lie.
    EXPECT_EQ(folderSyncs, 2) << files << " files: the moves share two folders";
    EXPECT_EQ(fileSystemSyncs, 1) << files << " files: one file system";
  }
}

// A journal without what differs between two runs by design: identifiers, times and sibling names.
std::vector<std::string> stepsOf(const FileTransactionJournal& journal) {
  std::vector<std::string> steps;
  for (const auto& step : journal.steps) {
    steps.push_back(step.relativePath + " " + std::string(step.action.text()) + " " + step.beforeHash.value_or("-") +
                    " " + step.afterHash.value_or("-") + " " + std::string(step.state.text()));
  }
  return steps;
}

TEST(FileTransactionBatchTest, OneAndEightThreadsJournalAndFailAlike) {
  std::vector<std::vector<std::string>> journals;
  std::vector<std::string> errors;
  for (const std::size_t threads : {1u, 8u}) {
    TransactionWorld world;
    const auto plan = oneBatch(world);
    const auto executor = FileTransactionExecutor(world.operations, world.versions, FileManager(), {}, {},
                                                  WorkerPool(threads));
    journals.push_back(stepsOf(world.journal(executor.apply(plan, world.staging).operationID)));

    // Two staged copies spoiled after validation: the first in step order is the one reported.
    TransactionWorld spoiled;
    const auto again = oneBatch(spoiled);
    const auto spoil = [&] {
      writeFile(spoiled.staging / "CLAUDE.md", "altered");
      writeFile(spoiled.staging / ".agents/skills/kept/SKILL.md", "altered");
      return Uuid::random();
    };
    const auto failing = FileTransactionExecutor(spoiled.operations, spoiled.versions, FileManager(), {}, spoil,
                                                 WorkerPool(threads));
    try {
      failing.apply(again, spoiled.staging);
      errors.emplace_back("ok");
    } catch (const FileTransactionError& error) {
      errors.push_back(error.code() + " " + error.payload().substr(spoiled.staging.string().size()));
    }
  }
  EXPECT_EQ(journals[0], journals[1]);
  EXPECT_EQ(errors[0], "STAGING_INVALID /.agents/skills/kept");
  EXPECT_EQ(errors[1], errors[0]);
}

// The next step's target is looked at while what came into the step before is checked. Both going wrong at
// once (the first step's new content written over as it moves in, a link put at the second target), the
// first step's failure is the one reported, as when the look came after the check; the link is not followed.
TEST(FileTransactionBatchTest, WhatCameInIsJudgedBeforeTheLookAtTheNextTarget) {
  TransactionWorld world;
  writeFile(world.project / "a.md", "old a\n");
  writeFile(world.project / "b.md", "old b\n");
  writeFile(world.staging / "a.md", "new a\n");
  writeFile(world.staging / "b.md", "new b\n");
  writeFile(world.temporary / "elsewhere.md", "someone's\n");
  const DeploymentPlan plan = world.plan({world.change("a.md"), world.change("b.md")});
  const auto faults = FaultInjector::failingWhere([&](std::string_view operation, const Path& path) {
    if (operation == "exchange" && path.filename().string().ends_with("-staged-a.md")) {
      writeFile(path, "written over as it moved in\n");
      fs::remove(world.project / "b.md");
      fs::create_symlink(world.temporary / "elsewhere.md", world.project / "b.md");
    }
    return false;
  });
  const auto error =
      thrownBy<FileTransactionError>([&] { world.executor(FileManager(faults)).apply(plan, world.staging); });
  EXPECT_EQ(error.code(), "PLAN_STALE");
  EXPECT_EQ(error.payload(), "a.md");
  EXPECT_EQ(fs::read_symlink(world.project / "b.md"), world.temporary / "elsewhere.md");
  EXPECT_EQ(readFile(world.temporary / "elsewhere.md"), "someone's\n");
  EXPECT_EQ(readFile(world.project / "a.md"), "written over as it moved in\n");
}

}  // namespace
}  // namespace lumarc
