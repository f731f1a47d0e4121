#include <algorithm>
#include <cerrno>
#include <numeric>
#include <set>

#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCore/Transactions/FileTransactionApplyRun.hpp"
#include "LumarcCore/Support/DataRootFolders.hpp"
#include "LumarcCore/Support/OrdinaryErrors.hpp"
#include "LumarcCore/Support/TransactionFolderLock.hpp"

// Apply: the operation, its journal, the batches its steps are carried out in, and what happens when a step
// fails. The batch itself is in FileTransactionApplyBatch.cpp.

namespace lumarc {

namespace {

// Which steps may share a batch: those whose target neither lies inside another step's target nor holds one.
// Such a step hashes, backs up or moves the other's folder, and must neither see the other's siblings nor
// carry them away. The targets are standardised, so "<target>/" texts decide: sorted, the targets inside a
// target follow it directly.
std::vector<bool> independentSteps(const std::vector<Path>& targets) {
  std::vector<std::string> folders;
  folders.reserve(targets.size());
  for (const Path& target : targets) folders.push_back(target.string() + "/");
  std::vector<std::size_t> order(targets.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return folders[a] < folders[b]; });
  std::vector<bool> independent(targets.size(), true);
  for (std::size_t at = 0; at < order.size(); ++at) {
    for (std::size_t next = at + 1; next < order.size() && folders[order[next]].starts_with(folders[order[at]]);
         ++next) {
      independent[order[at]] = false;
      independent[order[next]] = false;
    }
  }
  return independent;
}

// Runs of independent steps in plan order form one batch each; every other step is a batch of its own.
std::vector<FileTransactionBatch> batchesOf(const std::vector<Path>& targets) {
  const std::vector<bool> independent = independentSteps(targets);
  std::vector<FileTransactionBatch> batches;
  for (std::size_t index = 0; index < targets.size(); ++index) {
    const bool joins = !batches.empty() && independent[index] && batches.back().joinable;
    if (joins) {
      batches.back().end = index + 1;
    } else {
      batches.push_back({index, index + 1, static_cast<bool>(independent[index])});
    }
  }
  return batches;
}

}  // namespace

TransactionResult FileTransactionExecutor::apply(const DeploymentPlan& plan, const Path& stagingRoot) const {
  const DataRootLock lock(dataRoot());
  return applyHoldingDataRoot(plan, stagingRoot, {});
}

TransactionResult FileTransactionExecutor::apply(const DeploymentPlan& plan, const Path& stagingRoot,
                                                 const DataRootLock& held,
                                                 const BeforeCommit& beforeCommit) const {
  held.requireGuarding(dataRoot());
  return applyHoldingDataRoot(plan, stagingRoot, beforeCommit);
}

TransactionResult FileTransactionExecutor::applyHoldingDataRoot(const DeploymentPlan& plan,
                                                                const Path& stagingRoot,
                                                                const BeforeCommit& beforeCommit) const {
  const Path projectFolder = FileManager::standardize(plan.projectPath);
  validate(plan, stagingRoot, projectFolder);
  removeCopiesLeftOf(projectFolder);

  const Uuid operationID = idGenerator_();
  if (fileManager_.lstatInfo(operationsRoot_).type == FileType::missing) {
    createFoldersInDataRoot(fileManager_, dataRoot(), operationsRoot_);
  }
  // Never createDirectories here: an identifier that names an existing operation must fail, not reuse it.
  fileManager_.createDirectory(operationFolder(operationID));
  // Named for the next start-up, which looks for what a journal write cut short leaves in this folder only.
  // Bookkeeping of the program's own that touches no target and that nothing depends on (without the name a
  // leftover of the program's merely stays): written past the executor's file manager, so that it neither
  // counts among the apply's steps nor stops one.
  ignoringOrdinaryErrors([&] {
    const FileManager bookkeeping;
    const Path index = dataRoot() / kUncheckedFoldersName;
    bookkeeping.createDirectories(index, 0700, Durability::deferred);
    bookkeeping.writeNewFile(index / operationID.string(), "", 0600, Durability::deferred);
  });
  // Held until apply returns, so that no recovery or rollback elsewhere takes this transaction for a dead one.
  const auto folderLock = TransactionFolderLock::tryAcquire(operationFolder(operationID));
  if (!folderLock) throw PlatformError("lock operation", operationFolder(operationID), EWOULDBLOCK);

  ApplyRun run;
  run.stagingRoot = stagingRoot;
  run.projectFolder = projectFolder;
  run.clearedBits = static_cast<mode_t>(FileManager::creationMask() & 077);
  // Version folders that links point to and stored objects a lock names may have been written without a flush
  // of their own (a plan flushes them, but nothing proves this plan's did): they are on disk before the journal
  // records the first step, which may rely on them.
  run.owedSyncs.push_back(dataRoot());
  if (versionsRoot_) run.owedSyncs.push_back(*versionsRoot_);
  run.journal.operationID = operationID;
  run.journal.projectPath = projectFolder.string();
  run.journal.planID = plan.id;
  run.journal.planDigest = plan.digest;
  run.journal.createdAt = clock_();
  run.journal.state = FileTransactionJournalState::applying;
  run.journal.ownershipReceipt = plan.ownershipReceipt;
  run.journal.metadata = plan.metadata;
  std::set<Path> missingFolders;
  for (const PlannedChange& change : plan.changes) {
    // Validation accepted only "add", "update" and "remove".
    const FileTransactionAction action(change.action);
    FileTransactionStep step(change.relativePath, action, change.beforeHash, change.afterHash,
                             FileTransactionStepState::pending, std::nullopt, std::nullopt, change.scope);
    // The siblings are named before anything is written, so the first journal already tells a later rollback
    // where a copy cut short by a crash may lie.
    const Location location = locate(change.scope, change.relativePath, projectFolder);
    const Path& target = location.target;
    run.targets.push_back(FileManager::standardize(target));
    for (Path folder = run.targets.back().parent_path();
         FileManager::isStrictlyInside(folder, location.root) && !missingFolders.contains(folder) &&
         fileManager_.lstatInfo(folder).type == FileType::missing;
         folder = folder.parent_path()) {
      missingFolders.insert(folder);
    }
    if (action == FileTransactionAction::remove) {
      step.displacedPath = siblingTemporaryURL(target, "removed").string();
    } else {
      step.temporaryPath = siblingTemporaryURL(target, "staged").string();
      step.displacedPath = siblingTemporaryURL(target, "previous").string();
    }
    run.journal.steps.push_back(std::move(step));
  }
  // A folder sorts before the folders inside it: backwards, the deepest come first.
  if (!missingFolders.empty()) {
    run.journal.createdFolders.emplace();
    for (auto folder = missingFolders.rbegin(); folder != missingFolders.rend(); ++folder) {
      run.journal.createdFolders->push_back(folder->string());
    }
  }
  run.backupByRename.assign(run.journal.steps.size(), false);
  writeJournal(run.journal, &run.encoder);

  try {
    for (const FileTransactionBatch& batch : batchesOf(run.targets)) applyBatch(run, batch);
    removeEmptyHoldingFolders(run.journal, HoldingFolderFailures::thrown);
    if (beforeCommit) beforeCommit(operationID, operationFolder(operationID));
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
