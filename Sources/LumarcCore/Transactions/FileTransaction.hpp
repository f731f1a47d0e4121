#pragma once

// FileTransactionExecutor carries out an approved change plan whose new content is staged in a staging
// folder, as one journalled file transaction that can be rolled back step by step and is recovered after a
// crash. The records and the journal's file form are in FileTransactionJournal.hpp.
//
// Roots. The plan's `projectPath` is the transaction root (the project folder of a project plan, the
// planner's own folder for the other kinds). Planners store it with symbolic links resolved; apply and
// rollback refuse it (unsafeDestination with that path) once it no longer resolves to itself, checked again
// before every step: a root replaced by a link, or reached through a link that appeared above it, would send
// every write somewhere else. A change without scope is relative to that root; a change with scope
// "project-state" is "lumarc.json" or "lumarc.lock.json" in the project's state folder
// (ProjectLockStore::directoryURL under the data root, the parent of operationsRoot). A relative path must be
// made of plain components: an empty, "." or ".." component is refused (unsafeDestination with the target's
// path as given), because the kernel resolves "link/.." through the link while a lexical check of the
// standardised path would not. No symbolic link may lie between a root and its target; the only link
// accepted at a target is a managed link into versionsRoot.
//
// apply(plan, staging):
//   1. validate the whole plan against the disk (nothing is written when this fails): roots, scope and path
//      safety, every target still has its beforeHash, every staged copy has its afterHash, observations
//      still hold, project plans carry "projectStateStorage" = "application-v1", no two changes share a
//      backup or staged path, and every folder the plan replaces or removes can be removed whole (one entry
//      the file system would keep, marked immutable say, is named: requireRemovable's PlatformError, noted by
//      the walk that hashes the folder). The hashes are taken on the worker pool and judged in plan order;
//   2. create `<operationsRoot>/<OPERATION ID>/` and write the journal "applying" (every step "pending", its
//      temporary siblings already named, so that whatever a dead apply left beside a target is known; the
//      folders missing above the targets named as createdFolders, so that rollback can take away those it
//      leaves empty);
//   3. carry the steps out in batches, in plan order. A batch is a run of consecutive steps whose targets
//      neither lie inside nor hold another step's target (so no step of it sees or carries away another's
//      siblings); any other step is a batch of its own. Per batch:
//        a. per step (the target is not hashed again: validation found it holding beforeHash, step c looks
//           again immediately before it changes, and a backup is checked below): back up what is replaced or
//           removed into
//           `backup/<relativePath>` (except an updated folder whose backup shares its mount: step e) and copy
//           the staged copy into its "staged" sibling, neither flushed;
//           parent folders a target lacks are made here, unflushed too. Then every backup is checked against
//           beforeHash (what rollback would restore is what was verified) and every staged sibling against
//           afterHash, hashed on the worker pool and judged in step order;
//        b. one syncfs per file system holding anything written in (a), then ONE journal write recording
//           every step of the batch "staged";
//        c. per step: look at the target once more immediately before it changes, then put the new content in:
//           an existing target is exchanged with its "staged" sibling in one step (renameat2
//           RENAME_EXCHANGE), so that the old content lies at the staged sibling's name and the path never
//           names nothing; where the file system refuses the exchange (EINVAL), the old content moves aside to
//           the "previous" sibling first and the new content moves in. A new target is moved in; a removed one
//           moves to the "removed" sibling. What came in is checked to hold afterHash at once (the next step's
//           target is looked at alongside that check, on the worker pool, before anything else changes). The
//           moves are not flushed one by one;
//        d. one fsync per folder the moves changed, then ONE journal write recording every step "applied";
//        e. per step: check the moved-aside content against beforeHash immediately before deleting it, or,
//           for an updated folder not backed up in (a), before renaming it into `backup/<relativePath>` (those
//           folders hashed together on the worker pool first: a rename deletes nothing), one
//           fsync per folder that changed. Cut before that rename, the step leaves the content from before at
//           its sibling with no backup: recovery, rollback and the choices rename it into the backup first
//           (settleBackup), and a step recorded "staged" whose target holds afterHash, whose siblings are
//           gone and whose backup holds beforeHash counts as applied.
//      "old-moved" is never written: a step recorded "staged" may have had none, one or both of its moves
//      done, and recovery settles it by its siblings' hashes (settledBySiblings): the staged copy still new
//      and nothing moved aside: it never ran, and only its staged copy goes; the old content exchanged to
//      the staged name or moved aside and the target there: it is applied (a journal of such steps only is
//      committed, and finished); anything else is rolled back as far as it got (the target must hold
//      beforeHash, afterHash or nothing, the siblings what was moved there). Nothing is
//      recorded before the data it relies on is durable, so the journal bytes an apply writes grow with the
//      number of steps, not with its square. Content that someone else wrote meanwhile is never deleted: it
//      goes back to the target, the step counts as not done, and apply fails with staleFile. An updated
//      regular file keeps the old file's mode bits; what is new (files, folders, parent folders) gets the
//      staged modes less what the process umask withholds from group and others (a parent folder whose
//      staged counterpart is private, with no group or other bits, is made 0700);
//   4. the caller's `beforeCommit`, when given, with the operation's id and folder: what must outlive a crash
//      between the transaction and the caller's own records of it (kept in the operation folder, durable
//      when it returns);
//   5. journal "applied".
//   Any failure in 3–5 rolls back what was done, records "failed-rolled-back" (or "failed" when the rollback
//   itself failed) and rethrows the error that stopped apply. A SimulatedCrash is never caught.
//
// rollback(operationID) / rollback(journal): undoes every step that was applied or was being applied or
// restored, last step first, from the backups, each exchanged with the target in one step where the target
// exists (two moves where the file system refuses the exchange). It refuses (ROLLBACK_CONFLICT, before
// changing anything where it can) to touch a target whose content is neither what the transaction left nor,
// for a step being restored, what was there before; it checks the target again immediately before moving it
// out of the way, and what it moved out immediately before deleting it (newer content goes back, and the step
// fails with ROLLBACK_CONFLICT). Running it again after an interruption continues where it stopped. Both
// forms act on the journal as it is on disk, read under the operation's lock: the journal a caller passes
// only names the operation. Journals already "rolled-back", "failed-rolled-back" or "recovered" are left
// alone. Once every step is undone, the folders the apply found missing (createdFolders) are removed where
// they are empty, so a rolled-back apply leaves no empty `.agents/skills` behind; a folder holding anything
// stays.
//
// recoverPendingOperations(): deals with every journal left "applying", "failed" or "rolling-back" by an
// earlier run. One left "applying" with every step "applied" is committed: the apply died after its last
// step, in what follows it (step 3e of the last batch, `beforeCommit`, the final journal write). Recovery
// finishes it and never rolls it back, since a host may have rewritten a target since, which would make the
// rollback impossible: what the moves displaced is deleted once it is checked to be the content from before
// (anything else there is someone's newer content: the step reports rollbackConflict and the journal stays as
// it is), the caller's `finishCommitted` redoes what its `beforeCommit` did, and the journal says "applied".
// Every other unfinished journal (cut short before its last step, "failed", "rolling-back") is rolled back.
// Every such journal is examined even when one fails; the failures are reported afterwards (the first one is
// thrown). A transaction that is still live in another holder is never touched.
//
// The user's two ways on when an unfinished journal can be neither finished nor rolled back (a target changed
// since, ROLLBACK_CONFLICT), one operation at a time:
// keepFilesAsTheyAre(operationID): the journal ends "recovered", final, so that the projects and hosts it
// blocked are free again; every target keeps what it holds now, the backups stay in the operation folder
// (`backup/`), and of the siblings the journal recorded only those holding exactly the content the
// transaction put there, or content from before that the backup holds too, are deleted (anything else there
// is someone's and stays: siblingsLeft names it). A journal that is not unfinished is left as it is. An older
// version reads "recovered" as finished too. putOriginalBack(operationID): every step that ran (settled by
// its siblings as recovery settles it) gets the content from before back at its target, from the backup,
// exchanged in one step with what the target holds (a target the transaction added is removed); what a target
// holds now, unless it is what the transaction wrote, is first copied under a name recorded in the step's
// keptCopies before the copy is made (currentContentCopy: a taken name gets the next free one). The journal
// ends "rolled-back". A step whose target's folder the user removed or replaced by a file since (ENOENT,
// ENOTDIR) has nothing to put back where the folder was: it is recorded "folderGone" and the content from before
// stays in the backup, so the choice always ends. A step whose target holds its content from before needs
// nothing, whatever became of its backup. Siblings are dealt with as above, and also go where they hold what a
// kept copy holds. Interrupted, it leaves the journal "rolling-back", and the next recovery or choice goes on from there with
// the siblings and copy it recorded (a target written again since gets a copy of its own, the earlier copy
// stays and is named).
//
// Where siblings lie (siblingTemporaryURL): every staged, set-aside, restore and discarded copy lies in the
// hidden holding folder `.lumarc` beside its target (holdingFolderOf), a file's as well as a skill folder's, as
// `.lumarc/<copy>` (a folder the program makes carries a `.gitignore` of `*`, written whole or not at all, so
// that no copy is committed with the project, and that file marks it as the program's; a `.lumarc` of the
// user's is used as it is and never removed). A skill folder's holding folder is one level inside its skills
// folder: Claude Code loads every folder directly inside a skills folder that holds a SKILL.md, hidden ones
// included, and Codex visible folders at any depth, so neither loads a copy there. A file's copy of
// `.mcp.json`, `AGENTS.md` or `.claude.json` holds what the file holds, tokens included, and a repository's
// pattern for the file does not match a name beside it. The target's folder is taken with every link
// resolved (roots are stored resolved and no link may lie below them), whatever it is named, and the holding
// folder is reachable by a rename from the target: it lies in the same folder, and it is refused
// (unsafeDestination) when it is a mount of its own, judged by mount and not by device number (a bind mount
// shares the device and still refuses the rename). The holding folder is made when a copy first goes there
// and removed once nothing but its `.gitignore` is left at the end of an apply, rollback or choice; a holding
// folder another writer removed meanwhile (two data roots writing into one folder) is no failure of the moves
// out of it. An operation that ends with a copy it could not remove marks its folder (kCopiesLeftMarkName),
// and the next recovery removes what of it is the program's (removeCopiesLeft). The copy putOriginalBack keeps
// of a target's current content is the user's: it lies in the holding folder (a file's too, where git ignores
// it), which is never removed while the copy is there. Siblings that journals of earlier versions recorded (beside the target, or beside a
// `skills/` folder) are still recovered where they lie. A rename refused across mounts (EXDEV) is
// unsafeDestination with the refused path, never a bare platform error.
//
// Concurrency: apply, rollback and recovery hold the DataRootLock of the data root (the parent of
// operationsRoot) for their whole run. The overloads taking a `const DataRootLock&` are for callers that
// already hold it: the lock must be the one of this data root. The others take it themselves and must not be
// called by a thread that holds it (DataRootLock.hpp: an assertion in debug builds, DataRootLockError in
// release builds, never a deadlock). Each also holds an exclusive lock on the operation folder
// (TransactionFolderLock) while it works on it.
//
// Durability: journals are written atomically and fsynced; backups and staged copies are synced (syncfs)
// before the journal records a state that relies on them; the moves of a batch are fsynced (their folders,
// once each) before the journal records them.
//
// Errors: FileTransactionError (see its cases), DeploymentError::invalidPlan (a project plan without its
// state storage mark), errors of ManagedSkillLink::hash (unmanaged or altered links), DataRootLockError (a
// misused lock), PlatformError from the disk.

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LumarcCore/Support/DataRootLock.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/IsoDate.hpp"
#include "LumarcCore/Support/TransactionFolderLock.hpp"
#include "LumarcCore/Support/Uuid.hpp"
#include "LumarcCore/Support/WorkerPool.hpp"
#include "LumarcCore/Transactions/DeploymentPlan.hpp"
#include "LumarcCore/Transactions/FileTransactionJournal.hpp"

