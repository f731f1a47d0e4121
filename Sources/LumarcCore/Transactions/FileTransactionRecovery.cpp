#include "LumarcCore/Transactions/FileTransaction.hpp"

#include <algorithm>
#include <optional>

#include "LumarcCore/Support/OrdinaryErrors.hpp"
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

FileTransactionJournal FileTransactionExecutor::settledJournal(FileTransactionJournal journal) const {
  for (FileTransactionStep& step : journal.steps) {
    if (step.state != FileTransactionStepState::staged && step.state != FileTransactionStepState::oldMoved) continue;
    const std::optional<Path> target = safeTarget(step, journal.projectPath);
    if (!target) continue;
    try {
      step.state = settledBySiblings(step, *target, backupURL(journal.operationID, step.relativePath));
    } catch (const FileTransactionError&) {
      continue;  // a sibling that is not what it should be: the rollback reports it
    }
    // Unproven either way: as recorded, for the rollback to judge.
    if (step.state == FileTransactionStepState::restoring) step.state = FileTransactionStepState::staged;
  }
  return journal;
}

std::vector<std::string> FileTransactionExecutor::operationFolderNames() const {
  try {
    if (fileManager_.lstatInfo(operationsRoot_).type == FileType::missing) return {};
    return fileManager_.listNames(operationsRoot_);
  } catch (const PlatformError&) {
    throw FileTransactionError::operationsUnreadable(operationsRoot_.string());
  }
}

bool RecoveryReport::actedOn(const Uuid& operationID) const {
  const auto named = [&](const std::vector<Uuid>& operations) {
    return std::find(operations.begin(), operations.end(), operationID) != operations.end();
  };
  return named(recovered) || named(finished) || named(rootGone) ||
         std::any_of(carriedOn.begin(), carriedOn.end(),
                     [&](const CarriedChoice& carried) { return carried.operationID == operationID; }) ||
         std::any_of(failures.begin(), failures.end(), [&](const Failure& failure) { return failure.operationID == operationID; });
}

void FileTransactionExecutor::reportEnded(RecoveryReport& report, const FileTransactionJournal& journal) const {
  const Uuid& operationID = journal.operationID;
  const FileTransactionJournalState state = journal.state;
  if (state == FileTransactionJournalState::applied) {
    report.finished.push_back(operationID);
    return;
  }
  // Ended by a choice or a root gone: said as that, never as undone.
  const bool byChoice = (journal.choice == FileTransactionChoice::keepFiles && state == FileTransactionJournalState::recovered) ||
                        (journal.choice == FileTransactionChoice::originalBack && state == FileTransactionJournalState::rolledBack);
  if (byChoice && rootGone(journal)) {
    report.rootGone.push_back(operationID);
  } else if (byChoice) {
    report.carriedOn.push_back({operationID, *journal.choice});
  } else if (state == FileTransactionJournalState::rolledBack || state == FileTransactionJournalState::failedRolledBack) {
    report.recovered.push_back(operationID);
  }
}

std::vector<Uuid> FileTransactionExecutor::uncheckedOperations() const {
  const Path index = dataRoot() / kUncheckedFoldersName;
  std::vector<Uuid> operations;
  ignoringOrdinaryErrors([&] {
    if (fileManager_.lstatInfo(index).type != FileType::directory) return;
    for (const std::string& name : fileManager_.listNames(index)) {
      if (const std::optional<Uuid> operationID = Uuid::parse(name); operationID && operationID->string() == name) {
        operations.push_back(*operationID);
      }
    }
  });
  return operations;
}

void FileTransactionExecutor::forgetUnchecked(const Uuid& operationID) const {
  fileManager_.removeIfPresent(dataRoot() / kUncheckedFoldersName / operationID.string());
}

std::vector<Uuid> FileTransactionExecutor::recoverPendingOperations() const {
  const DataRootLock lock(dataRoot());
  return recoverPendingOperations(lock);
}

std::vector<Uuid> FileTransactionExecutor::recoverPendingOperations(const DataRootLock& held) const {
  RecoveryReport report = recoverPendingOperationsReport(held);
  if (!report.failures.empty()) std::rethrow_exception(report.failures.front().error);
  // Handed to the caller, who reports them.
  for (const std::vector<Uuid>* ended : {&report.recovered, &report.finished, &report.rootGone}) {
    for (const Uuid& operationID : *ended) outcomeShown(operationID);
  }
  for (const RecoveryReport::CarriedChoice& carried : report.carriedOn) outcomeShown(carried.operationID);
  return report.recovered;
}

void FileTransactionExecutor::outcomeShown(const Uuid& operationID) const {
  // A choice on a question never meets the mark: the recovery that asked the question took it away.
  const Path unshown = operationFolder(operationID) / kOutcomeUnshownName;
  ignoringOrdinaryErrors([&] {
    if (fileManager_.lstatInfo(unshown).type != FileType::missing) fileManager_.removeFile(unshown);
  });
}

void FileTransactionExecutor::noteDiscardedPlan(const std::string& operationFolderName, const Uuid& planID) const {
  const std::optional<Uuid> operationID = Uuid::parse(operationFolderName);
  if (!operationID) return;
  const Path record = operationFolder(*operationID) / kDiscardedPlansName;
  std::string lines;
  if (fileManager_.lstatInfo(record).type == FileType::regular) lines = fileManager_.readFile(record);
  lines += planID.string() + "\n";
  fileManager_.writeAtomically(record, lines);
}

