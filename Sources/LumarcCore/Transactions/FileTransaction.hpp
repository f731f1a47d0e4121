#pragma once

// FileTransactionExecutor carries out an approved change plan whose new content is staged in a staging folder,
// as one journalled file transaction that can be rolled back step by step and is recovered after a crash.
// The records and the journal's file form are in FileTransactionJournal.hpp.
//
// Roots. A change without scope is relative to the plan's project folder (symbolic links resolved); a change
// with scope "project-state" is "lumarc.json" or "lumarc.lock.json" in the project's state folder
// (ProjectLockStore::directoryURL under the data root, the parent of operationsRoot). No symbolic link may lie
// between a root and its target; the only link accepted at a target is a managed link into versionsRoot.
//
// apply(plan, staging):
//   1. validate the whole plan against the disk (nothing is written when this fails): scope and path safety,
//      every target still has its beforeHash, every staged copy has its afterHash, observations still hold,
//      project plans carry "projectStateStorage" = "application-v1", no two changes share a backup or staged
//      path;
//   2. create `<operationsRoot>/<OPERATION ID>/` and write the journal "applying" (every step "pending", its
//      temporary siblings already named, so that whatever a dead apply left beside a target is known);
//   3. per step: back up what is replaced or removed into `backup/<relativePath>`, copy the staged copy into its
//      "staged" sibling, move the old content aside, move the new content in, rewriting the journal after each
//      state change ("staged", "old-moved", "applied"); an updated regular file keeps the old file's mode bits;
//   4. journal "applied".
//   Any failure in 3–4 rolls back what was done, records "failed-rolled-back" (or "failed" when the rollback
//   itself failed) and rethrows the error that stopped apply. A SimulatedCrash is never caught.
//
// rollback(operationID) / rollback(journal): undoes every step that was applied or was being applied or
// restored, last step first, from the backups; it refuses (ROLLBACK_CONFLICT, before changing anything where it
// can) to touch a target whose content is neither what the transaction left nor, for a step being restored, what
// was there before. Running it again after an interruption continues where it stopped. Journals already
// "rolled-back", "failed-rolled-back" or "recovered" are left alone.
//
// recoverPendingOperations(): rolls back every journal left "applying", "failed" or "rolling-back" by an earlier
// run. Every such journal is examined even when one fails; the failures are reported afterwards (the first one is
// thrown). A transaction that is still live in another holder is never touched.
//
// Concurrency: apply, rollback and recovery hold the DataRootLock of the data root (the parent of
// operationsRoot) for their whole run — the overloads taking a `const DataRootLock&` are for callers that
// already hold it (two holders in one process exclude each other) — and hold an exclusive lock on the
// operation folder (TransactionFolderLock) while they work on it.
//
// Durability: journals are written atomically and fsynced; backups and staged copies are fsynced before the
// journal records a state that relies on them; moves fsync both folders.
//
// Errors: FileTransactionError (see its cases), DeploymentError::invalidPlan (a project plan without its state
// storage mark), errors of ManagedSkillLink::hash (unmanaged or altered links), PlatformError from the disk.

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LumarcCore/Transactions/DeploymentPlan.hpp"
#include "LumarcCore/Transactions/FileTransactionJournal.hpp"
#include "LumarcCore/Support/DataRootLock.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/IsoDate.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

// What recovery did with the unfinished journals of the operations root, in listing order.
struct RecoveryReport {
  struct Failure {
    Uuid operationID;
    std::exception_ptr error;  // the rollback's error, as it would have been thrown

    bool operator==(const Failure&) const = default;
  };

  std::vector<Uuid> recovered;   // rolled back now
  std::vector<Uuid> inProgress;  // still applied or rolled back by another holder: left alone
  std::vector<Failure> failures; // could not be rolled back; the journal stays unfinished

  bool operator==(const RecoveryReport&) const = default;
};

class FileTransactionExecutor {
 public:
  FileTransactionExecutor(Path operationsRoot, std::optional<Path> versionsRoot, FileManager fileManager = FileManager(),
                          Clock clock = systemNow, UuidGenerator idGenerator = Uuid::random);

  const Path& operationsRoot() const noexcept { return operationsRoot_; }
  const std::optional<Path>& versionsRoot() const noexcept { return versionsRoot_; }
  const FileManager& fileManager() const noexcept { return fileManager_; }

