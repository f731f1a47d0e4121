#include <cerrno>
#include <set>

#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCore/Support/DataRootFolders.hpp"
#include "LumarcCore/Support/OrdinaryErrors.hpp"
#include "LumarcCore/Support/TransactionFolderLock.hpp"

// Apply: the operation, its journal and the steps, and what happens when a step fails.

namespace lumarc {

struct FileTransactionExecutor::ApplyRun {
  Path stagingRoot;
  Path projectFolder;
  // What the process umask withholds from group and others: taken away from everything new the transaction
  // creates at its targets. The owner's bits stay as the content needs them (a script stays executable).
  mode_t clearedBits = 0;
  FileTransactionJournal journal;
  // Per step: whether its "staged" sibling may be copied ahead of its turn, and whether that copy was made
  // and flushed.
  std::vector<bool> mayPrepare;
  std::vector<bool> prepared;
  // Folders holding content written without a flush of its own: their file systems are synced before the
  // journal next records a step.
  std::vector<Path> owedSyncs;
  FileTransactionJournalEncoder encoder;
};

namespace {

// A step's sibling may be copied early only when no other step's target holds the folder it lands in: such a
// step hashes, backs up or moves that folder, and must neither see the sibling nor carry it away.
// The targets are standardised, so a text comparison of whole components decides.
std::vector<bool> stepsThatMayPrepare(const std::vector<Path>& targets, const std::vector<bool>& copiesIn) {
  std::vector<std::string> folders;
  folders.reserve(targets.size());
  for (const Path& target : targets) folders.push_back(target.string() + "/");
  std::vector<bool> result(targets.size(), false);
  for (std::size_t index = 0; index < targets.size(); ++index) {
    if (!copiesIn[index]) continue;
    const std::string parent = targets[index].parent_path().string() + "/";
    bool alone = true;
    for (std::size_t other = 0; other < targets.size() && alone; ++other) {
      if (other != index && parent.starts_with(folders[other])) alone = false;
    }
    result[index] = alone;
  }
  return result;
}

Path stagedCopyOf(const Path& stagingRoot, const std::string& relativePath) {
  return Path(stagingRoot.string() + "/" + relativePath);
}

}  // namespace

TransactionResult FileTransactionExecutor::apply(const DeploymentPlan& plan, const Path& stagingRoot) const {
  const DataRootLock lock(dataRoot());
  return applyHoldingDataRoot(plan, stagingRoot);
}

TransactionResult FileTransactionExecutor::apply(const DeploymentPlan& plan, const Path& stagingRoot,
                                                 const DataRootLock& held) const {
  held.requireGuarding(dataRoot());
  return applyHoldingDataRoot(plan, stagingRoot);
}

TransactionResult FileTransactionExecutor::applyHoldingDataRoot(const DeploymentPlan& plan,
                                                                const Path& stagingRoot) const {
  const Path projectFolder = FileManager::standardize(plan.projectPath);
  validate(plan, stagingRoot, projectFolder);

  const Uuid operationID = idGenerator_();
  if (fileManager_.lstatInfo(operationsRoot_).type == FileType::missing) {
    createFoldersInDataRoot(fileManager_, dataRoot(), operationsRoot_);
  }
  // Never createDirectories here: an identifier that names an existing operation must fail, not reuse it.
  fileManager_.createDirectory(operationFolder(operationID));
  // Held until apply returns, so that no recovery or rollback elsewhere takes this transaction for a dead one.
  const auto folderLock = TransactionFolderLock::tryAcquire(operationFolder(operationID));
  if (!folderLock) throw PlatformError("lock operation", operationFolder(operationID), EWOULDBLOCK);

  ApplyRun run{stagingRoot,
               projectFolder,
               static_cast<mode_t>(FileManager::creationMask() & 077),
               {},
               {},
               std::vector<bool>(plan.changes.size(), false),
               {},
               {}};
  // Version folders that links point to and stored objects a lock names may have been written without a flush
  // of their own (a plan flushes them, but nothing proves this plan's did): they are on disk before the journal
  // records the first step, which may rely on them.
  run.owedSyncs.push_back(dataRoot());
  if (versionsRoot_) run.owedSyncs.push_back(*versionsRoot_);
  std::vector<Path> targets;
  std::vector<bool> copiesIn;
  run.journal.operationID = operationID;
  run.journal.projectPath = projectFolder.string();
  run.journal.planID = plan.id;
  run.journal.planDigest = plan.digest;
  run.journal.createdAt = clock_();
  run.journal.state = FileTransactionJournalState::applying;
  run.journal.ownershipReceipt = plan.ownershipReceipt;
  run.journal.metadata = plan.metadata;
  for (const PlannedChange& change : plan.changes) {
    // Validation accepted only "add", "update" and "remove".
    const FileTransactionAction action(change.action);
    FileTransactionStep step(change.relativePath, action, change.beforeHash, change.afterHash,
                             FileTransactionStepState::pending, std::nullopt, std::nullopt, change.scope);
    // The siblings are named before anything is written, so the first journal already tells a later rollback
    // where a copy cut short by a crash may lie.
    const Path target = locate(change.scope, change.relativePath, projectFolder).target;
    targets.push_back(FileManager::standardize(target));
    copiesIn.push_back(action != FileTransactionAction::remove);
    if (action == FileTransactionAction::remove) {
      step.displacedPath = siblingTemporaryURL(target, "removed").string();
    } else {
      step.temporaryPath = siblingTemporaryURL(target, "staged").string();
      step.displacedPath = siblingTemporaryURL(target, "previous").string();
    }
    run.journal.steps.push_back(std::move(step));
  }
  run.mayPrepare = stepsThatMayPrepare(targets, copiesIn);
  writeJournal(run.journal, &run.encoder);

  try {
    for (std::size_t index = 0; index < run.journal.steps.size(); ++index) applyStep(run, index);
    run.journal.state = FileTransactionJournalState::applied;
    writeJournal(run.journal, &run.encoder);

    TransactionResult result{operationID, journalURL(operationID), {}};
    for (const PlannedChange& change : plan.changes) {
      result.changedPaths.push_back(change.scope ? locate(change.scope, change.relativePath, projectFolder).target.string()
                                                 : change.relativePath);
    }
    return result;
  } catch (const std::exception&) {
    // A SimulatedCrash is no std::exception: the process is gone as far as the disk can tell, and nothing
    // more may reach it.
    recordFailure(run);
    throw;
  }
}

void FileTransactionExecutor::applyStep(ApplyRun& run, std::size_t index) const {
  const FileTransactionStep& step = run.journal.steps[index];
  const Location location = locateChecked(step.scope, step.relativePath, run.projectFolder);
  if (currentContentHash(location.target) != step.beforeHash) throw FileTransactionError::staleFile(step.relativePath);
  if (step.action == FileTransactionAction::remove) {
    applyRemove(run, index, location);
  } else {
    applyAddOrUpdate(run, index, location);
  }
}

void FileTransactionExecutor::backUp(ApplyRun& run, std::size_t index, const Path& target) const {
  const FileTransactionStep& step = run.journal.steps[index];
  const Path backup = backupURL(run.journal.operationID, step.relativePath);
  createParentFolders(backup);
  fileManager_.copyItem(target, backup, Durability::deferred);
  run.owedSyncs.push_back(backup.parent_path());
  if (currentContentHash(backup) != step.beforeHash) throw FileTransactionError::staleFile(step.relativePath);
}

void FileTransactionExecutor::applyRemove(ApplyRun& run, std::size_t index, const Location& location) const {
  FileTransactionStep& step = run.journal.steps[index];
  const Path removed = Path(*step.displacedPath);

  backUp(run, index, location.target);
  settleOwedSyncs(run);
  step.state = FileTransactionStepState::staged;
  writeJournal(run.journal, &run.encoder);

  if (currentContentHash(location.target) != step.beforeHash) giveTargetBack(run, index, location.target);
  fileManager_.moveNoReplace(location.target, removed);
  step.state = FileTransactionStepState::oldMoved;
  writeJournal(run.journal, &run.encoder);

  // Something written at the path while the old content lay aside is someone's new file.
  if (fileManager_.lstatInfo(location.target).type != FileType::missing) {
    giveTargetBack(run, index, location.target);
  }
  step.state = FileTransactionStepState::applied;
  writeJournal(run.journal, &run.encoder);
  discardDisplaced(run, index, location.target);
}

void FileTransactionExecutor::applyAddOrUpdate(ApplyRun& run, std::size_t index, const Location& location) const {
  FileTransactionStep& step = run.journal.steps[index];
  const Path& target = location.target;
  const Path stagedCopy = stagedCopyOf(run.stagingRoot, step.relativePath);
  const Path staged = Path(*step.temporaryPath);
  const Path previous = Path(*step.displacedPath);

  // Its content was checked before the transaction began; the copy made of it is checked below, before the
  // journal relies on it, so hashing the staged copy again here would only repeat that work.
  if (fileManager_.statInfo(stagedCopy).type == FileType::missing) {
    throw FileTransactionError::invalidStaging(stagedCopy.string());
  }
  createParentFolders(target, 0777 & ~run.clearedBits);
  if (step.beforeHash) backUp(run, index, target);

  if (run.mayPrepare[index] && !run.prepared[index]) prepareStagedSiblings(run, index);
  removeSibling(previous);
  if (!run.prepared[index] || fileManager_.lstatInfo(staged).type == FileType::missing) {
    removeSibling(staged);
    fileManager_.copyItem(stagedCopy, staged, Durability::immediate, run.clearedBits);
  }
  // A replaced regular file keeps its permission bits: host configuration files may be private.
  const FileInfo old = fileManager_.lstatInfo(target);
  const FileInfo fresh = fileManager_.lstatInfo(staged);
  if (old.type == FileType::regular && fresh.type == FileType::regular && old.permissions != fresh.permissions) {
    fileManager_.setPermissions(staged, old.permissions);
  }
  if (currentContentHash(staged) != step.afterHash) {
    ignoringOrdinaryErrors([&] { removeSibling(staged); });  // recorded in the journal; rollback removes it
    throw FileTransactionError::invalidStaging(stagedCopy.string());
  }
  settleOwedSyncs(run);
  step.state = FileTransactionStepState::staged;
  writeJournal(run.journal, &run.encoder);

  // The last look before the old content moves: the user or a host may have written the target since.
  if (currentContentHash(target) != step.beforeHash) giveTargetBack(run, index, target);
  if (step.beforeHash) {
    fileManager_.moveNoReplace(target, previous);
    step.state = FileTransactionStepState::oldMoved;
    writeJournal(run.journal, &run.encoder);
  }
  try {
    fileManager_.moveNoReplace(staged, target);
  } catch (const PlatformError& error) {
    // Written at the path while the old content lay aside: that is someone's newest content.
    if (error.errorNumber() != EEXIST) throw;
    giveTargetBack(run, index, target);
  }
  if (currentContentHash(target).value_or("") != *step.afterHash) throw FileTransactionError::staleFile(step.relativePath);

  step.state = FileTransactionStepState::applied;
  writeJournal(run.journal, &run.encoder);
  discardDisplaced(run, index, target);
}

void FileTransactionExecutor::discardDisplaced(ApplyRun& run, std::size_t index, const Path& target) const {
  const FileTransactionStep& step = run.journal.steps[index];
  const Path displaced(*step.displacedPath);
  if (fileManager_.lstatInfo(displaced).type == FileType::missing) return;  // an add: nothing lay there
  if (currentContentHash(displaced) == step.beforeHash) {
    removeSibling(displaced);
    return;
  }
  // Written to while it lay aside (by a program that had it open): the newest content, which goes back. The
  // new content makes way into its "staged" sibling, unless it was changed too: then everything stays where
  // it is and the rollback reports the conflict.
  if (step.action != FileTransactionAction::remove &&
      !moveExpected(target, Path(*step.temporaryPath), step.afterHash)) {
    throw FileTransactionError::staleFile(step.relativePath);
  }
  giveTargetBack(run, index, target);
}

void FileTransactionExecutor::giveTargetBack(ApplyRun& run, std::size_t index, const Path& target) const {
  FileTransactionStep& step = run.journal.steps[index];
  const Path displaced(*step.displacedPath);
  if (fileManager_.lstatInfo(displaced).type != FileType::missing) {
    if (fileManager_.lstatInfo(target).type == FileType::missing) {
      fileManager_.moveNoReplace(displaced, target);
    } else if (currentContentHash(displaced) == step.beforeHash) {
      // A newer content took the target while the old one lay aside; the old one is in the backup.
      removeSibling(displaced);
    } else {
      throw FileTransactionError::staleFile(step.relativePath);  // two contents of others: both stay
    }
  }
  // The target holds what someone else left there and the step's own content is at most in its "staged"
  // sibling: for rollback the step was never done.
  step.state = FileTransactionStepState::pending;
  throw FileTransactionError::staleFile(step.relativePath);
}

// Copies the staged content into the "staged" siblings of this step and of every later one that may take it
// early and whose folder exists, without flushing each copy; the file systems they lie on are synced once, before
// the journal records the next step. Nothing relies on these copies until a step's "staged" state is written;
// until then they are siblings the first journal already named, which rollback deletes for a step still
// pending. Each step still checks its sibling's hash before it records it.
void FileTransactionExecutor::prepareStagedSiblings(ApplyRun& run, std::size_t from) const {
  for (std::size_t index = from; index < run.journal.steps.size(); ++index) {
    const FileTransactionStep& step = run.journal.steps[index];
    if (!run.mayPrepare[index] || run.prepared[index] || !step.temporaryPath) continue;
    const Path staged = Path(*step.temporaryPath);
    const Path stagedCopy = stagedCopyOf(run.stagingRoot, step.relativePath);
    const FileInfo folder = fileManager_.lstatInfo(staged.parent_path());
    if (folder.type != FileType::directory || fileManager_.statInfo(stagedCopy).type == FileType::missing) continue;
    removeSibling(staged);
    fileManager_.copyItem(stagedCopy, staged, Durability::deferred, run.clearedBits);
    run.prepared[index] = true;
    run.owedSyncs.push_back(staged.parent_path());
  }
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

void FileTransactionExecutor::recordFailure(ApplyRun& run) const {
  FileTransactionJournal rebuilt = run.journal;
  rebuilt.state = FileTransactionJournalState::applying;
  // The error that stopped apply is the one reported. A rollback that fails leaves the journal "failed",
  // which recovery retries; a journal that cannot be read back or written is as good as the rebuilt one.
  const bool rolledBack = ignoringOrdinaryErrors([&] { rollbackLocked(rebuilt); });
  FileTransactionJournal outcome = rebuilt;
  ignoringOrdinaryErrors([&] { outcome = loadJournal(rebuilt.operationID); });
  outcome.state =
      rolledBack ? FileTransactionJournalState::failedRolledBack : FileTransactionJournalState::failed;
  ignoringOrdinaryErrors([&] { writeJournal(outcome); });
}

}  // namespace lumarc