bool FileTransactionExecutor::planDiscarded(const FileTransactionJournal& journal) const {
  const Path record = operationFolder(journal.operationID) / kDiscardedPlansName;
  if (fileManager_.lstatInfo(record).type == FileType::missing) return false;
  // A record that cannot be read says nothing either way: the journal is rolled back, the safer end for a plan
  // that may have been discarded.
  std::string lines;
  if (!ignoringOrdinaryErrors([&] { lines = fileManager_.readFile(record); })) return true;
  return lines.find(journal.planID.string()) != std::string::npos;
}

RecoveryReport FileTransactionExecutor::recoverPendingOperationsReport(const DataRootLock& held,
                                                                       const FinishCommitted& finishCommitted,
                                                                       const ChoiceRecords& choiceRecords) const {
  held.requireGuarding(dataRoot());
  RecoveryReport report;
  for (const std::string& name : operationFolderNames()) {
    if (name.starts_with(".")) continue;
    const auto operationID = Uuid::parse(name);
    if (!operationID) continue;
    std::optional<FileTransactionJournal> found;
    try {
      found = loadJournal(*operationID);
      if (!found->state.isUnfinished()) {
        report.read.push_back({*operationID, found->planID, found->state});
        // Ended by a start-up that did not live to say so.
        if (fileManager_.lstatInfo(operationFolder(*operationID) / kOutcomeUnshownName).type != FileType::missing) {
          reportEnded(report, *found);
        }
        // What an ended operation could not remove then (an immutable copy, a folder it could not enter) goes
        // once the file system lets it.
        ignoringOrdinaryErrors([&] { removeCopiesLeft(*found); });
        continue;
      }
    } catch (const FileTransactionError& error) {
      // No journal (a plugin operation) or one that does not decode: not a file transaction to recover.
      if (error.kind() == FileTransactionError::Case::journalCorrupt)
        report.unreadable.push_back(*operationID);
      continue;
    } catch (const PlatformError&) {
      // A journal that cannot be read may belong to a half-applied transaction: report it, go on with the rest.
      report.failures.push_back({*operationID, std::current_exception()});
      report.unreadable.push_back(*operationID);
      continue;
    }

    try {
      const auto folderLock = TransactionFolderLock::tryAcquire(operationFolder(*operationID));
      if (!folderLock) {
        report.inProgress.push_back(*operationID);
        continue;
      }
      const FileTransactionJournal journal = loadJournal(*operationID);
      if (!journal.state.isUnfinished()) {  // its holder finished meanwhile
        report.read.push_back({*operationID, journal.planID, journal.state});
        continue;
      }
      // Before the first change: a start-up cut from here on leaves the next to report the outcome.
      const Path unshown = operationFolder(*operationID) / kOutcomeUnshownName;
      ignoringOrdinaryErrors([&] {
        if (fileManager_.lstatInfo(unshown).type == FileType::missing) fileManager_.writeNewFile(unshown, "");
      });
      // A root moved or deleted holds nothing of the operation any more: asking at every start could change
      // nothing. Its records go back to those from before (what the disk held then is all a folder moved back
      // can be judged by), with nothing to put back in the folder that is gone, whichever choice was begun.
      const bool gone = rootGone(journal);
      // A choice the user began is carried on, never asked again: the other way on would undo half of it.
      if (gone || journal.choice == FileTransactionChoice::keepFiles ||
          journal.choice == FileTransactionChoice::originalBack) {
        settleBackups(journal);
        const FileTransactionJournal ended = journal.choice == FileTransactionChoice::keepFiles && !gone
                                                 ? keepLocked(journal, choiceRecords)
                                                 : putOriginalBackLocked(journal, choiceRecords);
        if (gone) {
          report.rootGone.push_back(*operationID);
        } else {
          report.carriedOn.push_back({*operationID, *journal.choice});
        }
        report.read.push_back({*operationID, ended.planID, ended.state});
        continue;
      }
      // A batch recorded "staged" whose moves the siblings prove done counts as applied (and a journal of
      // such steps only is committed); one that never ran is no conflict, whatever a host wrote since.
      const FileTransactionJournal settled = settledJournal(journal);
      if (settled.isCommitted() && !planDiscarded(settled)) {
        // Recorded before any sibling goes: deleting them deletes the proof.
        if (!(settled == journal)) writeJournal(settled);
        finishCommittedLocked(settled, finishCommitted);
        report.finished.push_back(*operationID);
        report.read.push_back({*operationID, settled.planID, FileTransactionJournalState::applied});
      } else {
        rollbackLocked(settled);  // the steps settled already need no second look at their siblings
        report.recovered.push_back(*operationID);
        report.read.push_back({*operationID, settled.planID, FileTransactionJournalState::rolledBack});
      }
    } catch (const std::exception&) {
      // One journal that cannot be finished or rolled back must not hide the others. (A SimulatedCrash is no
      // std::exception: a dying process examines nothing more.) Its journal stays unfinished.
      report.failures.push_back({*operationID, std::current_exception()});
      report.read.push_back({*operationID, found->planID, found->state});
      outcomeShown(*operationID);  // it did not end: the failure is what is said
    }
  }
  return report;
}

}  // namespace lumarc