namespace lumarc {

struct FileTransactionBatch;

// What recovery did with the unfinished journals of the operations root, in listing order.
struct RecoveryReport {
  struct Failure {
    Uuid operationID;
    std::exception_ptr error;  // the rollback's error, as it would have been thrown

    bool operator==(const Failure&) const = default;
  };

  std::vector<Uuid> recovered;   // rolled back now
  std::vector<Uuid> finished;    // committed before the run ended: finished now ("applied")
  std::vector<Uuid> inProgress;  // still applied or rolled back by another holder: left alone
  std::vector<Failure> failures; // could not be finished or rolled back; the journal stays unfinished
  // Ended by a choice the user had begun on it ("保留现状", "放回原内容"), carried on now: what that choice did is
  // what is said, so these are never among `recovered` (undone).
  struct CarriedChoice {
    Uuid operationID;
    FileTransactionChoice choice;

    bool operator==(const CarriedChoice&) const = default;
  };
  std::vector<CarriedChoice> carriedOn;
  // Ended because the folder it wrote into (its root: the project folder) no longer exists, moved or deleted:
  // nothing of it is left there to undo, its records went back, and no start-up asks about it again.
  std::vector<Uuid> rootGone;
  // Journals that are there but could not be read (also among `failures`) or do not decode: left as they are.
  std::vector<Uuid> unreadable;
  // Every journal recovery read, as it stands once recovery is done with it (one another holder is at work on
  // left out): the rest of the start-up takes each operation's plan and state from here instead of reading
  // its journal again.
  struct JournalRead {
    Uuid operationID;
    Uuid planID;
    FileTransactionJournalState state;

