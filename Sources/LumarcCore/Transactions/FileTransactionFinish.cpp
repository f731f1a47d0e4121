#include <cerrno>
#include <utility>

#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCore/Support/OrdinaryErrors.hpp"
#include "LumarcCore/Support/TransactionFolderLock.hpp"

// The two ends of an unfinished journal other than a rollback: finishing one that was committed before its
// process died, and the user keeping the files as they are when neither finishing nor rolling back can.

namespace lumarc {

std::optional<Path> FileTransactionExecutor::safeTarget(const FileTransactionStep& step,
                                                        const std::string& projectPath) const {
  try {
    return locateChecked(step.scope, step.relativePath, transactionRoot(projectPath)).target;
  } catch (const FileTransactionError&) {
    return std::nullopt;
  }
}

void FileTransactionExecutor::finishCommittedLocked(FileTransactionJournal journal,
                                                    const FinishCommitted& finishCommitted) const {
  // Every displaced sibling is judged before any is deleted, so that a conflict leaves the operation exactly
  // as the dead apply left it.
  std::vector<Path> displaced;
  for (const FileTransactionStep& step : journal.steps) {
    if (!step.displacedPath) continue;
    // A root or path that is no longer safe: nothing beside it is touched, and the commit stands.
    const std::optional<Path> target = safeTarget(step, journal.projectPath);
    if (!target) continue;
    const Path sibling(*step.displacedPath);
    ensureSameParent(sibling, *target);
    ensureTargetIsNotSymlink(sibling);
    const std::optional<std::string> hash = currentContentHash(sibling);
    // Written to while it lay aside, by a program that had it open: the newest content of someone else,
    // which must not vanish into a hidden sibling unreported.
    if (hash && hash != step.beforeHash) throw FileTransactionError::rollbackConflict(step.relativePath);
    displaced.push_back(sibling);  // also when missing: a delete cut short left a scratch copy to remove
  }
  for (const Path& sibling : displaced) removeSibling(sibling);
  if (finishCommitted) finishCommitted(journal);
  journal.state = FileTransactionJournalState::applied;
  writeJournal(journal);
}

FileTransactionJournal FileTransactionExecutor::keepFilesAsTheyAre(const Uuid& operationID,
                                                                   const DataRootLock& held) const {
  held.requireGuarding(dataRoot());
  loadJournal(operationID);  // a missing or unreadable journal is reported before anything else
  const auto folderLock = TransactionFolderLock::tryAcquire(operationFolder(operationID));
  if (!folderLock) throw PlatformError("lock operation", operationFolder(operationID), EWOULDBLOCK);
  FileTransactionJournal journal = loadJournal(operationID);
  if (!journal.state.isUnfinished()) return journal;

  for (const FileTransactionStep& step : journal.steps) {
    const std::optional<Path> target = safeTarget(step, journal.projectPath);
    if (!target) continue;
    const std::optional<std::string> afterApply =
        step.action == FileTransactionAction::remove ? std::nullopt : step.afterHash;
    // Content from before is only a copy while the backup holds it too.
    const bool backedUp =
        step.beforeHash && ignoringOrdinaryErrors([&] {
          if (currentContentHash(backupURL(operationID, step.relativePath)) != step.beforeHash) {
            throw FileTransactionError::rollbackConflict(step.relativePath);
          }
        });
    const std::pair<const std::optional<std::string>*, std::optional<std::string>> copies[] = {
        {&step.restorePath, backedUp ? step.beforeHash : std::nullopt},
        {&step.displacedPath, backedUp ? step.beforeHash : std::nullopt},
        {&step.discardedPath, afterApply},
        {&step.temporaryPath, step.afterHash},
    };
    for (const auto& [path, content] : copies) {
      if (!*path || !content) continue;
      const Path sibling(**path);
      // A sibling that cannot be judged stays where it is: only the journal's end matters here.
      ignoringOrdinaryErrors([&] {
        ensureSameParent(sibling, *target);
        ensureTargetIsNotSymlink(sibling);
        if (currentContentHash(sibling) == content) removeSibling(sibling);
      });
    }
  }
  journal.state = FileTransactionJournalState::recovered;
  writeJournal(journal);
  return journal;
}

}  // namespace lumarc
