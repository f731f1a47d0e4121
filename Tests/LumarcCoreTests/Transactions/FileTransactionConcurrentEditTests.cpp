#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "LumarcCore/Support/UniqueFd.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCoreTests/TestSupport/ThrownError.hpp"
#include "LumarcCoreTests/Transactions/FileTransactionTestSupport.hpp"

// Another program writes a target while a transaction runs: the user saves AGENTS.md, a host rewrites its
// configuration. Whatever operation the edit lands before, it is never lost: it ends at the target, and the
// transaction either finishes around it or steps back from that target and rolls the rest back.

namespace lumarc {
namespace {

using namespace lumarc::testing;

const std::string kEdit = "saved by the user while the plan ran\n";

// Four steps around one edited target: a new file, the updated AGENTS.md, an updated skill folder and a
// removed file.
DeploymentPlan scenario(TransactionWorld& world) {
  writeFile(world.project / "AGENTS.md", "old rules\n", 0600);
  TransactionWorld::writeSkill(world.project / ".agents/skills/kept", {{"SKILL.md", {"v1", 0644}}});
  writeFile(world.project / "notes/old.md", "old notes\n");
  writeFile(world.staging / "CLAUDE.md", "claude rules\n");
  writeFile(world.staging / "AGENTS.md", "new rules\n");
  TransactionWorld::writeSkill(world.staging / ".agents/skills/kept", {{"SKILL.md", {"v2", 0644}}});
  return world.plan({world.change("CLAUDE.md"), world.change("AGENTS.md"),
                     world.change(".agents/skills/kept"), world.change("notes/old.md", true)});
}

// Saves AGENTS.md by its path, as an editor does.
void editByPath(const TransactionWorld& world) {
  std::ofstream out(world.project / "AGENTS.md", std::ios::binary | std::ios::trunc);
  out << kEdit;
}

std::uint64_t operationsOf(const std::function<void(const FileManager&)>& run) {
  const auto counter = FaultInjector::counting();
  run(FileManager(counter));
  return counter->operationCount();
}

using ProjectTree = std::map<std::string, TreeSnapshot::Entry>;

// Everything in the project but AGENTS.md, byte-, mode- and link-exact.
ProjectTree allButTheRules(const TransactionWorld& world) {
  auto entries = TreeSnapshot::of(world.project).entries();
  entries.erase("AGENTS.md");
  return entries;
}

// The project without AGENTS.md as it is before the scenario's apply and after it.
std::pair<ProjectTree, ProjectTree> referenceTrees() {
  TransactionWorld world;
  const auto plan = scenario(world);
  auto before = allButTheRules(world);
  world.executor().apply(plan, world.staging);
  return {std::move(before), allButTheRules(world)};
}

// Every target other than AGENTS.md holds either its content from before or the planned one, all alike.
void expectOthersAllBeforeOrAllAfter(const TransactionWorld& world,
                                     const std::pair<ProjectTree, ProjectTree>& reference,
                                     const std::string& moment) {
  const auto others = allButTheRules(world);
  EXPECT_TRUE(others == reference.first || others == reference.second) << moment;
}

TEST(FileTransactionConcurrentEdit, AnEditDuringApplySurvivesAtEveryOperation) {
  const std::uint64_t count = operationsOf([](const FileManager& fileManager) {
    TransactionWorld world;
    const auto plan = scenario(world);
    world.executor(fileManager).apply(plan, world.staging);
  });
  ASSERT_GT(count, 20u);
  const auto reference = referenceTrees();
  for (std::uint64_t editAt = 1; editAt <= count; ++editAt) {
    TransactionWorld world;
    const auto plan = scenario(world);
    const std::string moment = "edit before operation " + std::to_string(editAt);
    const auto faults =
        FaultInjector::actingAt(editAt, [&](std::string_view, const Path&) { editByPath(world); });
    try {
      world.executor(FileManager(faults)).apply(plan, world.staging);
    } catch (const FileTransactionError& error) {
      EXPECT_EQ(error.code(), "PLAN_STALE") << moment;
      EXPECT_EQ(error.payload(), "AGENTS.md") << moment;
    }
    EXPECT_EQ(readFile(world.project / "AGENTS.md"), kEdit) << moment;
    // The rest exactly as before or as planned, no sibling left behind, and never a transaction left for
    // recovery to stumble on.
    expectOthersAllBeforeOrAllAfter(world, reference, moment);
    const auto journal = world.journal(world.operationsWithJournal().at(0));
    EXPECT_TRUE(journal.state == FileTransactionJournalState::applied ||
                journal.state == FileTransactionJournalState::failedRolledBack)
        << moment << ": " << journal.state;
  }
}

TEST(FileTransactionConcurrentEdit, AnEditDuringRollbackSurvivesAtEveryOperation) {
  const std::uint64_t count = operationsOf([](const FileManager& fileManager) {
    TransactionWorld world;
    const auto plan = scenario(world);
    const auto result = world.executor().apply(plan, world.staging);
    world.executor(fileManager).rollback(result.operationID);
  });
  ASSERT_GT(count, 10u);
  for (std::uint64_t editAt = 1; editAt <= count; ++editAt) {
    TransactionWorld world;
    const auto plan = scenario(world);
    const auto result = world.executor().apply(plan, world.staging);
    const std::string moment = "edit before operation " + std::to_string(editAt);
    const auto faults =
        FaultInjector::actingAt(editAt, [&](std::string_view, const Path&) { editByPath(world); });
    try {
      world.executor(FileManager(faults)).rollback(result.operationID);
    } catch (const FileTransactionError& error) {
      EXPECT_EQ(error.code(), "ROLLBACK_CONFLICT") << moment;
      EXPECT_EQ(error.payload(), "AGENTS.md") << moment;
    }
    EXPECT_EQ(readFile(world.project / "AGENTS.md"), kEdit) << moment;
  }
}

// A program that holds AGENTS.md open writes through its descriptor, reaching the file wherever it was moved.
class OpenFileWriter {
 public:
  explicit OpenFileWriter(const fs::path& path) : fd_(::open(path.c_str(), O_WRONLY | O_CLOEXEC)) {}
  void write() const {
    ASSERT_EQ(::ftruncate(fd_.get(), 0), 0);
    ASSERT_EQ(::pwrite(fd_.get(), kEdit.data(), kEdit.size(), 0), static_cast<ssize_t>(kEdit.size()));
  }