    bool operator==(const JournalRead&) const = default;
  };
  std::vector<JournalRead> read;
  // Whether recovery acted on the operation in this run (finished, rolled back, or failed to): what a write of
  // its journal cut short may have left beside it is looked for there only.
  bool actedOn(const Uuid& operationID) const;

  bool operator==(const RecoveryReport&) const = default;
};

// What keeps putOriginalBack from going on, and the path concerned.
struct OriginalBackObstacle {
  enum class Kind { unsafeTarget, unsafeSibling, backupChanged };
  Kind kind;
  Path path;

  bool operator==(const OriginalBackObstacle&) const = default;
};

class FileTransactionExecutor {
 public:
  // In an ended operation's folder: recorded copies stood when it ended (removeCopiesLeft).
  static constexpr std::string_view kCopiesLeftMarkName = "copies-left";
  // In an operation's folder: a start-up began to finish or undo it. Every start-up reports what became of it
  // (finished, or undone) until one has shown that to the user (outcomeShown): a start-up killed after it
  // ended the journal and before it said so leaves the next to say it.
  static constexpr std::string_view kOutcomeUnshownName = "outcome-unshown";
  // In an operation's folder: the plans the user discarded while its journal did not decode, one a line.
  static constexpr std::string_view kDiscardedPlansName = "discarded-plans";
  // Beside the operations folder: an empty file named by each operation an apply started since the start-up
  // last looked into the folders for what cut-short record writes leave (OperationFolderCheck.hpp), so that
  // the start-up looks into those only, not into every folder.
  static constexpr std::string_view kUncheckedFoldersName = "operations-unchecked";

