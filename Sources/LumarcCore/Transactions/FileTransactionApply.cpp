#include <set>

#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCore/Support/TransactionFolderLock.hpp"

// Apply: the operation, its journal and the steps, and what happens when a step fails.

namespace lumarc {

struct FileTransactionExecutor::ApplyRun {
  Path stagingRoot;
  Path projectFolder;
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

}  // namespace

TransactionResult FileTransactionExecutor::apply(const DeploymentPlan& plan, const Path& stagingRoot) const {
  const DataRootLock lock(dataRoot());
  return applyHoldingDataRoot(plan, stagingRoot);
}

TransactionResult FileTransactionExecutor::apply(const DeploymentPlan& plan, const Path& stagingRoot,
                                                 const DataRootLock& /*held*/) const {
  return applyHoldingDataRoot(plan, stagingRoot);
}

TransactionResult FileTransactionExecutor::applyHoldingDataRoot(const DeploymentPlan& plan,
                                                                const Path& stagingRoot) const {
  const Path projectFolder = FileManager::resolve(plan.projectPath);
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

  ApplyRun run{stagingRoot, projectFolder, {}, {}, std::vector<bool>(plan.changes.size(), false), {}, {}};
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
  run.journal.state = std::string(FileTransactionJournalState::applying);
  run.journal.ownershipReceipt = plan.ownershipReceipt;
  run.journal.metadata = plan.metadata;
  for (const PlannedChange& change : plan.changes) {
    FileTransactionStep step(change.relativePath, change.action, change.beforeHash, change.afterHash,
                             std::string(FileTransactionStepState::pending), std::nullopt, std::nullopt,
                             change.scope);
    // The siblings are named before anything is written, so the first journal already tells a later rollback
    // where a copy cut short by a crash may lie.
    const Path target = locate(change.scope, change.relativePath, projectFolder).target;
    targets.push_back(FileManager::standardize(target));
    copiesIn.push_back(change.action != "remove");
    if (change.action == "remove") {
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
    run.journal.state = std::string(FileTransactionJournalState::applied);
    writeJournal(run.journal, &run.encoder);

    TransactionResult result{operationID, journalURL(operationID), {}};
    for (const PlannedChange& change : plan.changes) {
      result.changedPaths.push_back(change.scope ? locate(change.scope, change.relativePath, projectFolder).target.string()
                                                 : change.relativePath);
    }
    return result;
  } catch (const SimulatedCrash&) {
    throw;  // the process is gone as far as the disk can tell: nothing more may reach it
  } catch (...) {
    recordFailure(run);
    throw;
  }
}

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
  fileManager_.copyItem(target, backup, Durability::deferred);
  run.owedSyncs.push_back(backup.parent_path());
  if (currentContentHash(backup) != step.beforeHash) throw FileTransactionError::staleFile(step.relativePath);
}

void FileTransactionExecutor::applyRemove(ApplyRun& run, std::size_t index, const Location& location) const {
  FileTransactionStep& step = run.journal.steps[index];
  const Path removed = Path(*step.displacedPath);

  backUp(run, index, location.target);
  settleOwedSyncs(run);
  step.state = std::string(FileTransactionStepState::staged);
  writeJournal(run.journal, &run.encoder);

  if (currentContentHash(location.target) != step.beforeHash) throw FileTransactionError::staleFile(step.relativePath);
  fileManager_.moveNoReplace(location.target, removed);
  step.state = std::string(FileTransactionStepState::oldMoved);
  writeJournal(run.journal, &run.encoder);

  if (currentContentHash(removed) != step.beforeHash || currentContentHash(location.target)) {
    throw FileTransactionError::staleFile(step.relativePath);
  }
  step.state = std::string(FileTransactionStepState::applied);
  writeJournal(run.journal, &run.encoder);
  removeSibling(removed);
}

void FileTransactionExecutor::applyAddOrUpdate(ApplyRun& run, std::size_t index, const Location& location) const {
  FileTransactionStep& step = run.journal.steps[index];
  const Path& target = location.target;
  const Path stagedCopy = Path(run.stagingRoot.string() + "/" + step.relativePath);
  const Path staged = Path(*step.temporaryPath);
  const Path previous = Path(*step.displacedPath);

  // Its content was checked before the transaction began; the copy made of it is checked below, before the
  // journal relies on it, so hashing the staged copy again here would only repeat that work.
  if (fileManager_.statInfo(stagedCopy).type == FileType::missing) {
    throw FileTransactionError::invalidStaging(stagedCopy.string());
  }
  createParentFolders(target);
  if (step.beforeHash) backUp(run, index, target);

  if (run.mayPrepare[index] && !run.prepared[index]) prepareStagedSiblings(run, index);
  removeSibling(previous);
  if (!run.prepared[index] || fileManager_.lstatInfo(staged).type == FileType::missing) {
    removeSibling(staged);
    fileManager_.copyItem(stagedCopy, staged);
  }
  // A replaced regular file keeps its permission bits: host configuration files may be private.
  const FileInfo old = fileManager_.lstatInfo(target);
  const FileInfo fresh = fileManager_.lstatInfo(staged);
  if (old.type == FileType::regular && fresh.type == FileType::regular && old.permissions != fresh.permissions) {
    fileManager_.setPermissions(staged, old.permissions);
  }
  if (currentContentHash(staged) != step.afterHash) {
    try {
      removeSibling(staged);
    } catch (const PlatformError&) {
      // the copy is recorded in the journal; rollback removes it
    }
    throw FileTransactionError::invalidStaging(stagedCopy.string());
  }
  settleOwedSyncs(run);
  step.state = std::string(FileTransactionStepState::staged);
  writeJournal(run.journal, &run.encoder);

  if (fileManager_.lstatInfo(target).type != FileType::missing) {
    fileManager_.moveNoReplace(target, previous);
    step.state = std::string(FileTransactionStepState::oldMoved);
    writeJournal(run.journal, &run.encoder);
  }
  fileManager_.moveNoReplace(staged, target);
  if (currentContentHash(target).value_or("") != *step.afterHash) throw FileTransactionError::staleFile(step.relativePath);

  step.state = std::string(FileTransactionStepState::applied);
  writeJournal(run.journal, &run.encoder);
  removeSibling(previous);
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
    const Path stagedCopy = Path(run.stagingRoot.string() + "/" + step.relativePath);
    const FileInfo folder = fileManager_.lstatInfo(staged.parent_path());
    if (folder.type != FileType::directory || fileManager_.statInfo(stagedCopy).type == FileType::missing) continue;
    removeSibling(staged);
    fileManager_.copyItem(stagedCopy, staged, Durability::deferred);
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