 private:
  UniqueFd fd_;
};

// The number of the first mutation of `run` (on a fresh world each time) that `matches`, or 0.
std::uint64_t firstOperationWhere(const std::function<bool(std::string_view, const Path&)>& matches,
                                  const std::function<void(const FileManager&)>& run) {
  const std::uint64_t count = operationsOf(run);
  for (std::uint64_t at = 1; at <= count; ++at) {
    bool matched = false;
    run(FileManager(FaultInjector::actingAt(
        at, [&](std::string_view operation, const Path& path) { matched = matches(operation, path); })));
    if (matched) return at;
  }
  return 0;
}

// The move, or the exchange with the target, of a recorded sibling whose name ends so (not of the scratch copy
// that becomes one).
auto moveOfSibling(const std::string& suffix) {
  return [suffix](std::string_view operation, const Path& from) {
    const std::string name = from.filename().string();
    return (operation == "moveNoReplace" || operation == "exchange") && name.starts_with(".lumarc-") &&
           !name.starts_with(".lumarc-scratch-") && name.ends_with(suffix);
  };
}

TEST(FileTransactionConcurrentEdit, ContentWrittenWhileMovedAsideDuringApplyReturnsToTheTarget) {
  // The moment the new AGENTS.md is about to take the old one's place.
  const std::uint64_t moveIn =
      firstOperationWhere(moveOfSibling("-staged-AGENTS.md"), [](const FileManager& fm) {
        TransactionWorld world;
        world.executor(fm).apply(scenario(world), world.staging);
      });
  ASSERT_NE(moveIn, 0u);

  TransactionWorld world;
  const auto plan = scenario(world);
  const OpenFileWriter writer(world.project / "AGENTS.md");
  const auto faults = FaultInjector::actingAt(moveIn, [&](std::string_view, const Path&) { writer.write(); });
  const auto error =
      thrownBy<FileTransactionError>([&] { world.executor(FileManager(faults)).apply(plan, world.staging); });
  EXPECT_EQ(error.code(), "PLAN_STALE");
  EXPECT_EQ(readFile(world.project / "AGENTS.md"), kEdit);
  EXPECT_EQ(fs::status(world.project / "AGENTS.md").permissions(), fs::perms(0600));
  EXPECT_TRUE(allButTheRules(world) == referenceTrees().first) << "everything else is rolled back";
  EXPECT_EQ(world.journal(world.operationsWithJournal().at(0)).state, "failed-rolled-back");
}

TEST(FileTransactionConcurrentEdit, ContentWrittenWhileMovedAsideDuringRollbackReturnsToTheTarget) {
  // The moment the restored AGENTS.md is about to take the applied one's place.
  const auto rolledBack = [](const FileManager& fm) {
    TransactionWorld world;
    const auto result = world.executor().apply(scenario(world), world.staging);
    world.executor(fm).rollback(result.operationID);
  };
  const std::uint64_t moveIn = firstOperationWhere(moveOfSibling("-restore-AGENTS.md"), rolledBack);
  ASSERT_NE(moveIn, 0u);

  TransactionWorld world;
  const auto result = world.executor().apply(scenario(world), world.staging);
  const OpenFileWriter writer(world.project / "AGENTS.md");
  const auto faults = FaultInjector::actingAt(moveIn, [&](std::string_view, const Path&) { writer.write(); });
  const auto error = thrownBy<FileTransactionError>(
      [&] { world.executor(FileManager(faults)).rollback(result.operationID); });
  EXPECT_EQ(error.code(), "ROLLBACK_CONFLICT");
  EXPECT_EQ(error.payload(), "AGENTS.md");
  EXPECT_EQ(readFile(world.project / "AGENTS.md"), kEdit);
  // Nothing anyone wrote was deleted: the content from before waits in the recorded "restore" sibling.
  const auto journal = world.journal(result.operationID);
  const auto& step = journal.steps.at(1);
  ASSERT_TRUE(step.restorePath);
  EXPECT_EQ(readFile(*step.restorePath), "old rules\n");
}

}  // namespace
}  // namespace lumarc
