/*
 * Carries out a deployment plan as a journaled sequence of file changes. One operation folder
 * holds the journal, and each step advances its state there as files move. An add or update goes
 * through a staged sibling of the target, while a replaced or removed file is set aside under
 * another sibling name. When a step throws, the changes are rolled back, the outcome is recorded
 * and the original error goes on to the caller. The data root lock must be held throughout, and
 * the journal must reach the disk before the first target is touched.
 */
#include "LumarcCore/FileTransaction.hpp"
#include "LumarcCore/Support/TransactionFolderLock.hpp"

// Apply: the operation, its journal and the steps, and what happens when a step fails.

namespace lumarc {

// What the steps of one run share. Step functions keep references into journal.steps, so that
// vector must not grow once the first step has begun.
struct FileTransactionExecutor::ApplyRun {
  Path stagingRoot;
  Path projectFolder;
  FileTransactionJournal journal;
};

TransactionResult FileTransactionExecutor::apply(const DeploymentPlan& plan, const Path& stagingRoot) const {
  const DataRootLock lock(dataRoot());
  return applyHoldingDataRoot(plan, stagingRoot);
}

// For a caller that already holds the data root lock: the parameter is only proof of that and is
// not read.
TransactionResult FileTransactionExecutor::apply(const DeploymentPlan& plan, const Path& stagingRoot,
                                                 const DataRootLock& /*held*/) const {
  return applyHoldingDataRoot(plan, stagingRoot);
}

TransactionResult FileTransactionExecutor::applyHoldingDataRoot(const DeploymentPlan& plan,
                                                                const Path& stagingRoot) const {
  const Path projectFolder = FileManager::resolve(plan.projectPath);
  // Validation comes before the operation folder is created, so a refused plan leaves no journal
  // behind.
  validate(plan, stagingRoot, projectFolder);

  const Uuid operationID = idGenerator_();
  if (fileManager_.lstatInfo(operationsRoot_).type == FileType::missing) {
    fileManager_.createDirectories(operationsRoot_);
  }
  // Never createDirectories here: an identifier that names an existing operation must fail, not reuse it.
  fileManager_.createDirectory(operationFolder(operationID));
  // Held until apply returns, so that no recovery or rollback elsewhere takes this transaction for a dead one.
  const auto folderLock = TransactionFolderLock::tryAcquire(operationFolder(operationID));
  if (!folderLock) throw PlatformError("lock operation", operationFolder(operationID), EWOULDBLOCK);

  ApplyRun run{stagingRoot, projectFolder, {}};
  run.journal.operationID = operationID;
  run.journal.projectPath = projectFolder.string();
  run.journal.planID = plan.id;
  run.journal.planDigest = plan.digest;
  run.journal.createdAt = clock_();
  run.journal.state = std::string(FileTransactionJournalState::applying);
  run.journal.ownershipReceipt = plan.ownershipReceipt;
  run.journal.metadata = plan.metadata;
  // Every step starts as pending. A removal gets only a displaced path, since it has no new
  // content to stage; an add or update gets both sibling names.
  for (const PlannedChange& change : plan.changes) {
    FileTransactionStep step(change.relativePath, change.action, change.beforeHash, change.afterHash,
                             std::string(FileTransactionStepState::pending), std::nullopt, std::nullopt,
                             change.scope);
    // The siblings are named before anything is written, so the first journal already tells a later rollback
    // where a copy cut short by a crash may lie.
    const Path target = locate(change.scope, change.relativePath, projectFolder).target;
    if (change.action == "remove") {
      step.displacedPath = siblingTemporaryURL(target, "removed").string();
    } else {
      step.temporaryPath = siblingTemporaryURL(target, "staged").string();
      step.displacedPath = siblingTemporaryURL(target, "previous").string();
    }
    run.journal.steps.push_back(std::move(step));
  }
  writeJournal(run.journal);

  try {
    // Steps run in plan order and the first one to throw ends the loop, so later steps are still
    // pending when the rollback begins.
    for (std::size_t index = 0; index < run.journal.steps.size(); ++index) applyStep(run, index);
    run.journal.state = std::string(FileTransactionJournalState::applied);
    writeJournal(run.journal);

    TransactionResult result{operationID, journalURL(operationID), {}};
    for (const PlannedChange& change : plan.changes) {
      // A scoped change is reported by its full target path, any other by its path as the plan
      // gives it.
      result.changedPaths.push_back(change.scope ? locate(change.scope, change.relativePath, projectFolder).target.string()
                                                 : change.relativePath);
    }
    return result;
  } catch (const SimulatedCrash&) {
    throw;  // the process is gone as far as the disk can tell: nothing more may reach it
  } catch (...) {
    // Apart from a simulated crash, recordFailure swallows its own errors, so the rethrow below
    // passes on the one that stopped the step.
    recordFailure(run);
    throw;
  }
}

// The target must still have the content the plan was made against. For an add, beforeHash is
// empty, so a file that has since appeared at the target makes the step stale.
void FileTransactionExecutor::applyStep(ApplyRun& run, std::size_t index) const {
  const FileTransactionStep& step = run.journal.steps[index];
  const Location location = locateChecked(step.scope, step.relativePath, run.projectFolder);
  if (currentContentHash(location.target) != step.beforeHash) throw FileTransactionError::staleFile(step.relativePath);
  if (step.action == "remove") {
    applyRemove(run, index, location);
  } else {
    applyAddOrUpdate(run, index, location);
  }
}

void FileTransactionExecutor::backUp(ApplyRun& run, std::size_t index, const Path& target) const {
  const FileTransactionStep& step = run.journal.steps[index];
  const Path backup = backupURL(run.journal.operationID, step.relativePath);
  createParentFolders(backup);
  fileManager_.copyItem(target, backup);
  // Hashing the copy rather than the target catches both an edit made since the first check and a
  // copy that went wrong.
  if (currentContentHash(backup) != step.beforeHash) throw FileTransactionError::staleFile(step.relativePath);
}

void FileTransactionExecutor::applyRemove(ApplyRun& run, std::size_t index, const Location& location) const {
  FileTransactionStep& step = run.journal.steps[index];
  const Path removed = Path(*step.displacedPath);

  backUp(run, index, location.target);
  step.state = std::string(FileTransactionStepState::staged);
  writeJournal(run.journal);

  // The target is hashed again because it could have changed while the backup and the journal were
  // being written.
  if (currentContentHash(location.target) != step.beforeHash) throw FileTransactionError::staleFile(step.relativePath);
  fileManager_.moveNoReplace(location.target, removed);
  step.state = std::string(FileTransactionStepState::oldMoved);
  writeJournal(run.journal);

  // The file moved aside must be the expected one, and nothing may have taken its place at the
  // target in the meantime.
  if (currentContentHash(removed) != step.beforeHash || currentContentHash(location.target)) {
    throw FileTransactionError::staleFile(step.relativePath);
  }
  step.state = std::string(FileTransactionStepState::applied);
  writeJournal(run.journal);
  // The displaced file goes only after the journal says applied; until then it is still there for
  // a rollback to find. The backup stays.
  removeSibling(removed);
}

void FileTransactionExecutor::applyAddOrUpdate(ApplyRun& run, std::size_t index, const Location& location) const {
  FileTransactionStep& step = run.journal.steps[index];
  const Path& target = location.target;
  const Path stagedCopy = Path(run.stagingRoot.string() + "/" + step.relativePath);
  const Path staged = Path(*step.temporaryPath);
  const Path previous = Path(*step.displacedPath);

  // The staged content is checked before the target's folders are created or a backup is made, so
  // bad staging leaves the target's surroundings as they were.
  if (fileManager_.statInfo(stagedCopy).type == FileType::missing || currentContentHash(stagedCopy) != step.afterHash) {
    throw FileTransactionError::invalidStaging(stagedCopy.string());
  }
  createParentFolders(target);
  if (step.beforeHash) backUp(run, index, target);

  // Both sibling names have to be free, or the copy and the later move that does not replace would
  // run into leftovers.
  removeSibling(staged);
  removeSibling(previous);
  fileManager_.copyItem(stagedCopy, staged);
  // A replaced regular file keeps its permission bits: host configuration files may be private.
  const FileInfo old = fileManager_.lstatInfo(target);
  const FileInfo fresh = fileManager_.lstatInfo(staged);
  if (old.type == FileType::regular && fresh.type == FileType::regular && old.permissions != fresh.permissions) {
    fileManager_.setPermissions(staged, old.permissions);
  }
  // Checks the copy that will be moved into place, not the staging folder's file that was hashed
  // above.
  if (currentContentHash(staged) != step.afterHash) {
    try {
      removeSibling(staged);
    } catch (const PlatformError&) {
      // the copy is recorded in the journal; rollback removes it
    }
    throw FileTransactionError::invalidStaging(stagedCopy.string());
  }
  step.state = std::string(FileTransactionStepState::staged);
  writeJournal(run.journal);

  // Between this move and the next the target does not exist. The oldMoved state tells a reader of
  // the journal that the old file now lies at the displaced path. An add skips this and goes from
  // staged straight to applied.
  if (fileManager_.lstatInfo(target).type != FileType::missing) {
    fileManager_.moveNoReplace(target, previous);
    step.state = std::string(FileTransactionStepState::oldMoved);
    writeJournal(run.journal);
  }
  fileManager_.moveNoReplace(staged, target);
  // A target that has vanished reads as an empty hash and so counts as a mismatch.
  if (currentContentHash(target).value_or("") != *step.afterHash) throw FileTransactionError::staleFile(step.relativePath);

  step.state = std::string(FileTransactionStepState::applied);
  writeJournal(run.journal);
  removeSibling(previous);
}

void FileTransactionExecutor::recordFailure(ApplyRun& run) const {
  FileTransactionJournal rebuilt = run.journal;
  // The failure may have come while the final journal was being written, when the state in memory
  // already said applied; the rollback has to start from applying.
  rebuilt.state = std::string(FileTransactionJournalState::applying);
  bool rolledBack = false;
  try {
    rollbackLocked(rebuilt);
    rolledBack = true;
  } catch (const SimulatedCrash&) {
    throw;
  } catch (...) {
    // the journal says "failed" below and recovery retries; the error that stopped apply is the one reported
  }
  FileTransactionJournal outcome = rebuilt;
  try {
    // The journal on disk is preferred, as it holds what was last written; the copy in memory
    // serves only if it cannot be loaded.
    outcome = loadJournal(rebuilt.operationID);
  } catch (const SimulatedCrash&) {
    throw;
  } catch (...) {
  }
  outcome.state = std::string(rolledBack ? FileTransactionJournalState::failedRolledBack
                                         : FileTransactionJournalState::failed);
  try {
    writeJournal(outcome);
  } catch (const SimulatedCrash&) {
    throw;
  } catch (...) {
  }
}

}  // namespace lumarc
