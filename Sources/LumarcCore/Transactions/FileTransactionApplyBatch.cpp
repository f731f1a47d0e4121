#include <cerrno>
#include <exception>
#include <set>

#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCore/Support/FsExchange.hpp"
#include "LumarcCore/Transactions/FileTransactionApplyRun.hpp"
#include "LumarcCore/Support/OrdinaryErrors.hpp"

// One batch of an apply: stage every step, one sync, one journal write; move every step, one fsync per
// folder, one journal write; then delete what the moves displaced. The protocol is in FileTransaction.hpp.

namespace lumarc {

namespace {

Path stagedCopyOf(const Path& stagingRoot, const std::string& relativePath) {
  return Path(stagingRoot.string() + "/" + relativePath);
}

// Where a step's content from before lies once the step has moved: moved aside (a remove, or two moves), or
// exchanged to the staged copy's name. Nothing for an add, or where neither sibling holds anything.
std::optional<Path> setAsideContent(const FileManager& fileManager, const FileTransactionStep& step) {
  const Path displaced(*step.displacedPath);
  if (fileManager.lstatInfo(displaced).type != FileType::missing) return displaced;
  if (!step.beforeHash || !step.temporaryPath) return std::nullopt;
  const Path exchanged(*step.temporaryPath);
  if (fileManager.lstatInfo(exchanged).type == FileType::missing) return std::nullopt;
  return exchanged;
}

}  // namespace

void FileTransactionExecutor::applyBatch(ApplyRun& run, const FileTransactionBatch& batch) const {
  for (std::size_t index = batch.first; index < batch.end; ++index) stageStep(run, index);
  verifyStaged(run, batch);
  settleOwedSyncs(run);
  for (std::size_t index = batch.first; index < batch.end; ++index) {
    run.journal.steps[index].state = FileTransactionStepState::staged;
  }
  writeJournal(run.journal, &run.encoder);

  std::optional<std::string> lastLook = lookAtTarget(run, batch.first);
  for (std::size_t index = batch.first; index < batch.end; ++index) {
    lastLook = moveStep(run, index, lastLook, index + 1 < batch.end ? std::optional(index + 1) : std::nullopt);
  }
  // The moves were not flushed one by one: each folder they changed is, once, before they are recorded.
  std::set<Path> folders;
  std::set<Path> holdingFolders;
  for (std::size_t index = batch.first; index < batch.end; ++index) {
    folders.insert(run.targets[index].parent_path());
    holdingFolders.insert(holdingFolderOf(run.targets[index]));
    // A skill folder's siblings lie in its holding folder: the moves changed that folder too.
    for (const auto* sibling : {&run.journal.steps[index].temporaryPath, &run.journal.steps[index].displacedPath}) {
      if (*sibling) folders.insert(Path(**sibling).parent_path());
    }
  }
  const auto syncFolders = [&] {
    for (const Path& folder : folders) {
      try {
        fileManager_.syncDirectory(folder);
      } catch (const PlatformError& error) {
        // Emptied by the moves, a holding folder may be removed at once by another writer into the same
        // skills folder (of another data root): what left it lies in the target's folder, flushed here too.
        if (error.errorNumber() != ENOENT || !holdingFolders.contains(folder)) throw;
      }
    }
  };
  syncFolders();
  for (std::size_t index = batch.first; index < batch.end; ++index) {
    run.journal.steps[index].state = FileTransactionStepState::applied;
  }
  writeJournal(run.journal, &run.encoder);

  std::set<Path> renamedInto;
  const std::vector<std::optional<SetAsideHash>> setAside = hashSetAsideFolders(run, batch);
  for (std::size_t index = batch.first; index < batch.end; ++index) {
    discardDisplaced(run, index, run.targets[index], setAside[index - batch.first]);
    if (run.backupByRename[index]) {
      renamedInto.insert(backupURL(run.journal.operationID, run.journal.steps[index].relativePath).parent_path());
    }
  }
  // The backups made by renames are on disk before the journal says anything more (the folders the content
  // left were flushed with the moves' folders above, or are flushed here).
  for (const Path& folder : renamedInto) fileManager_.syncDirectory(folder);
  if (!renamedInto.empty()) syncFolders();
}

void FileTransactionExecutor::intoSiblingFolder(const Path& sibling,
                                                const std::function<void()>& write) const {
  try {
    write();
  } catch (const PlatformError& error) {
    // Another writer into the same skills folder (of another data root) removed the holding folder while it
    // held nothing but its mark: it is made again, once.
    if (error.errorNumber() != ENOENT ||
        fileManager_.lstatInfo(sibling.parent_path()).type != FileType::missing) {
      throw;
    }
    prepareSiblingFolder(sibling);
    write();
  }
}

// Backs up what the step replaces or removes and copies its new content into the "staged" sibling, without
// flushing either (the batch syncs once before it records them); verifyStaged checks both.
void FileTransactionExecutor::stageStep(ApplyRun& run, std::size_t index) const {
  const FileTransactionStep& step = run.journal.steps[index];
  const Location location = locateChecked(step.scope, step.relativePath, run.projectFolder);
  const Path& target = location.target;
  // The target is not hashed here: validation found it holding beforeHash (and removable), moveStep looks again
  // immediately before it moves, and a backup copied below is checked against beforeHash before the journal
  // relies on it. A change made meanwhile is caught by those, before the target is touched.
  if (step.action == FileTransactionAction::remove) {
    backUp(run, index, target);
    prepareSiblingFolder(Path(*step.displacedPath));
    return;
  }

  // Its content was checked before the transaction began; the copy made of it is checked below, before the
  // journal relies on it, so hashing the staged copy again here would only repeat that work.
  const Path stagedCopy = stagedCopyOf(run.stagingRoot, step.relativePath);
  const Path staged(*step.temporaryPath);
  if (fileManager_.statInfo(stagedCopy).type == FileType::missing) {
    throw FileTransactionError::invalidStaging(stagedCopy.string());
  }
  if (fileManager_.lstatInfo(target.parent_path()).type == FileType::missing) {
    // A folder the planner staged private (a host's configuration folder made for its file) is made private.
    const FileInfo stagedFolder = fileManager_.lstatInfo(stagedCopy.parent_path());
    const bool privateFolder = stagedFolder.type == FileType::directory && (stagedFolder.permissions & 077) == 0;
    fileManager_.createDirectories(target.parent_path(), privateFolder ? 0700 : 0777 & ~run.clearedBits,
                                   Durability::deferred);
    run.owedSyncs.push_back(target.parent_path());
  }
  removeSibling(Path(*step.displacedPath));
  removeSibling(staged);
  prepareSiblingFolder(staged);
  // An old folder on the backup's mount becomes the backup by a rename once the exchange has set it aside
  // (discardDisplaced), instead of being copied here: recovery finds it at the sibling where the exchange left
  // it until then (settleBackup).
  if (step.beforeHash) {
    const bool folderUpdate = step.action == FileTransactionAction::update &&
                              fileManager_.lstatInfo(target).type == FileType::directory;
    const std::optional<std::uint64_t> stagedMount =
        folderUpdate ? fileManager_.mountOf(staged.parent_path()) : std::nullopt;
    run.backupByRename[index] =
        stagedMount && stagedMount == fileManager_.mountOf(operationFolder(run.journal.operationID));
    if (!run.backupByRename[index]) backUp(run, index, target);
  }
  intoSiblingFolder(
      staged, [&] { fileManager_.copyItem(stagedCopy, staged, Durability::deferred, run.clearedBits); });
  run.owedSyncs.push_back(staged.parent_path());
  // A replaced regular file keeps its permission bits: host configuration files may be private.
  const FileInfo old = fileManager_.lstatInfo(target);
  const FileInfo fresh = fileManager_.lstatInfo(staged);
  if (old.type == FileType::regular && fresh.type == FileType::regular && old.permissions != fresh.permissions) {
    fileManager_.setPermissions(staged, old.permissions);
  }
}

namespace {

// One content a batch check expects at a path.
struct ExpectedContent {
  std::size_t step;
  Path path;
  std::optional<std::string> hash;
  bool staged;  // a "staged" sibling (else a backup)
};

}  // namespace

void FileTransactionExecutor::verifyStaged(ApplyRun& run, const FileTransactionBatch& batch) const {
  std::vector<ExpectedContent> expected;
  for (std::size_t index = batch.first; index < batch.end; ++index) {
    const FileTransactionStep& step = run.journal.steps[index];
    if (step.beforeHash && !run.backupByRename[index]) {
      expected.push_back({index, backupURL(run.journal.operationID, step.relativePath), step.beforeHash, false});
    }
    if (step.temporaryPath) expected.push_back({index, Path(*step.temporaryPath), step.afterHash, true});
  }
  const std::vector<std::optional<std::string>> found =
      workerPool_.map(expected.size(), [&](std::size_t at) { return currentContentHash(expected[at].path); });
  for (std::size_t at = 0; at < expected.size(); ++at) {
    if (found[at] == expected[at].hash) continue;
    const FileTransactionStep& step = run.journal.steps[expected[at].step];
    if (!expected[at].staged) throw FileTransactionError::staleFile(step.relativePath);
    // Recorded in the journal; rollback removes it.
    ignoringOrdinaryErrors([&] { removeSibling(expected[at].path); });
    throw FileTransactionError::invalidStaging(stagedCopyOf(run.stagingRoot, step.relativePath).string());
  }
}

void FileTransactionExecutor::backUp(ApplyRun& run, std::size_t index, const Path& target) const {
  const FileTransactionStep& step = run.journal.steps[index];
  const Path backup = backupURL(run.journal.operationID, step.relativePath);
  createParentFolders(backup);
  fileManager_.copyItem(target, backup, Durability::deferred);
  run.owedSyncs.push_back(backup.parent_path());
}

std::optional<std::string> FileTransactionExecutor::lookAtTarget(const ApplyRun& run, std::size_t index) const {
  const FileTransactionStep& step = run.journal.steps[index];
  return currentContentHash(locateChecked(step.scope, step.relativePath, run.projectFolder).target);
}

// Puts the new content in, unflushed, and checks what came in. An existing target is exchanged with its staged
// copy in one step, so that a host never finds its file missing: the old content then lies at the staged
// copy's name (where the file system cannot exchange, it moves aside to the "previous" sibling first). The
// journal says "staged" meanwhile; recovery tells from the siblings' hashes how far the step got.
std::optional<std::string> FileTransactionExecutor::moveStep(ApplyRun& run, std::size_t index,
                                                             const std::optional<std::string>& lastLook,
                                                             std::optional<std::size_t> next) const {
  const FileTransactionStep& step = run.journal.steps[index];
  const Location location = locateChecked(step.scope, step.relativePath, run.projectFolder);
  const Path& target = location.target;
  const Path displaced(*step.displacedPath);

  // The last look before the old content moves, taken after everything before it had moved: the user or a
  // host may have written the target since.
  if (lastLook != step.beforeHash) giveTargetBack(run, index, target);
  if (step.action == FileTransactionAction::remove) {
    intoSiblingFolder(displaced,
                      [&] { fileManager_.moveNoReplace(target, displaced, Durability::deferred); });
    // Something written at the path while the old content lay aside is someone's new file.
    if (fileManager_.lstatInfo(target).type != FileType::missing) giveTargetBack(run, index, target);
    return next ? lookAtTarget(run, *next) : std::nullopt;
  }
  try {
    if (step.beforeHash) {
      swapIn(Path(*step.temporaryPath), target, displaced, Durability::deferred);
    } else {
      fileManager_.moveNoReplace(Path(*step.temporaryPath), target, Durability::deferred);
    }
  } catch (const PlatformError& error) {
    // Written at the path while the old content lay aside: that is someone's newest content.
    if (error.errorNumber() != EEXIST) throw;
    giveTargetBack(run, index, target);
  }
  // At once, before anything else can happen at the path: an edit that lands later is someone's newest
  // content. The next step's target is looked at meanwhile (a look changes nothing); its failure counts only
  // once this step's check has passed, as it would one step later.
  std::optional<std::string> cameIn;
  std::optional<std::string> nextLook;
  std::exception_ptr nextFailure;
  workerPool_.forEach(next ? 2 : 1, [&](std::size_t piece) {
    if (piece == 0) {
      cameIn = currentContentHash(target);
      return;
    }
    try {
      nextLook = lookAtTarget(run, *next);
    } catch (...) {  // rethrown below, unchanged
      nextFailure = std::current_exception();
    }
  });
  if (cameIn.value_or("") != *step.afterHash) throw FileTransactionError::staleFile(step.relativePath);
  if (nextFailure) std::rethrow_exception(nextFailure);
  return nextLook;
}

// Only the old folders that are renamed into the backup: a rename deletes nothing, so content written to such a
// folder after this look is kept in the backup as it would be when written after a look made just before the
// rename (a program holding one of its files open can write there at any time). Content that is deleted is
// hashed by discardDisplaced immediately before it goes.
std::vector<std::optional<FileTransactionExecutor::SetAsideHash>> FileTransactionExecutor::hashSetAsideFolders(
    const ApplyRun& run, const FileTransactionBatch& batch) const {
  std::vector<std::optional<SetAsideHash>> setAside(batch.end - batch.first);
  std::vector<std::size_t> renamed;
  for (std::size_t index = batch.first; index < batch.end; ++index) {
    if (run.backupByRename[index]) renamed.push_back(index);
  }
  workerPool_.forEach(renamed.size(), [&](std::size_t at) {
    const std::size_t index = renamed[at];
    // A failure is met again by discardDisplaced's own look, in step order, after the steps before it are done.
    ignoringOrdinaryErrors([&] {
      const std::optional<Path> aside = setAsideContent(fileManager_, run.journal.steps[index]);
      if (aside) setAside[index - batch.first] = SetAsideHash{*aside, currentContentHash(*aside)};
    });
  });
  return setAside;
}

void FileTransactionExecutor::discardDisplaced(ApplyRun& run, std::size_t index, const Path& target,
                                               const std::optional<SetAsideHash>& setAside) const {
  FileTransactionStep& step = run.journal.steps[index];
  const Path displaced(*step.displacedPath);
  const std::optional<Path> found = setAsideContent(fileManager_, step);
  if (!found) return;  // an add: nothing lay there
  const Path& aside = *found;
  // The hash taken on the worker pool stands only for a rename into the backup, and only where the content
  // still lies where it was hashed; anything else is looked at now.
  const bool hashedForRename = setAside && run.backupByRename[index] && setAside->aside == aside;
  if ((hashedForRename ? setAside->hash : currentContentHash(aside)) == step.beforeHash) {
    retireOldContent(run, index, aside);
    return;
  }
  // Written to while it lay aside (by a program that had it open): the newest content, which goes back. The
  // new content makes way into its "staged" sibling, unless it was changed too: then everything stays where
  // it is and the rollback reports the conflict.
  if (aside != displaced) {
    if (currentContentHash(target) != step.afterHash) throw FileTransactionError::staleFile(step.relativePath);
    exchangeEntries(fileManager_, aside, target);
    step.state = FileTransactionStepState::pending;
    throw FileTransactionError::staleFile(step.relativePath);
  }
  if (step.action != FileTransactionAction::remove &&
      !moveExpected(target, Path(*step.temporaryPath), step.afterHash)) {
    throw FileTransactionError::staleFile(step.relativePath);
  }
  giveTargetBack(run, index, target);
}

void FileTransactionExecutor::retireOldContent(ApplyRun& run, std::size_t index, const Path& aside) const {
  if (!run.backupByRename[index]) {
    removeSibling(aside);
    return;
  }
  const Path backup = backupURL(run.journal.operationID, run.journal.steps[index].relativePath);
  createParentFolders(backup);
  fileManager_.moveNoReplace(aside, backup, Durability::deferred);
}

void FileTransactionExecutor::giveTargetBack(ApplyRun& run, std::size_t index, const Path& target) const {
  FileTransactionStep& step = run.journal.steps[index];
  const Path displaced(*step.displacedPath);
  if (fileManager_.lstatInfo(displaced).type != FileType::missing) {
    if (fileManager_.lstatInfo(target).type == FileType::missing) {
      fileManager_.moveNoReplace(displaced, target);
    } else if (currentContentHash(displaced) == step.beforeHash) {
      // A newer content took the target while the old one lay aside; the old one is, or becomes, the backup.
      retireOldContent(run, index, displaced);
    } else {
      throw FileTransactionError::staleFile(step.relativePath);  // two contents of others: both stay
    }
  }
  // The target holds what someone else left there and the step's own content is at most in its "staged"
  // sibling: for rollback the step was never done.
  step.state = FileTransactionStepState::pending;
  throw FileTransactionError::staleFile(step.relativePath);
}

// One sync per file system, however many folders on it hold content written without a flush.
void FileTransactionExecutor::settleOwedSyncs(ApplyRun& run) const {
  std::set<dev_t> devices;
  for (const Path& folder : run.owedSyncs) {
    const FileInfo info = fileManager_.statInfo(folder);
    if (info.type == FileType::directory && devices.insert(info.device).second) fileManager_.syncFileSystem(folder);
  }
  run.owedSyncs.clear();
}

}  // namespace lumarc
