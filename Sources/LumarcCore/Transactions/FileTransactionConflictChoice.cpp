#include <cerrno>
#include <utility>

#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCore/Support/OrdinaryErrors.hpp"
#include "LumarcCore/Support/TransactionFolderLock.hpp"

// The user's two ways on when an unfinished journal can be neither finished nor rolled back (a target changed
// since): keeping the files as they are, or putting the original back with the current content kept beside it.

namespace lumarc {

Path FileTransactionExecutor::currentContentCopy(const Path& target, const Uuid& operationID) {
  const Path standardized = FileManager::standardize(target);
  return standardized.parent_path() /
         (standardized.filename().string() + ".current-" + operationID.lowercaseString().substr(0, 8));
}

FileTransactionJournal FileTransactionExecutor::lockedUnfinishedJournal(const Uuid& operationID,
                                                                        const DataRootLock& held,
                                                                        std::optional<TransactionFolderLock>& lock) const {
  held.requireGuarding(dataRoot());
  loadJournal(operationID);  // a missing or unreadable journal is reported before anything else
  lock = TransactionFolderLock::tryAcquire(operationFolder(operationID));
  if (!lock) throw PlatformError("lock operation", operationFolder(operationID), EWOULDBLOCK);
  return loadJournal(operationID);
}

void FileTransactionExecutor::removeSpareSiblings(const FileTransactionJournal& journal) const {
  for (const FileTransactionStep& step : journal.steps) {
    const std::optional<Path> target = safeTarget(step, journal.projectPath);
    if (!target) continue;
    // Content from before is only a copy while the backup holds it too.
    const bool backedUp =
        step.beforeHash && ignoringOrdinaryErrors([&] {
          if (currentContentHash(backupURL(journal.operationID, step.relativePath)) != step.beforeHash) {
            throw FileTransactionError::rollbackConflict(step.relativePath);
          }
        });
    const std::optional<std::string> before = backedUp ? step.beforeHash : std::nullopt;
    // Of each sibling: the content from before (backed up), and what the transaction itself wrote.
    const std::pair<const std::optional<std::string>*, std::pair<std::optional<std::string>, std::optional<std::string>>>
        copies[] = {
            {&step.restorePath, {before, step.expectedAfterApply()}},
            {&step.displacedPath, {before, std::nullopt}},
            {&step.discardedPath, {step.expectedAfterApply(), std::nullopt}},
            {&step.temporaryPath, {step.afterHash, before}},
        };
    for (const auto& [path, contents] : copies) {
      if (!*path) continue;
      const Path sibling(**path);
      // A sibling that cannot be judged stays where it is, and is named as left.
      ignoringOrdinaryErrors([&] {
        const std::optional<std::string> hash = siblingHash(*path, *target);
        if (hash && (hash == contents.first || hash == contents.second)) removeSibling(sibling);
      });
    }
  }
}

std::vector<Path> FileTransactionExecutor::siblingsLeft(const FileTransactionJournal& journal) const {
  std::vector<Path> left;
  for (const FileTransactionStep& step : journal.steps) {
    for (const auto* path : {&step.displacedPath, &step.temporaryPath, &step.restorePath, &step.discardedPath}) {
      if (*path && fileManager_.lstatInfo(Path(**path)).type != FileType::missing) left.emplace_back(**path);
    }
  }
  return left;
}

FileTransactionJournal FileTransactionExecutor::keepFilesAsTheyAre(const Uuid& operationID,
                                                                   const DataRootLock& held) const {
  std::optional<TransactionFolderLock> lock;
  FileTransactionJournal journal = lockedUnfinishedJournal(operationID, held, lock);
  if (!journal.state.isUnfinished()) return journal;
  removeSpareSiblings(journal);
  journal.state = FileTransactionJournalState::recovered;
  writeJournal(journal);
  return journal;
}

FileTransactionJournal FileTransactionExecutor::putOriginalBack(const Uuid& operationID,
                                                                const DataRootLock& held) const {
  std::optional<TransactionFolderLock> lock;
  FileTransactionJournal journal = lockedUnfinishedJournal(operationID, held, lock);
  if (!journal.state.isUnfinished()) return journal;
  journal = settledJournal(std::move(journal));
  const Path projectFolder = transactionRoot(journal.projectPath);
  // Every target must still be safe to write before the first is touched.
  for (const FileTransactionStep& step : journal.steps) locateChecked(step.scope, step.relativePath, projectFolder);

  journal.state = FileTransactionJournalState::rollingBack;
  writeJournal(journal);
  for (std::size_t index = journal.steps.size(); index-- > 0;) {
    FileTransactionStep& step = journal.steps[index];
    // A step that never ran left the target to whoever wrote it; one undone already has its original.
    if (step.state == FileTransactionStepState::pending || step.state == FileTransactionStepState::rolledBack) {
      continue;
    }
    putStepOriginalBack(journal, index, locateChecked(step.scope, step.relativePath, projectFolder).target);
    step.state = FileTransactionStepState::rolledBack;
    writeJournal(journal);
  }
  removeSpareSiblings(journal);
  removeCreatedFolders(journal);
  journal.state = FileTransactionJournalState::rolledBack;
  writeJournal(journal);
  return journal;
}

void FileTransactionExecutor::putStepOriginalBack(FileTransactionJournal& journal, std::size_t index,
                                                  const Path& target) const {
  FileTransactionStep& step = journal.steps[index];
  const std::optional<std::string> current = currentContentHash(target);
  if (current == step.beforeHash) return;
  // What the transaction wrote, or nothing, needs no keeping; anything else is someone's and is copied
  // beside the target, under the name the user was given, before anything there moves.
  const bool keepsCurrent = current && current != step.expectedAfterApply();
  if (keepsCurrent) {
    const Path copy = currentContentCopy(target, journal.operationID);
    if (fileManager_.lstatInfo(copy).type == FileType::missing) copyIntoSibling(target, copy);
    if (currentContentHash(copy) != current) throw FileTransactionError::rollbackConflict(step.relativePath);
  }
  // What comes out of the target is deleted once it is the content just copied or the transaction's own;
  // anything else was written at that very moment, and goes back to the target (discardChecked).
  const Path discarded = siblingTemporaryURL(target, "discarded");
  step.discardedPath = discarded.string();
  if (!step.beforeHash) {
    // The transaction added the target: originally there was nothing.
    writeJournal(journal);
    fileManager_.moveNoReplace(target, discarded);
    discardChecked(step, target, discarded, std::nullopt, current);
    return;
  }
  const Path backup = backupURL(journal.operationID, step.relativePath);
  if (currentContentHash(backup) != step.beforeHash) throw FileTransactionError::rollbackConflict(step.relativePath);
  const Path restore = siblingTemporaryURL(target, "restore");
  step.restorePath = restore.string();
  writeJournal(journal);
  copyIntoSibling(backup, restore);
  if (currentContentHash(restore) != step.beforeHash) throw FileTransactionError::rollbackConflict(step.relativePath);
  if (!current) {
    fileManager_.moveNoReplace(restore, target);
    return;
  }
  const Path out = swapIn(restore, target, discarded);
  if (currentContentHash(target) != step.beforeHash) throw FileTransactionError::rollbackConflict(step.relativePath);
  discardChecked(step, target, out, restore, current);
}

}  // namespace lumarc