  // The operations named in the unchecked-folders index; none when it cannot be read.
  std::vector<Uuid> uncheckedOperations() const;
  // Takes an operation out of the index once its folder was looked into (or is gone).
  void forgetUnchecked(const Uuid& operationID) const;

  // Records that the user discarded `planID` while the journal of the operation (named by its folder) did
  // not decode: recovery rolls that operation back should it name the plan once it decodes, never finishes
  // it. Durable when it returns.
  void noteDiscardedPlan(const std::string& operationFolderName, const Uuid& planID) const;
  // `workerPool` hashes the backups and staged siblings of a batch; the journal and every result are the same
  // whatever its thread count.
  FileTransactionExecutor(Path operationsRoot, std::optional<Path> versionsRoot, FileManager fileManager = FileManager(),
                          Clock clock = systemNow, UuidGenerator idGenerator = Uuid::random,
                          WorkerPool workerPool = WorkerPool());

  const Path& operationsRoot() const noexcept { return operationsRoot_; }
  // The names in the operations folder; none while it does not exist. Throws
  // FileTransactionError::operationsUnreadable when it cannot be listed.
  std::vector<std::string> operationFolderNames() const;
  const std::optional<Path>& versionsRoot() const noexcept { return versionsRoot_; }
  const FileManager& fileManager() const noexcept { return fileManager_; }

  // Step 4 of apply.
  using BeforeCommit = std::function<void(const Uuid& operationID, const Path& operationFolder)>;

  TransactionResult apply(const DeploymentPlan& plan, const Path& stagingRoot) const;
  TransactionResult apply(const DeploymentPlan& plan, const Path& stagingRoot, const DataRootLock& held,
                          const BeforeCommit& beforeCommit = {}) const;

  // The relative paths restored, last step first.
  std::vector<std::string> rollback(const Uuid& operationID) const;
  std::vector<std::string> rollback(const Uuid& operationID, const DataRootLock& held) const;
  std::vector<std::string> rollback(const FileTransactionJournal& journal) const;
  std::vector<std::string> rollback(const FileTransactionJournal& journal, const DataRootLock& held) const;

  // What the caller writes of its own records when the user keeps the files: called under the operation's
  // lock once the choice's file steps are done, before the journal ends; what it changes in the journal (the
  // proof of what the operation still owns) is written with the journal's end. When it throws, the journal
  // stays unfinished with the choice begun, and the choice is carried on again.
  using RecordKept = std::function<void(FileTransactionJournal& journal)>;
  // Whether content with this hash is kept elsewhere (a skill folder the library holds): a sibling holding it
  // is no copy of the user's even where the backup is gone.
  using HeldElsewhere = std::function<bool(const std::string& contentHash)>;
  // The caller's records around a choice, each part optional.
  struct ChoiceRecords {
    // Before the choice is written into the journal (its first change): keeps in the operation's folder what
    // the records written later are made from (the records in force before, the ones the plan meant), since
    // the choice's steps delete the copies the apply left beside the targets.
    std::function<void(const FileTransactionJournal& journal)> keepBefore;
    // "保留现状": the records the journal proves, once the files are settled.
    RecordKept kept;
    // "放回原内容": the records from before the operation, once the files are back.
    std::function<void(const FileTransactionJournal& journal)> putBack;
    HeldElsewhere heldElsewhere;
  };

  // What recovery redoes of an apply's `beforeCommit` for a committed journal, before it writes "applied".
  using FinishCommitted = std::function<void(const FileTransactionJournal& journal)>;

  // The operations rolled back, in listing order (committed ones are finished, not listed). Throws the first
  // failure once every journal was examined.
  std::vector<Uuid> recoverPendingOperations() const;
  std::vector<Uuid> recoverPendingOperations(const DataRootLock& held) const;
  // The same run, reporting the failures instead of throwing them (a listing failure is thrown:
  // FileTransactionError::operationsUnreadable).
  // A journal with a choice begun ("keep-files", "original-back") is ended by that choice, with
  // `choiceRecords`, and counted among `carriedOn`. One whose root no longer exists is ended by putting back
  // what can be put back (the records; nothing in the folder that is gone), whatever choice was begun, and
  // counted among `rootGone`.
  RecoveryReport recoverPendingOperationsReport(const DataRootLock& held,
                                                const FinishCommitted& finishCommitted = {},
                                                const ChoiceRecords& choiceRecords = {}) const;