  TransactionResult apply(const DeploymentPlan& plan, const Path& stagingRoot) const;
  TransactionResult apply(const DeploymentPlan& plan, const Path& stagingRoot, const DataRootLock& held) const;

  // The relative paths restored, last step first.
  std::vector<std::string> rollback(const Uuid& operationID) const;
  std::vector<std::string> rollback(const Uuid& operationID, const DataRootLock& held) const;
  std::vector<std::string> rollback(const FileTransactionJournal& journal) const;
  std::vector<std::string> rollback(const FileTransactionJournal& journal, const DataRootLock& held) const;

  // The operations rolled back, in listing order. Throws the first failure once every journal was examined.
  std::vector<Uuid> recoverPendingOperations() const;
  std::vector<Uuid> recoverPendingOperations(const DataRootLock& held) const;
  // The same run, reporting the rollbacks' failures instead of throwing them (a listing failure is thrown).
  RecoveryReport recoverPendingOperationsReport(const DataRootLock& held) const;

  // The hash by which plans and journals know a target: a managed link's link hash, a folder's content hash, a
  // file's SHA-256; none when nothing is there. Refuses other links and special files (unsafeDestination).
  std::optional<std::string> currentContentHash(const Path& path) const;

 private:
  struct Location {
    Path root;
    Path target;
  };
  struct ApplyRun;

  Path dataRoot() const;
  Path operationFolder(const Uuid& operationID) const;
  Path journalURL(const Uuid& operationID) const;
  Path backupURL(const Uuid& operationID, const std::string& relativePath) const;

  // The root and target of a change or observation (unsafeDestination for an unknown scope or state file).
  Location locate(const std::optional<std::string>& scope, const std::string& relativePath,
                  const Path& projectFolder) const;
  Location locateChecked(const std::optional<std::string>& scope, const std::string& relativePath,
                         const Path& projectFolder) const;
  void ensureInsideProject(const Path& target, const Path& root) const;
  void ensureNoSymlinkInParents(const Path& target, const Path& root) const;
  void ensureTargetIsNotSymlink(const Path& target) const;
  void ensureSameParent(const Path& path, const Path& as) const;
  Path siblingTemporaryURL(const Path& target, std::string_view suffix) const;
  // Deletes a recorded sibling (and what an interrupted earlier delete or copy left of it) without ever
  // leaving a partial tree under the recorded name.
  void removeSibling(const Path& sibling) const;
  // Copies `source` to `sibling`, building the copy under a scratch name first.
  void copyIntoSibling(const Path& source, const Path& sibling) const;
  void createParentFolders(const Path& path) const;

  void writeJournal(const FileTransactionJournal& journal, FileTransactionJournalEncoder* encoder = nullptr) const;
  FileTransactionJournal loadJournal(const Uuid& operationID) const;

  void validate(const DeploymentPlan& plan, const Path& stagingRoot, const Path& projectRoot) const;

  TransactionResult applyHoldingDataRoot(const DeploymentPlan& plan, const Path& stagingRoot) const;
  void applyStep(ApplyRun& run, std::size_t index) const;
  void applyRemove(ApplyRun& run, std::size_t index, const Location& location) const;
  void applyAddOrUpdate(ApplyRun& run, std::size_t index, const Location& location) const;
  void backUp(ApplyRun& run, std::size_t index, const Path& target) const;
  void prepareStagedSiblings(ApplyRun& run, std::size_t from) const;
  void settleOwedSyncs(ApplyRun& run) const;
  void recordFailure(ApplyRun& run) const;

  // Rolls back with the operation folder's lock already held by the caller.
  std::vector<std::string> rollbackLocked(const FileTransactionJournal& journal) const;
  void checkRollbackStep(const FileTransactionStep& step, const Path& projectFolder, const Uuid& operationID) const;
  void restoreStep(FileTransactionJournal& working, std::size_t index, const Path& projectFolder,
                   std::vector<std::string>& restored) const;
  void validateRollbackTemporaries(const FileTransactionStep& step, const Path& destination) const;
  void cleanupRollbackTemporaries(const FileTransactionStep& step, const Path& destination) const;
  void validatePendingTemporaries(const FileTransactionStep& step, const Path& destination) const;
  void cleanupPendingTemporaries(const FileTransactionStep& step, const Path& destination) const;

  Path operationsRoot_;
  std::optional<Path> versionsRoot_;
  FileManager fileManager_;
  Clock clock_;
  UuidGenerator idGenerator_;
};

}  // namespace lumarc
