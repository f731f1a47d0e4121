#include <algorithm>
#include <array>
#include <cerrno>

#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCore/Support/FsExchange.hpp"
#include "LumarcCore/Support/OrdinaryErrors.hpp"
#include "LumarcCore/Support/RemovalCheck.hpp"
#include "LumarcCore/Support/TransactionFolderLock.hpp"

// Rollback of one journal: a check pass that changes nothing, then a restore pass from the last step to the
// first. Every state it writes is one a later run can continue from.

namespace lumarc {

namespace {

bool takesPart(const FileTransactionStep& step) {
  return step.state == FileTransactionStepState::applied || step.state == FileTransactionStepState::restoring;
}

bool isPendingWithSiblings(const FileTransactionStep& step) {
  return step.state == FileTransactionStepState::pending &&
         (step.temporaryPath || step.displacedPath || step.restorePath || step.discardedPath);
}

}  // namespace

std::vector<std::string> FileTransactionExecutor::rollback(const FileTransactionJournal& journal) const {
  if (journal.state.isRolledBack()) return {};  // a rolled-back journal never changes again
  const DataRootLock lock(dataRoot());
  return rollbackFromDisk(journal.operationID);
}

std::vector<std::string> FileTransactionExecutor::rollback(const FileTransactionJournal& journal,
                                                           const DataRootLock& held) const {
  held.requireGuarding(dataRoot());
  if (journal.state.isRolledBack()) return {};
  // The caller's copy only names the operation: it may have been read before an earlier rollback, after which
  // a later transaction may have put its own files where this one's were.
  return rollbackFromDisk(journal.operationID);
}

std::vector<std::string> FileTransactionExecutor::rollbackFromDisk(const Uuid& operationID) const {
  loadJournal(operationID);  // a missing or unreadable journal is reported before anything else
  const auto folderLock = TransactionFolderLock::tryAcquire(operationFolder(operationID));
  if (!folderLock) throw PlatformError("lock operation", operationFolder(operationID), EWOULDBLOCK);
  // Read again under the lock: the journal may have moved on while its holder finished.
  return rollbackLocked(loadJournal(operationID));
}

std::vector<std::string> FileTransactionExecutor::rollbackLocked(const FileTransactionJournal& journal) const {
  if (journal.state.isRolledBack()) return {};
  const Path projectFolder = transactionRoot(journal.projectPath);

  // A step recorded "staged" is settled by its siblings: one that never ran only loses its staged copy, one
  // whose moves are done is undone like any applied step, and one caught between its moves is restored from
  // whatever it left.
  FileTransactionJournal working = journal;
  for (FileTransactionStep& step : working.steps) {
    if (step.state == FileTransactionStepState::staged || step.state == FileTransactionStepState::oldMoved) {
      step.state = settledBySiblings(step, locate(step.scope, step.relativePath, projectFolder).target,
                                     backupURL(working.operationID, step.relativePath));
    }
    if (takesPart(step)) settleBackup(working, step, locate(step.scope, step.relativePath, projectFolder).target);
  }

  for (const FileTransactionStep& step : working.steps) {
    if (takesPart(step)) {
      checkRollbackStep(step, projectFolder, working.operationID);
    } else if (isPendingWithSiblings(step)) {
      validatePendingTemporaries(step, locate(step.scope, step.relativePath, projectFolder).target);
    }
  }

  working.state = FileTransactionJournalState::rollingBack;
  writeJournal(working);

  // Steps a choice cut short had already put back may still have siblings (or their scratch copies) beside
  // them, which no restore below looks at again.
  FileTransactionJournal undoneBefore = working;
  std::erase_if(undoneBefore.steps, [](const FileTransactionStep& step) {
    return step.state != FileTransactionStepState::rolledBack;
  });

  std::vector<std::string> restored;
  for (std::size_t index = working.steps.size(); index-- > 0;) {
    const FileTransactionStep& step = working.steps[index];
    if (takesPart(step)) {
      restoreStep(working, index, projectFolder, restored);
    } else if (isPendingWithSiblings(step)) {
      cleanupPendingTemporaries(step, locate(step.scope, step.relativePath, projectFolder).target);
    }
  }
  removeSpareSiblings(undoneBefore);
  removeEmptyHoldingFolders(working);
  noteCopiesLeft(working);
  removeCreatedFolders(working);

  working.state = FileTransactionJournalState::rolledBack;
  writeJournal(working);
  return restored;
}

void FileTransactionExecutor::removeCreatedFolders(const FileTransactionJournal& journal) const {
  for (const std::string& text : journal.createdFolders.value_or(std::vector<std::string>{})) {
    const Path folder(text);
    // A folder left empty goes, one that holds anything stays. Only a real folder reached without a link: a
    // link put in its place, or above it, since the apply must not make rollback remove a folder elsewhere.
    ignoringOrdinaryErrors([&] {
      if (fileManager_.lstatInfo(folder).type != FileType::directory) return;
      if (FileManager::resolve(folder) != FileManager::standardize(folder)) return;
      fileManager_.removeEmptyDirectory(folder);
    });
  }
}

void FileTransactionExecutor::checkRollbackStep(const FileTransactionStep& step, const Path& projectFolder,
                                                const Uuid& operationID) const {
  const Location location = locateChecked(step.scope, step.relativePath, projectFolder);
  const auto hash = currentContentHash(location.target);
  const bool restoring = step.state == FileTransactionStepState::restoring;
  if (hash != step.expectedAfterApply() && !(restoring && (!hash || hash == step.beforeHash))) {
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
  // Caught between its moves, and the folder that held it removed since: nothing is left to undo there.
  if (restoring && !hash && step.beforeHash && !step.scope && folderGone(target)) {
    step.folderGone = true;
    step.state = FileTransactionStepState::rolledBack;
    writeJournal(working);
    return;
  }
  if (restoring && hash == step.beforeHash) {
    cleanupRollbackTemporaries(step, target);
    step.state = FileTransactionStepState::rolledBack;
    writeJournal(working);
    restored.push_back(step.relativePath);
    return;
  }
  if (hash != step.expectedAfterApply() && !(restoring && !hash)) {
    throw FileTransactionError::rollbackConflict(step.relativePath);
  }
  step.state = FileTransactionStepState::restoring;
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
      moveAsideForRestore(step, target, discarded);
      discardChecked(step, target, discarded, std::nullopt);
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
      // Recorded in the journal; the next run removes it.
      ignoringOrdinaryErrors([&] { removeSibling(restore); });
      throw FileTransactionError::rollbackConflict(step.relativePath);
    }
    removeSibling(discarded);
    // The content from before takes the target's place in one step: the host never finds its file missing.
    // What the transaction left then lies at the "restore" name (or, where the file system cannot exchange,
    // at the "discarded" one).
    Path aside = discarded;
    try {
      if (fileManager_.lstatInfo(target).type != FileType::missing) {
        lookBeforeRestore(step, target);
        aside = swapIn(restore, target, discarded);
      } else {
        fileManager_.moveNoReplace(restore, target);
      }
    } catch (const PlatformError& error) {
      // Written at the path while it was empty: someone's newest content, which stays.
      if (error.errorNumber() == EEXIST) throw FileTransactionError::rollbackConflict(step.relativePath);
      throw;
    }
    if (currentContentHash(target) != step.beforeHash) throw FileTransactionError::rollbackConflict(step.relativePath);
    discardChecked(step, target, aside, restore);
    if (step.displacedPath) {
      ensureSiblingPlace(Path(*step.displacedPath), target);
      removeSibling(Path(*step.displacedPath));
    }
  }