  // The outcome of the operation's recovery was shown to the user: later start-ups report it no more.
  void outcomeShown(const Uuid& operationID) const;

  // The choices begin by recording themselves in the journal ("choice") before their first change, and a
  // start-up's recovery carries a begun choice on (recoverPendingOperationsReport) instead of asking again.
  // The journal as it ends ("recovered", or as it was when it was not unfinished). Throws operationNotFound,
  // journalCorrupt, PlatformError (also EWOULDBLOCK while another holder works on the operation).
  FileTransactionJournal keepFilesAsTheyAre(const Uuid& operationID, const DataRootLock& held,
                                            const ChoiceRecords& records = {}) const;

  // The journal as it ends ("rolled-back", or as it was when it was not unfinished). Throws as keepFilesAsTheyAre,
  // rollbackConflict where a target or sibling changed under it (nothing of anyone's is deleted), and
  // unsafeDestination when a target is no longer safe to write (then nothing is changed).
  FileTransactionJournal putOriginalBack(const Uuid& operationID, const DataRootLock& held,
                                         const ChoiceRecords& records = {}) const;
  // Records "重试" as begun on the unfinished journal, before the recovery runs again (nothing else changes;
  // a choice begun already stays recorded: the retry goes on with it).
  void beginRetry(const Uuid& operationID, const DataRootLock& held) const;
  // The hidden folder beside the target that holds its temporary copies (for a skill folder: one level inside
  // its skills folder).
  static Path holdingFolderOf(const Path& target);
  // The target whose temporary copy (or the scratch name of one) `path` is, or lies in: none for a path in no
  // copy the program names that way. What a sentence names beside a refused entry inside a copy.
  static std::optional<Path> targetOfCopy(const Path& path);
  // The first name putOriginalBack tries for what a target holds, in its holding folder:
  // "<name>.current-<first 8 hex digits of the operation's identifier>".
  static Path currentContentCopy(const Path& target, const Uuid& operationID);
  // Where putOriginalBack would keep what the step's target holds now: the copy a cut-short choice recorded when
  // it is missing or holds that content already, else the first free name of currentContentCopy(target, id),
  // "-2", "-3" … appended. None when the step names no target known to the journal.
  std::optional<Path> currentContentCopy(const FileTransactionJournal& journal, const std::string& relativePath) const;
  // Why putOriginalBack cannot go on for the unfinished journal: a target no longer safe to write, a recorded
  // sibling that is a link or special file, a backup missing or changed; none when nothing stands in its way.
  std::optional<OriginalBackObstacle> originalBackObstacle(const FileTransactionJournal& journal) const;
  // For an ended journal whose end could not remove every copy it left (a copy the file system refused to
  // delete, marked in its operation folder): removes those of them that are the program's, as the choice did,
  // and the mark once none is left. Nothing for an unfinished journal or one without the mark, or while
  // another holder works on the operation. Recovery runs it for every ended journal.
  void removeCopiesLeft(const FileTransactionJournal& journal, const HeldElsewhere& heldElsewhere = {}) const;
  // removeCopiesLeft for every ended operation of `projectFolder` that left the mark: an apply there runs it
  // before it stages anything, so that what an earlier operation left in the holding folders goes with the next
  // write of them. What cannot be removed yet stays, marked; nothing here stops the apply.
  void removeCopiesLeftOf(const Path& projectFolder) const;
  // The journal's recorded siblings that hold something now, and the copies putOriginalBack kept: what a choice
  // left beside the targets (or their skills folders).
  std::vector<Path> siblingsLeft(const FileTransactionJournal& journal) const;
  // The unfinished journal with every step recorded "staged" settled by its siblings, as recovery and the
  // choices settle it ("pending" when it never ran, "applied" when its moves are proven done). Only reads.
  FileTransactionJournal settledSteps(const FileTransactionJournal& journal) const { return settledJournal(journal); }
  // Where the content from before of the step at `relativePath` really lies now: its backup while that holds
  // it, else a recorded sibling that does; none when nothing holds it (or there was nothing before).
  std::optional<Path> copyOfOriginal(const FileTransactionJournal& journal, const std::string& relativePath) const;

  // <operationsRoot>/<OPERATION ID>/journal.json, decoded: operationNotFound when it is missing, journalCorrupt
  // when it does not decode, PlatformError when it cannot be read.
  FileTransactionJournal loadJournal(const Uuid& operationID) const;

  // The hash by which plans and journals know a target: a managed link's link hash, a folder's content hash, a
  // file's SHA-256; none when nothing is there. Refuses other links and special files (unsafeDestination).
  std::optional<std::string> currentContentHash(const Path& path) const;

