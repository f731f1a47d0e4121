// An operation whose plan the user discarded is rolled back, never finished: a journal that did not decode
// when its plan was discarded, and that is made whole later (restored from a backup), names a plan the user
// gave up, so the next start-up undoes what it wrote instead of carrying it to its end.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Support/DataRootLock.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"

namespace lumarc {
namespace {

using testing::outcomeOf;
using testing::readFile;
using testing::writeFile;
namespace fs = std::filesystem;

class DiscardedPlanRecovery : public testing::ServiceWorld {};

TEST_F(DiscardedPlanRecovery, AJournalMadeWholeAfterItsPlanWasDiscardedIsRolledBack) {
  const ProjectRegistration project = registerProject("app");
  const fs::path agents = fs::path(project.canonicalPath) / "AGENTS.md";
  writeFile(agents, "# My own rules\n");
  const LumarcService facade = this->facade();
  const StoredDeploymentPlan stored = approvedPlan(facade, project.id, {});
  // Every step carried out, the process gone before the journal said "applied": a committed journal.
  const FileTransactionExecutor executor(dataRoot / "operations", dataRoot / "versions");
  const Uuid operation = executor.apply(stored.plan, stored.stagingPath).operationID;
  FileTransactionJournal journal = executor.loadJournal(operation);
  journal.state = FileTransactionJournalState::applying;
  const fs::path journalFile = dataRoot / "operations" / operation.string() / "journal.json";
  const std::string whole = encodeFileTransactionJournal(journal);
  writeFile(journalFile, whole.substr(0, whole.size() / 2));  // damaged: reads, does not decode

  EXPECT_EQ(outcomeOf([&] { facade.discardPlan(stored.id(), stored.plan.digest); }), "ok");
  writeFile(journalFile, whole);  // restored from a backup

  const DataRootLock held(dataRoot);
  const RecoveryOutcome outcome = facade.recover(held);
  EXPECT_EQ(outcome.transactions.recovered, std::vector<Uuid>{operation});
  EXPECT_TRUE(outcome.transactions.finished.empty());
  EXPECT_EQ(readFile(agents), "# My own rules\n");
  EXPECT_EQ(executor.loadJournal(operation).state, FileTransactionJournalState::rolledBack);
}

}  // namespace
}  // namespace lumarc
