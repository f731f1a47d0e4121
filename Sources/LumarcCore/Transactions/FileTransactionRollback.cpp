#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCore/Support/TransactionFolderLock.hpp"

// Rollback of one journal: a check pass that changes nothing, then a restore pass from the last step to the
// first. Every state it writes is one a later run can continue from.

namespace lumarc {

namespace {

using namespace std::string_view_literals;

bool isFinal(std::string_view state) {
  return state == FileTransactionJournalState::rolledBack || state == FileTransactionJournalState::failedRolledBack ||
         state == FileTransactionJournalState::recovered;
}

bool takesPart(const FileTransactionStep& step) {
  return step.state == FileTransactionStepState::applied || step.state == FileTransactionStepState::restoring;
}

bool isPendingWithSiblings(const FileTransactionStep& step) {
  return step.state == FileTransactionStepState::pending &&
         (step.temporaryPath || step.displacedPath || step.restorePath || step.discardedPath);
}

// What the target holds once apply has done the step: nothing for a remove.
std::optional<std::string> expectedAfterApply(const FileTransactionStep& step) {
  return step.action == "remove" ? std::nullopt : step.afterHash;
}

}  // namespace

std::vector<std::string> FileTransactionExecutor::rollback(const FileTransactionJournal& journal) const {
  const DataRootLock lock(dataRoot());
  return rollback(journal, lock);
}

std::vector<std::string> FileTransactionExecutor::rollback(const FileTransactionJournal& journal,
                                                           const DataRootLock& /*held*/) const {
  if (isFinal(journal.state)) return {};
  const auto folderLock = TransactionFolderLock::tryAcquire(operationFolder(journal.operationID));
  if (!folderLock) throw PlatformError("lock operation", operationFolder(journal.operationID), EWOULDBLOCK);
  return rollbackLocked(journal);
}

std::vector<std::string> FileTransactionExecutor::rollbackLocked(const FileTransactionJournal& journal) const {
  if (isFinal(journal.state)) return {};
  const Path projectFolder = FileManager::resolve(journal.projectPath);

  FileTransactionJournal working = journal;
  for (FileTransactionStep& step : working.steps) {
    if (step.state == FileTransactionStepState::staged || step.state == FileTransactionStepState::oldMoved) {
      step.state = std::string(FileTransactionStepState::restoring);
    }
  }

  for (const FileTransactionStep& step : working.steps) {
    if (takesPart(step)) {
      checkRollbackStep(step, projectFolder, working.operationID);
    } else if (isPendingWithSiblings(step)) {
      validatePendingTemporaries(step, locate(step.scope, step.relativePath, projectFolder).target);
    }
  }

  working.state = std::string(FileTransactionJournalState::rollingBack);
  writeJournal(working);

  std::vector<std::string> restored;
  for (std::size_t index = working.steps.size(); index-- > 0;) {
    const FileTransactionStep& step = working.steps[index];
    if (takesPart(step)) {
      restoreStep(working, index, projectFolder, restored);
    } else if (isPendingWithSiblings(step)) {
      cleanupPendingTemporaries(step, locate(step.scope, step.relativePath, projectFolder).target);
    }
  }

  working.state = std::string(FileTransactionJournalState::rolledBack);
  writeJournal(working);
  return restored;
}

void FileTransactionExecutor::checkRollbackStep(const FileTransactionStep& step, const Path& projectFolder,
                                                const Uuid& operationID) const {
  const Location location = locateChecked(step.scope, step.relativePath, projectFolder);
  const auto hash = currentContentHash(location.target);
  const bool restoring = step.state == FileTransactionStepState::restoring;
  if (hash != expectedAfterApply(step) && !(restoring && (!hash || hash == step.beforeHash))) {
    throw FileTransactionError::rollbackConflict(step.relativePath);
  }
  validateRollbackTemporaries(step, location.target);
  if (step.beforeHash && currentContentHash(backupURL(operationID, step.relativePath)) != step.beforeHash) {
    throw FileTransactionError::rollbackConflict(step.relativePath);
  }
}

void FileTransactionExecutor::restoreStep(FileTransactionJournal& working, std::size_t index,
                                          const Path& projectFolder, std::vector<std::string>& restored) const {
  FileTransactionStep& step = working.steps[index];
  const FileTransactionStep asRead = step;
  const Location location = locateChecked(step.scope, step.relativePath, projectFolder);
  const Path& target = location.target;
  const auto hash = currentContentHash(target);

  const bool restoring = step.state == FileTransactionStepState::restoring;
  if (restoring && hash == step.beforeHash) {
    cleanupRollbackTemporaries(step, target);
    step.state = std::string(FileTransactionStepState::rolledBack);
    writeJournal(working);
    restored.push_back(step.relativePath);
    return;
  }
  if (hash != expectedAfterApply(step) && !(restoring && !hash)) {
    throw FileTransactionError::rollbackConflict(step.relativePath);
  }
  step.state = std::string(FileTransactionStepState::restoring);
  writeJournal(working);

  if (!step.beforeHash) {
    // The transaction created the target. It leaves through a recorded "discarded" sibling, so that a crash in
    // the middle of deleting a large folder cannot leave half of it at the target, where no later run could
    // tell it from a user's edit.
    if (fileManager_.lstatInfo(target).type != FileType::missing) {
      cleanupRollbackTemporaries(step, target);
      const Path discarded = siblingTemporaryURL(target, "discarded");
      step.discardedPath = discarded.string();
      writeJournal(working);
      fileManager_.moveNoReplace(target, discarded);
      removeSibling(discarded);
    }
  } else {
    const Path backup = backupURL(working.operationID, step.relativePath);
    if (currentContentHash(backup) != step.beforeHash) throw FileTransactionError::rollbackConflict(step.relativePath);
    cleanupRollbackTemporaries(step, target);

    const Path restore = siblingTemporaryURL(target, "restore");
    const Path discarded = siblingTemporaryURL(target, "discarded");
    step.restorePath = restore.string();
    step.discardedPath = discarded.string();
    writeJournal(working);

    removeSibling(restore);
    copyIntoSibling(backup, restore);
    if (currentContentHash(restore) != step.beforeHash) {
      try {
        removeSibling(restore);
      } catch (const PlatformError&) {
        // recorded in the journal; the next rollback removes it
      }
      throw FileTransactionError::rollbackConflict(step.relativePath);
    }
    removeSibling(discarded);
    if (fileManager_.lstatInfo(target).type != FileType::missing) fileManager_.moveNoReplace(target, discarded);
    fileManager_.moveNoReplace(restore, target);
    if (currentContentHash(target) != step.beforeHash) throw FileTransactionError::rollbackConflict(step.relativePath);
    removeSibling(discarded);
    if (step.displacedPath) {
      ensureSameParent(Path(*step.displacedPath), target);
      removeSibling(Path(*step.displacedPath));
    }
  }

  cleanupRollbackTemporaries(asRead, target);
  step.state = std::string(FileTransactionStepState::rolledBack);
  writeJournal(working);
  restored.push_back(step.relativePath);
}

void FileTransactionExecutor::validateRollbackTemporaries(const FileTransactionStep& step,
                                                          const Path& destination) const {
  const std::pair<const std::optional<std::string>*, std::optional<std::string>> allowed[] = {
      {&step.restorePath, step.beforeHash},
      {&step.discardedPath, expectedAfterApply(step)},
      {&step.temporaryPath, step.afterHash},
      {&step.displacedPath, step.beforeHash},
  };
  for (const auto& [path, content] : allowed) {
    if (!*path) continue;
    const Path sibling(**path);
    ensureSameParent(sibling, destination);
    ensureTargetIsNotSymlink(sibling);
    const auto hash = currentContentHash(sibling);
    if (hash && (!content || hash != content)) throw FileTransactionError::rollbackConflict(step.relativePath);
  }
}

void FileTransactionExecutor::cleanupRollbackTemporaries(const FileTransactionStep& step,
                                                         const Path& destination) const {
  validateRollbackTemporaries(step, destination);
  for (const auto* path : {&step.restorePath, &step.discardedPath, &step.temporaryPath, &step.displacedPath}) {
    if (*path) removeSibling(Path(**path));
  }
}

// A step that never got past "pending" has moved nothing aside; at most its staged sibling holds a copy that was
// cut short, which nobody but this transaction can have put under that fresh name.
void FileTransactionExecutor::validatePendingTemporaries(const FileTransactionStep& step,
                                                         const Path& destination) const {
  for (const auto* path : {&step.restorePath, &step.discardedPath, &step.temporaryPath, &step.displacedPath}) {
    if (*path) ensureSameParent(Path(**path), destination);
  }
  for (const auto* path : {&step.restorePath, &step.discardedPath, &step.displacedPath}) {
    if (*path && fileManager_.lstatInfo(Path(**path)).type != FileType::missing) {
      throw FileTransactionError::rollbackConflict(step.relativePath);
    }
  }
}

void FileTransactionExecutor::cleanupPendingTemporaries(const FileTransactionStep& step,
                                                        const Path& destination) const {
  validatePendingTemporaries(step, destination);
  for (const auto* path : {&step.restorePath, &step.discardedPath, &step.temporaryPath, &step.displacedPath}) {
    if (*path) removeSibling(Path(**path));
  }
}

}  // namespace lumarc