  // The first place where `plan` no longer matches the disk, by the checks apply's validation makes of the
  // plan's own record: its root no longer resolving to itself, then each change's target (plan order) not
  // holding its beforeHash, then each observation's target not holding its contentHash. A target that can no
  // longer be checked safely (a link or special file in its place) counts as changed. The place is the root or
  // the target's absolute path; none while everything the plan recorded still holds. Only reads; errors of
  // the disk (PlatformError) pass through. The staged copies are not looked at: they are the plan's own.
  std::optional<Path> changedTarget(const DeploymentPlan& plan) const;

 private:
  // currentContentHash that also notes, in the same walk of a folder, the first entry whose removal the file
  // system would refuse (requireRemovable's check; nothing is noted for a file or a link).
  std::optional<std::string> currentContentHash(const Path& path, std::optional<RemovalRefusal>* removal) const;
  struct Location {
    Path root;
    Path target;
  };
  struct ApplyRun;
  // Where a step's content from before lay when it was hashed, and its hash.
  struct SetAsideHash {
    Path aside;
    std::optional<std::string> hash;
  };

  Path dataRoot() const;
  Path operationFolder(const Uuid& operationID) const;
  Path journalURL(const Uuid& operationID) const;
  Path backupURL(const Uuid& operationID, const std::string& relativePath) const;

  // The transaction root named by a plan or journal, standardised; unsafeDestination(path) unless it resolves
  // to itself.
  Path transactionRoot(const std::string& path) const;
  // The root and target of a change or observation (unsafeDestination for an unknown scope or state file,
  // or a relative path with an empty, "." or ".." component).
  Location locate(const std::optional<std::string>& scope, const std::string& relativePath,
                  const Path& projectFolder) const;
  // locate, then the root must still resolve to itself and the target must be safe below it.
  Location locateChecked(const std::optional<std::string>& scope, const std::string& relativePath,
                         const Path& projectFolder) const;
  void ensureInsideProject(const Path& target, const Path& root) const;
  void ensureNoSymlinkInParents(const Path& target, const Path& root) const;
  void ensureTargetIsNotSymlink(const Path& target) const;
  // unsafeDestination unless `sibling` lies beside the target, in its holding folder or, as journals of an
  // earlier version recorded a skill folder's, beside its `skills/` folder.
  void ensureSiblingPlace(const Path& sibling, const Path& target) const;
  // A new name for a temporary sibling of `target`, in its holding folder.
  Path siblingTemporaryURL(const Path& target, std::string_view suffix) const;
  // Makes the holding folder a sibling is about to go into, when it lies in one; unsafeDestination when the
  // holding folder is a mount of its own (nothing could be renamed between it and the target).
  void prepareSiblingFolder(const Path& sibling) const;
  // `write` of a sibling, made once more after its holding folder is made again where another writer removed
  // it meanwhile.
  void intoSiblingFolder(const Path& sibling, const std::function<void()>& write) const;
  // Writes the program's `.gitignore` into a holding folder, whole or not at all.
  void markHoldingFolder(const Path& holding) const;
  // A holding folder whose mark a kill left empty, holding nothing but the program's copies, gets it whole.
  void repairHoldingMark(const Path& holding) const;
  // Whether the folder carries the program's `.gitignore`, whole.
  bool hasWholeMark(const Path& folder) const;
  // A holding folder the program made (it carries the program's `.gitignore`) that holds nothing else.
  bool isOwnEmptyHoldingFolder(const Path& folder) const;
  // Removes the holding folders of the journal's steps that are empty. An apply fails (and rolls back) when
  // one cannot be removed; a rollback or choice goes on, leaving it.
  enum class HoldingFolderFailures { thrown, ignored };
  void removeEmptyHoldingFolders(const FileTransactionJournal& journal,
                                 HoldingFolderFailures failures = HoldingFolderFailures::ignored) const;
  // The scratch name beside a recorded sibling through which it is deleted or copied.
  static Path scratchOf(const Path& sibling);
  // Deletes a recorded sibling (and what an interrupted earlier delete or copy left of it) without ever
  // leaving a partial tree under the recorded name.
  void removeSibling(const Path& sibling) const;
  // Copies `source` to `sibling`, building the copy under a scratch name first.
  void copyIntoSibling(const Path& source, const Path& sibling) const;
  void createParentFolders(const Path& path, mode_t permissions = 0755) const;
  // Puts `incoming` at the existing `target` in one step (exchangeEntries, FsExchange.hpp) and returns where
  // the target's content now lies: `incoming`'s name, or `aside` where the file system cannot exchange
  // (EINVAL) and two moves do instead (the target through `aside`).
  Path swapIn(const Path& incoming, const Path& target, const Path& aside,
              Durability durability = Durability::immediate) const;
  // The hash of a recorded sibling of `target` (none when unrecorded or missing); refuses a sibling in another
  // folder or an unmanaged link (unsafeDestination).
  std::optional<std::string> siblingHash(const std::optional<std::string>& sibling, const Path& target) const;
  // How far a step recorded "staged" got, as its siblings prove it: "pending" when it never ran (the staged copy
  // still holds the new content and nothing was moved aside), "applied" when its moves are done (the old
  // content exchanged to the staged copy's name or moved aside, the new content at the target), "restoring"
  // when neither is proven (a rollback then accepts the content from before, the new content or nothing).
  // `backup`: the step's backup, which holds the content from before once a rename made it so.
  FileTransactionStepState settledBySiblings(const FileTransactionStep& step, const Path& target,
                                             const Path& backup) const;
  // An apply that makes the backup by a rename and was cut before it: the content from before still lies at
  // the sibling the exchange (or the move aside) left it in, and is renamed into the backup now, so that the
  // backup is where every later step looks for it. Nothing happens where the backup is there.
  void settleBackup(const FileTransactionJournal& journal, const FileTransactionStep& step, const Path& target) const;
  // The journal with every step recorded "staged" (or "old-moved") settled by its siblings; a step whose target
  // is no longer safe keeps its state.
  FileTransactionJournal settledJournal(FileTransactionJournal journal) const;
  // Moves `from` to `to`; true when `to` then holds `expected`. Otherwise (someone wrote `from` just before
  // the move) the content goes back to `from` where that is still free, and the answer is false.
  bool moveExpected(const Path& from, const Path& to, const std::optional<std::string>& expected) const;

