#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCore/Support/TransactionFolderLock.hpp"

// Rollback of a finished operation on request, and start-up recovery of every unfinished one (finished when
// it was committed, rolled back otherwise).

namespace lumarc {

std::vector<std::string> FileTransactionExecutor::rollback(const Uuid& operationID) const {
  const DataRootLock lock(dataRoot());
  return rollbackFromDisk(operationID);
}

std::vector<std::string> FileTransactionExecutor::rollback(const Uuid& operationID,
                                                           const DataRootLock& held) const {
  held.requireGuarding(dataRoot());
  return rollbackFromDisk(operationID);
}

std::vector<Uuid> FileTransactionExecutor::recoverPendingOperations() const {
  const DataRootLock lock(dataRoot());
  return recoverPendingOperations(lock);
}

std::vector<Uuid> FileTransactionExecutor::recoverPendingOperations(const DataRootLock& held) const {
  RecoveryReport report = recoverPendingOperationsReport(held);
  if (!report.failures.empty()) std::rethrow_exception(report.failures.front().error);
  return report.recovered;
}

RecoveryReport FileTransactionExecutor::recoverPendingOperationsReport(const DataRootLock& held,
                                                                       const FinishCommitted& finishCommitted) const {
  held.requireGuarding(dataRoot());
  RecoveryReport report;
  if (fileManager_.lstatInfo(operationsRoot_).type == FileType::missing) return report;

  for (const std::string& name : fileManager_.listNames(operationsRoot_)) {
    if (name.starts_with(".")) continue;
    const auto operationID = Uuid::parse(name);
    if (!operationID) continue;
    try {
      if (!loadJournal(*operationID).state.isUnfinished()) continue;
    } catch (const FileTransactionError&) {
      continue;  // no journal (a plugin operation) or one that does not decode: not a file transaction to recover
    } catch (const PlatformError&) {
      // A journal that cannot be read may belong to a half-applied transaction: report it, go on with the rest.
      report.failures.push_back({*operationID, std::current_exception()});
      continue;
    }

    try {
      const auto folderLock = TransactionFolderLock::tryAcquire(operationFolder(*operationID));
      if (!folderLock) {
        report.inProgress.push_back(*operationID);
        continue;
      }
      const FileTransactionJournal journal = loadJournal(*operationID);
      if (!journal.state.isUnfinished()) continue;  // its holder finished meanwhile
      if (journal.isCommitted()) {
        finishCommittedLocked(journal, finishCommitted);
        report.finished.push_back(*operationID);
      } else {
        rollbackLocked(journal);
        report.recovered.push_back(*operationID);
      }
    } catch (const std::exception&) {
      // One journal that cannot be finished or rolled back must not hide the others. (A SimulatedCrash is no
      // std::exception: a dying process examines nothing more.)
      report.failures.push_back({*operationID, std::current_exception()});
    }
  }
  return report;
}

}  // namespace lumarc