  cleanupRollbackTemporaries(asRead, target);
  step.state = FileTransactionStepState::rolledBack;
  writeJournal(working);
  restored.push_back(step.relativePath);
}

void FileTransactionExecutor::lookBeforeRestore(const FileTransactionStep& step, const Path& target) const {
  // The last look before the target moves: the user or a host may have written it since the check above.
  if (currentContentHash(target) != step.expectedAfterApply()) {
    throw FileTransactionError::rollbackConflict(step.relativePath);
  }
  // What the transaction wrote goes away entry by entry once it is aside: an entry the file system would keep
  // is named where the user finds it, while the folder still stands there whole.
  if (fileManager_.lstatInfo(target).type == FileType::directory) requireRemovable(target);
}

void FileTransactionExecutor::moveAsideForRestore(const FileTransactionStep& step, const Path& target,
                                                  const Path& discarded) const {
  lookBeforeRestore(step, target);
  prepareSiblingFolder(discarded);
  fileManager_.moveNoReplace(target, discarded);
}

void FileTransactionExecutor::discardChecked(const FileTransactionStep& step, const Path& target,
                                             const Path& discarded, const std::optional<Path>& restore,
                                             const std::optional<std::string>& keptElsewhere) const {
  if (fileManager_.lstatInfo(discarded).type == FileType::missing) return;
  const std::optional<std::string> hash = currentContentHash(discarded);
  if (hash == step.expectedAfterApply() || (keptElsewhere && hash == keptElsewhere)) {
    removeSibling(discarded);
    return;
  }
  // Written to after the last look (a program that had it open): that is the newest content and goes back.
  // The restored content returns to its "restore" sibling, unless it changed too: then both stay.
  if (restore && discarded == *restore) {
    // Exchanged: one more exchange puts both back.
    if (currentContentHash(target) == step.beforeHash) exchangeEntries(fileManager_, *restore, target);
    throw FileTransactionError::rollbackConflict(step.relativePath);
  }
  const bool targetFree = !restore || moveExpected(target, *restore, step.beforeHash);
  if (targetFree && fileManager_.lstatInfo(target).type == FileType::missing) {
    fileManager_.moveNoReplace(discarded, target);
  }
  throw FileTransactionError::rollbackConflict(step.relativePath);
}

void FileTransactionExecutor::validateRollbackTemporaries(const FileTransactionStep& step,
                                                          const Path& destination) const {
  // What each sibling may hold: the "restore" sibling the content from before, or what the transaction left
  // once a rollback exchanged them; the "staged" one the new content, or the old content an apply exchanged
  // there; the moved-aside ones what was moved.
  const std::pair<const std::optional<std::string>*, std::array<std::optional<std::string>, 2>> allowed[] = {
      {&step.restorePath, {step.beforeHash, step.expectedAfterApply()}},
      {&step.discardedPath, {step.expectedAfterApply(), std::nullopt}},
      {&step.temporaryPath, {step.afterHash, step.beforeHash}},
      {&step.displacedPath, {step.beforeHash, std::nullopt}},
  };
  for (const auto& [path, contents] : allowed) {
    if (!*path) continue;
    const auto hash = siblingHash(*path, destination);
    if (hash && std::find(contents.begin(), contents.end(), hash) == contents.end()) {
      throw FileTransactionError::rollbackConflict(step.relativePath);
    }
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
    if (*path) ensureSiblingPlace(Path(**path), destination);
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