  void writeJournal(const FileTransactionJournal& journal, FileTransactionJournalEncoder* encoder = nullptr) const;
  void validate(const DeploymentPlan& plan, const Path& stagingRoot, const Path& projectRoot) const;

  TransactionResult applyHoldingDataRoot(const DeploymentPlan& plan, const Path& stagingRoot,
                                         const BeforeCommit& beforeCommit) const;
  void applyBatch(ApplyRun& run, const FileTransactionBatch& batch) const;
  void stageStep(ApplyRun& run, std::size_t index) const;
  // The last look at step `index`'s target before it changes: its hash, its root checked first.
  std::optional<std::string> lookAtTarget(const ApplyRun& run, std::size_t index) const;
  // Moves step `index`, whose target held `lastLook` when looked at last, and checks what came in; returns
  // the look at step `next`'s target, taken alongside that check, when there is a next step.
  std::optional<std::string> moveStep(ApplyRun& run, std::size_t index, const std::optional<std::string>& lastLook,
                                      std::optional<std::size_t> next) const;
  // The checks of a batch's backups and staged siblings, hashed on the worker pool and judged in step order.
  void verifyStaged(ApplyRun& run, const FileTransactionBatch& batch) const;
  // Per step of the batch (indexed from batch.first): the hash of the old folder that is to become the backup
  // by a rename, taken on the worker pool, with where it lay; nothing for every other step.
  std::vector<std::optional<SetAsideHash>> hashSetAsideFolders(const ApplyRun& run,
                                                               const FileTransactionBatch& batch) const;
  void backUp(ApplyRun& run, std::size_t index, const Path& target) const;
  void settleOwedSyncs(ApplyRun& run) const;
  // Deletes the content a step moved aside once it is checked to be the plan's beforeHash; otherwise gives
  // the target back (below).
  // `setAside`, when given, is the hash hashSetAsideFolders took of the content to be renamed into the
  // backup; any other content is hashed here, immediately before it is deleted.
  void discardDisplaced(ApplyRun& run, std::size_t index, const Path& target,
                        const std::optional<SetAsideHash>& setAside = std::nullopt) const;
  // The checked content from before leaves its sibling: deleted where the backup already holds a copy, renamed
  // into the backup where it is to be the backup.
  void retireOldContent(ApplyRun& run, std::size_t index, const Path& aside) const;
  // Someone else's content is at the target, or lay aside in the step's displaced sibling: puts it back at
  // the target, marks the step as not done and throws staleFile. Nothing anyone wrote is deleted.
  [[noreturn]] void giveTargetBack(ApplyRun& run, std::size_t index, const Path& target) const;
  void recordFailure(ApplyRun& run) const;

