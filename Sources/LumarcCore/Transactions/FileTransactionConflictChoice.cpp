#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCore/Support/OrdinaryErrors.hpp"
#include "LumarcCore/Support/TransactionFolderLock.hpp"

// The user's two ways on when an unfinished journal can be neither finished nor rolled back (a target changed
// since): keeping the files as they are, or putting the original back with the current content kept beside it.

namespace lumarc {

Path FileTransactionExecutor::currentContentCopy(const Path& target, const Uuid& operationID) {
  // In the holding folder, a file's too: beside `.mcp.json` or `AGENTS.md` a copy is seen (and staged) by git,
  // tokens and all; the holding folder's `.gitignore` keeps it out, and the folder stays while the copy is there.
  const Path standardized = FileManager::standardize(target);
  return holdingFolderOf(standardized) /
         (standardized.filename().string() + ".current-" + operationID.lowercaseString().substr(0, 8));
}

std::optional<std::string> FileTransactionExecutor::hashIfJudged(const Path& path) const {
  std::optional<std::string> hash;
  ignoringOrdinaryErrors([&] { hash = currentContentHash(path); });
  return hash;
}

std::vector<std::string> FileTransactionExecutor::keptContents(const FileTransactionStep& step) const {
  std::vector<std::string> contents;
  for (const std::string& copy : step.keptCopies.value_or(std::vector<std::string>{})) {
    if (auto hash = hashIfJudged(Path(copy))) contents.push_back(std::move(*hash));
  }
  return contents;
}

Path FileTransactionExecutor::copyForCurrent(const FileTransactionStep& step, const Path& target,
                                             const Uuid& operationID, const std::optional<std::string>& current) const {
  const std::vector<std::string> recorded = step.keptCopies.value_or(std::vector<std::string>{});
  // A choice cut short named its copy before making it: the copy is made there, or is there already.
  if (!recorded.empty()) {
    const Path last(recorded.back());
    ensureSiblingPlace(last, target);  // a journal that sends the copy elsewhere is refused
    if (fileManager_.lstatInfo(last).type == FileType::missing || hashIfJudged(last) == current) return last;
  }
  // Otherwise a name nothing holds: the first one may be taken (by a file, folder or link of anyone's, or by
  // an earlier copy of content the user wrote since), and whatever holds it stays as it is. A copy of just
  // this content under the first name (made by an earlier version, which did not record it) is used again.
  const Path first = currentContentCopy(target, operationID);
  for (int number = 1;; ++number) {
    const Path candidate = number == 1 ? first : Path(first.string() + "-" + std::to_string(number));
    if (std::find(recorded.begin(), recorded.end(), candidate.string()) != recorded.end()) continue;
    const FileType type = fileManager_.lstatInfo(candidate).type;
    if (type == FileType::missing) return candidate;
    if (number == 1 && type != FileType::symlink && hashIfJudged(candidate) == current) return candidate;
  }
}

std::optional<Path> FileTransactionExecutor::currentContentCopy(const FileTransactionJournal& journal,
                                                                const std::string& relativePath) const {
  for (const FileTransactionStep& step : journal.steps) {
    if (step.relativePath != relativePath) continue;
    const std::optional<Path> target = safeTarget(step, journal.projectPath);
    if (!target) return std::nullopt;
    return copyForCurrent(step, *target, journal.operationID, hashIfJudged(*target));
  }
  return std::nullopt;
}

std::optional<OriginalBackObstacle> FileTransactionExecutor::originalBackObstacle(
    const FileTransactionJournal& journal) const {
  if (!journal.state.isUnfinished()) return std::nullopt;
  const FileTransactionJournal settled = settledJournal(journal);
  for (const FileTransactionStep& step : settled.steps) {
    const std::optional<Path> target = safeTarget(step, journal.projectPath);
    if (!target) {
      return OriginalBackObstacle{OriginalBackObstacle::Kind::unsafeTarget,
                                  Path(journal.projectPath + "/" + step.relativePath)};
    }
    // A link or special file where the transaction put a sibling: someone tampered with the folder, and
    // nothing more is written there.
    for (const auto* path : {&step.temporaryPath, &step.displacedPath, &step.restorePath, &step.discardedPath}) {
      if (!*path) continue;
      try {
        siblingHash(*path, *target);
      } catch (const FileTransactionError&) {
        return OriginalBackObstacle{OriginalBackObstacle::Kind::unsafeSibling, Path(**path)};
      }
    }
    if (step.state == FileTransactionStepState::pending || step.state == FileTransactionStepState::rolledBack) continue;
    // Nothing to put back: the target holds its content from before (a step the apply never reached, whose
    // staged copy a keep cut short took away), or the folder it was in is gone.
    if (!step.scope && (hashIfJudged(*target) == step.beforeHash || (step.beforeHash && folderGone(*target)))) {
      continue;
    }
    const Path backup = backupURL(journal.operationID, step.relativePath);
    if (step.beforeHash && hashIfJudged(backup) != step.beforeHash) {
      return OriginalBackObstacle{OriginalBackObstacle::Kind::backupChanged, backup};
    }
  }
  return std::nullopt;
}

FileTransactionJournal FileTransactionExecutor::lockedUnfinishedJournal(const Uuid& operationID,
                                                                        const DataRootLock& held,
                                                                        std::optional<TransactionFolderLock>& lock) const {
  held.requireGuarding(dataRoot());
  loadJournal(operationID);  // a missing or unreadable journal is reported before anything else
  lock = TransactionFolderLock::tryAcquire(operationFolder(operationID));
  if (!lock) throw PlatformError("lock operation", operationFolder(operationID), EWOULDBLOCK);
  const FileTransactionJournal journal = loadJournal(operationID);
  if (journal.state.isUnfinished()) settleBackups(journal);
  return journal;
}

void FileTransactionExecutor::settleBackups(const FileTransactionJournal& journal) const {
  for (const FileTransactionStep& step : journal.steps) {
    if (const std::optional<Path> target = safeTarget(step, journal.projectPath)) settleBackup(journal, step, *target);
  }
}

void FileTransactionExecutor::removeSpareSiblings(const FileTransactionJournal& journal,
                                                  const HeldElsewhere& heldElsewhere) const {
  for (const FileTransactionStep& step : journal.steps) {
    const std::optional<Path> target = safeTarget(step, journal.projectPath);
    if (!target) continue;
    // A copy or delete cut short leaves its scratch beside a recorded name that holds nothing: only the scratch
    // goes (removeSibling of a missing sibling), a kept copy that is there never does.
    for (const std::string& copy : step.keptCopies.value_or(std::vector<std::string>{})) {
      if (fileManager_.lstatInfo(Path(copy)).type != FileType::missing) continue;
      ignoringOrdinaryErrors([&] {
        ensureSiblingPlace(Path(copy), *target);
        removeSibling(Path(copy));
      });
    }
    std::vector<Path> standing;
    for (const auto* path : {&step.restorePath, &step.displacedPath, &step.discardedPath, &step.temporaryPath}) {
      if (!*path) continue;
      const Path sibling(**path);
      if (fileManager_.lstatInfo(sibling).type == FileType::missing) {
        ignoringOrdinaryErrors([&] {
          ensureSiblingPlace(sibling, *target);
          removeSibling(sibling);
        });
      } else {
        standing.push_back(sibling);
      }
    }
    if (standing.empty()) continue;
    // Content from before is only a copy while the backup holds it too.
    const bool backedUp =
        step.beforeHash && ignoringOrdinaryErrors([&] {
          if (currentContentHash(backupURL(journal.operationID, step.relativePath)) != step.beforeHash) {
            throw FileTransactionError::rollbackConflict(step.relativePath);
          }
        });
    const std::optional<std::string> before = backedUp ? step.beforeHash : std::nullopt;
    // Content a kept copy holds too (what a choice cut short moved out of the target) is only a copy as well.
    const std::vector<std::string> kept = keptContents(step);
    // Of each sibling: the content from before (backed up), and what the transaction itself wrote.
    const std::pair<const std::optional<std::string>*, std::pair<std::optional<std::string>, std::optional<std::string>>>
        copies[] = {
            {&step.restorePath, {before, step.expectedAfterApply()}},
            {&step.displacedPath, {before, std::nullopt}},
            {&step.discardedPath, {step.expectedAfterApply(), std::nullopt}},
            {&step.temporaryPath, {step.afterHash, before}},
        };
    for (const auto& [path, contents] : copies) {
      if (!*path || std::find(standing.begin(), standing.end(), Path(**path)) == standing.end()) continue;
      const Path sibling(**path);
      // A sibling that cannot be judged stays where it is, and is named as left.
      ignoringOrdinaryErrors([&] {
        const std::optional<std::string> hash = siblingHash(*path, *target);
        if (hash && (hash == contents.first || hash == contents.second ||
                     std::find(kept.begin(), kept.end(), *hash) != kept.end() ||
                     (heldElsewhere && heldElsewhere(*hash)))) {
          removeSibling(sibling);
        }
      });
    }
  }
}

bool FileTransactionExecutor::hasSpareSiblingsLeft(const FileTransactionJournal& journal) const {
  for (const FileTransactionStep& step : journal.steps) {
    for (const auto* path : {&step.displacedPath, &step.temporaryPath, &step.restorePath, &step.discardedPath}) {
      if (!*path) continue;
      const Path sibling(**path);
      if (fileManager_.lstatInfo(sibling).type != FileType::missing ||
          fileManager_.lstatInfo(scratchOf(sibling)).type != FileType::missing) {
        return true;
      }
      // A holding folder of the program's left with nothing but its mark (its removal was refused, by a
      // read-only folder above it say) goes at the start-up that finds the folder writable again.
      const Path holding = FileManager::standardize(sibling).parent_path();
      bool ownAndEmpty = false;
      ignoringOrdinaryErrors([&] {
        ownAndEmpty = holdingFolderOf(holding.parent_path() / sibling.filename()) == holding &&
                      fileManager_.lstatInfo(holding).type == FileType::directory &&
                      isOwnEmptyHoldingFolder(holding);
      });
      if (ownAndEmpty) return true;
    }
  }
  return false;
}

void FileTransactionExecutor::noteCopiesLeft(const FileTransactionJournal& journal) const {
  const Path mark = operationFolder(journal.operationID) / kCopiesLeftMarkName;
  // The mark is the program's own, under the data root: a start-up looks only where it stands.
  ignoringOrdinaryErrors([&] {
    // A root that is gone may come back (a project folder moved back): what the operation left in it goes then.
    if (hasSpareSiblingsLeft(journal) || rootGone(journal)) {
      if (fileManager_.lstatInfo(mark).type == FileType::missing) fileManager_.writeNewFile(mark, "");
    } else {
      fileManager_.removeIfPresent(mark);
    }
  });
}

void FileTransactionExecutor::removeCopiesLeft(const FileTransactionJournal& journal,
                                               const HeldElsewhere& heldElsewhere) const {
  if (journal.state.isUnfinished()) return;
  if (fileManager_.lstatInfo(operationFolder(journal.operationID) / kCopiesLeftMarkName).type == FileType::missing) {
    return;
  }
  const auto lock = TransactionFolderLock::tryAcquire(operationFolder(journal.operationID));
  if (!lock) return;
  removeSpareSiblings(journal, heldElsewhere);
  removeEmptyHoldingFolders(journal);
  noteCopiesLeft(journal);
}

void FileTransactionExecutor::removeCopiesLeftOf(const Path& projectFolder) const {
  // Looking for marks is no step of the apply: past the executor's file manager, so that it neither counts
  // among the apply's steps nor stops one. Removing what a mark names is, as at start-up.
  const FileManager look;
  std::vector<std::string> names;
  if (!ignoringOrdinaryErrors([&] {
        if (look.lstatInfo(operationsRoot_).type == FileType::directory) names = look.listNames(operationsRoot_);
      })) {
    return;
  }
  for (const std::string& name : names) {
    const std::optional<Uuid> operationID = Uuid::parse(name);
    if (!operationID || operationID->string() != name) continue;
    ignoringOrdinaryErrors([&] {
      // Only a marked folder's journal is read: most operations ended with nothing left.
      if (look.lstatInfo(operationFolder(*operationID) / kCopiesLeftMarkName).type == FileType::missing) return;
      const FileTransactionJournal journal = loadJournal(*operationID);
      if (FileManager::standardize(journal.projectPath) == projectFolder) removeCopiesLeft(journal);
    });
  }
}

std::vector<Path> FileTransactionExecutor::siblingsLeft(const FileTransactionJournal& journal) const {
  std::vector<Path> left;
  for (const FileTransactionStep& step : journal.steps) {
    for (const auto* path : {&step.displacedPath, &step.temporaryPath, &step.restorePath, &step.discardedPath}) {
      if (*path && fileManager_.lstatInfo(Path(**path)).type != FileType::missing) left.emplace_back(**path);
    }
    for (const std::string& copy : step.keptCopies.value_or(std::vector<std::string>{})) {
      if (fileManager_.lstatInfo(Path(copy)).type != FileType::missing) left.emplace_back(copy);
    }
  }
  return left;
}

std::optional<Path> FileTransactionExecutor::copyOfOriginal(const FileTransactionJournal& journal,
                                                            const std::string& relativePath) const {
  for (const FileTransactionStep& step : journal.steps) {
    if (step.relativePath != relativePath || !step.beforeHash) continue;
    const Path backup = backupURL(journal.operationID, step.relativePath);
    if (hashIfJudged(backup) == step.beforeHash) return backup;
    for (const auto* sibling : {&step.displacedPath, &step.temporaryPath, &step.restorePath, &step.discardedPath}) {
      if (!*sibling || fileManager_.lstatInfo(Path(**sibling)).type == FileType::symlink) continue;
      if (hashIfJudged(Path(**sibling)) == step.beforeHash) return Path(**sibling);
    }
  }
  return std::nullopt;
}

void FileTransactionExecutor::beginChoice(FileTransactionJournal& journal, FileTransactionChoice choice,
                                          const ChoiceRecords& records) const {
  if (journal.choice == choice) return;
  // What the records are made from is kept first: the choice's steps delete the copies the apply left.
  if (records.keepBefore) records.keepBefore(journal);
  journal.choice = choice;
  writeJournal(journal);
}

FileTransactionJournal FileTransactionExecutor::keepFilesAsTheyAre(const Uuid& operationID,
                                                                   const DataRootLock& held,
                                                                   const ChoiceRecords& records) const {
  std::optional<TransactionFolderLock> lock;
  FileTransactionJournal journal = lockedUnfinishedJournal(operationID, held, lock);
  if (!journal.state.isUnfinished()) return journal;
  return keepLocked(std::move(journal), records);
}

FileTransactionJournal FileTransactionExecutor::keepLocked(FileTransactionJournal journal,
                                                           const ChoiceRecords& records) const {
  beginChoice(journal, FileTransactionChoice::keepFiles, records);
  // The siblings are judged by the journal as the apply wrote it.
  removeSpareSiblings(journal, records.heldElsewhere);
  removeEmptyHoldingFolders(journal);
  noteCopiesLeft(journal);
  // The records last, once the files are as they stay: cut before, the start-up carries the choice on.
  FileTransactionJournal ended = journal;
  if (records.kept) records.kept(ended);
  ended.state = FileTransactionJournalState::recovered;
  writeJournal(ended);
  return ended;
}

void FileTransactionExecutor::beginRetry(const Uuid& operationID, const DataRootLock& held) const {
  std::optional<TransactionFolderLock> lock;
  FileTransactionJournal journal = lockedUnfinishedJournal(operationID, held, lock);
  // A choice begun already is what a retry goes on with: it is never written over.
  if (journal.state.isUnfinished() && !journal.choice) beginChoice(journal, FileTransactionChoice::retry, {});
}

FileTransactionJournal FileTransactionExecutor::putOriginalBack(const Uuid& operationID, const DataRootLock& held,
                                                                const ChoiceRecords& records) const {
  std::optional<TransactionFolderLock> lock;
  FileTransactionJournal journal = lockedUnfinishedJournal(operationID, held, lock);
  if (!journal.state.isUnfinished()) return journal;
  return putOriginalBackLocked(std::move(journal), records);
}

FileTransactionJournal FileTransactionExecutor::putOriginalBackLocked(FileTransactionJournal journal,
                                                                      const ChoiceRecords& records) const {
  journal = settledJournal(std::move(journal));
  const Path projectFolder = transactionRoot(journal.projectPath);
  // Every target must still be safe to write before the first is touched.
  for (const FileTransactionStep& step : journal.steps) locateChecked(step.scope, step.relativePath, projectFolder);

  // The choice is recorded with the journal's first change.
  if (!(journal.choice == FileTransactionChoice::originalBack) && records.keepBefore) records.keepBefore(journal);
  journal.choice = FileTransactionChoice::originalBack;
  journal.state = FileTransactionJournalState::rollingBack;
  writeJournal(journal);
  for (std::size_t index = journal.steps.size(); index-- > 0;) {
    FileTransactionStep& step = journal.steps[index];
    // A step that never ran left the target to whoever wrote it; one undone already has its original.
    if (step.state == FileTransactionStepState::pending || step.state == FileTransactionStepState::rolledBack) {
      continue;
    }
    const Path target = locateChecked(step.scope, step.relativePath, projectFolder).target;
    // The user removed the folder the target was in (or put a file there): nothing goes back where they took
    // the folder away, and the content from before stays in the backup.
    if (!step.scope && step.beforeHash && folderGone(target)) {
      step.folderGone = true;
    } else {
      putStepOriginalBack(journal, index, target);
    }
    step.state = FileTransactionStepState::rolledBack;
    writeJournal(journal);
  }
  removeSpareSiblings(journal);
  removeEmptyHoldingFolders(journal);
  noteCopiesLeft(journal);
  removeCreatedFolders(journal);
  // The records go back with the files, before the journal ends: cut before, the start-up carries it on.
  if (records.putBack) records.putBack(journal);
  journal.state = FileTransactionJournalState::rolledBack;
  writeJournal(journal);
  return journal;
}

void FileTransactionExecutor::clearForChoice(const FileTransactionStep& step, const Path& sibling, const Path& target,
                                            const std::optional<std::string>& current) const {
  ensureSiblingPlace(sibling, target);
  if (fileManager_.lstatInfo(sibling).type == FileType::missing) return;
  // Left by a choice or rollback cut short: what the transaction wrote, or content a kept copy holds too.
  const std::optional<std::string> hash = siblingHash(sibling.string(), target);
  const std::vector<std::string> kept = keptContents(step);
  if (hash == step.expectedAfterApply() || (current && hash == current) ||
      (hash && std::find(kept.begin(), kept.end(), *hash) != kept.end())) {
    removeSibling(sibling);
    return;
  }
  throw FileTransactionError::rollbackConflict(step.relativePath);
}

void FileTransactionExecutor::putStepOriginalBack(FileTransactionJournal& journal, std::size_t index,
                                                  const Path& target) const {
  FileTransactionStep& step = journal.steps[index];
  const std::optional<std::string> current = currentContentHash(target);
  if (current == step.beforeHash) return;
  // What the transaction wrote, or nothing, needs no keeping; anything else is someone's and is copied
  // under a name recorded first (so that no copy ever stands unnamed), before anything there moves.
  const bool keepsCurrent = current && current != step.expectedAfterApply();
  if (keepsCurrent) {
    const Path copy = copyForCurrent(step, target, journal.operationID, current);
    std::vector<std::string> recorded = step.keptCopies.value_or(std::vector<std::string>{});
    if (recorded.empty() || recorded.back() != copy.string()) {
      recorded.push_back(copy.string());
      step.keptCopies = std::move(recorded);
      writeJournal(journal);
    }
    if (fileManager_.lstatInfo(copy).type == FileType::missing) copyIntoSibling(target, copy);
    if (currentContentHash(copy) != current) throw FileTransactionError::rollbackConflict(step.relativePath);
  }
  // What comes out of the target is deleted once it is the content just copied or the transaction's own;
  // anything else was written at that very moment, and goes back to the target (discardChecked). A choice
  // repeated after a cut uses the siblings it recorded, so that none is left behind unnamed.
  if (!step.discardedPath) step.discardedPath = siblingTemporaryURL(target, "discarded").string();
  const Path discarded(*step.discardedPath);
  if (!step.beforeHash) {
    // The transaction added the target: originally there was nothing.
    writeJournal(journal);
    clearForChoice(step, discarded, target, current);
    prepareSiblingFolder(discarded);
    fileManager_.moveNoReplace(target, discarded);
    discardChecked(step, target, discarded, std::nullopt, current);
    return;
  }
  const Path backup = backupURL(journal.operationID, step.relativePath);
  if (currentContentHash(backup) != step.beforeHash) throw FileTransactionError::rollbackConflict(step.relativePath);
  if (!step.restorePath) step.restorePath = siblingTemporaryURL(target, "restore").string();
  const Path restore(*step.restorePath);
  writeJournal(journal);
  clearForChoice(step, discarded, target, current);
  if (fileManager_.lstatInfo(restore).type == FileType::missing || currentContentHash(restore) != step.beforeHash) {
    clearForChoice(step, restore, target, current);
    copyIntoSibling(backup, restore);
  }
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