  // The choices with the operation folder's lock held: the journal is unfinished and its backups settled.
  FileTransactionJournal keepLocked(FileTransactionJournal journal, const ChoiceRecords& records) const;
  FileTransactionJournal putOriginalBackLocked(FileTransactionJournal journal, const ChoiceRecords& records) const;
  // settleBackup for every step whose target is still safe to work in.
  void settleBackups(const FileTransactionJournal& journal) const;
  // Writes `choice` into the unfinished journal, the caller's copies kept first, unless it is recorded already.
  void beginChoice(FileTransactionJournal& journal, FileTransactionChoice choice, const ChoiceRecords& records) const;
  // The journal of an operation, read again under its folder's lock (kept in `lock`).
  FileTransactionJournal lockedUnfinishedJournal(const Uuid& operationID, const DataRootLock& held,
                                                 std::optional<TransactionFolderLock>& lock) const;
  // Reports an ended journal whose start-up did not live to say what became of it, as what ended it.
  void reportEnded(RecoveryReport& report, const FileTransactionJournal& journal) const;
  // Whether the journal's root is no longer a folder (missing, or a file in its place; a link is refused as
  // unsafe elsewhere) while a step in it had got under way.
  bool rootGone(const FileTransactionJournal& journal) const;
  // Whether the folder that holds `target` is no longer a folder (removed, or replaced by a file), below a root
  // that still resolves to itself.
  bool folderGone(const Path& target) const;
  // Whether the user discarded the journal's plan while the journal did not decode (noteDiscardedPlan).
  bool planDiscarded(const FileTransactionJournal& journal) const;
  // Whether a recorded sibling (or the scratch copy of one) still stands.
  bool hasSpareSiblingsLeft(const FileTransactionJournal& journal) const;
  // Marks the operation folder while recorded siblings still stand after the operation ended, so that a
  // later start-up removes them once it can (removeCopiesLeft); takes the mark away once none stands.
  void noteCopiesLeft(const FileTransactionJournal& journal) const;
  // Deletes the recorded siblings that hold what the transaction wrote, or content from before that the backup
  // holds too; the others stay.
  void removeSpareSiblings(const FileTransactionJournal& journal,
                           const HeldElsewhere& heldElsewhere = {}) const;
  void putStepOriginalBack(FileTransactionJournal& journal, std::size_t index, const Path& target) const;
  // The hash of `path`, none when it is missing or cannot be judged (a link, a special file, a read error).
  std::optional<std::string> hashIfJudged(const Path& path) const;
  // The hashes of the step's kept copies that are there.
  std::vector<std::string> keptContents(const FileTransactionStep& step) const;
  // Where putOriginalBack keeps `current`, the content of the step's target (currentContentCopy above).
  Path copyForCurrent(const FileTransactionStep& step, const Path& target, const Uuid& operationID,
                      const std::optional<std::string>& current) const;
  // Deletes what a choice or rollback cut short left at a recorded sibling, once it is the transaction's own
  // content, `current` or content a kept copy holds; rollbackConflict (and it stays) otherwise.
  void clearForChoice(const FileTransactionStep& step, const Path& sibling, const Path& target,
                      const std::optional<std::string>& current) const;
  // Finishes a committed journal with the operation folder's lock already held by the caller.
  void finishCommittedLocked(FileTransactionJournal journal, const FinishCommitted& finishCommitted) const;
  // The target of a step when its root and path are still safe to work in; none otherwise.
  std::optional<Path> safeTarget(const FileTransactionStep& step, const std::string& projectPath) const;

  // Rolls back with the operation folder's lock already held by the caller.
  std::vector<std::string> rollbackLocked(const FileTransactionJournal& journal) const;
  // Rolls back the operation's journal as it is on disk, taking the operation folder's lock.
  std::vector<std::string> rollbackFromDisk(const Uuid& operationID) const;
  void checkRollbackStep(const FileTransactionStep& step, const Path& projectFolder, const Uuid& operationID) const;
  // Removes the journal's createdFolders that are empty once every step is undone, deepest first.
  void removeCreatedFolders(const FileTransactionJournal& journal) const;
  void restoreStep(FileTransactionJournal& working, std::size_t index, const Path& projectFolder,
                   std::vector<std::string>& restored) const;
  // rollbackConflict unless the target still holds what apply left there.
  void lookBeforeRestore(const FileTransactionStep& step, const Path& target) const;
  // Moves the target out of the rollback's way (to `discarded`) once it still holds what apply left there.
  void moveAsideForRestore(const FileTransactionStep& step, const Path& target, const Path& discarded) const;
  // Deletes `discarded` once it still holds what apply left, or `keptElsewhere` (content a copy already
  // holds); otherwise puts it back at the target (the restored content, if any, returning to `restore`; when
  // `discarded` is `restore`, the two were exchanged and are exchanged back) and throws rollbackConflict.
  void discardChecked(const FileTransactionStep& step, const Path& target, const Path& discarded,
                      const std::optional<Path>& restore,
                      const std::optional<std::string>& keptElsewhere = std::nullopt) const;
  void validateRollbackTemporaries(const FileTransactionStep& step, const Path& destination) const;
  void cleanupRollbackTemporaries(const FileTransactionStep& step, const Path& destination) const;
  void validatePendingTemporaries(const FileTransactionStep& step, const Path& destination) const;
  void cleanupPendingTemporaries(const FileTransactionStep& step, const Path& destination) const;

  Path operationsRoot_;
  std::optional<Path> versionsRoot_;
  FileManager fileManager_;
  Clock clock_;
  UuidGenerator idGenerator_;
  WorkerPool workerPool_;
};

}  // namespace lumarc
