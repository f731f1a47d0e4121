#pragma once

// The records of a file transaction and the file form of its journal.
//
// Every plan that writes files is carried out as one transaction by FileTransactionExecutor
// (FileTransaction.hpp). Its operation folder is `<operationsRoot>/<OPERATION ID>/` (upper-case UUID) and holds
// `journal.json` and `backup/<relativePath>` (a copy of every target the transaction replaces or removes; the
// scope is not part of that path). The journal is rewritten whenever steps change state (during apply, once
// per batch of steps: FileTransaction.hpp), so rollback and start-up recovery can work from it alone.
//
// Journal states (FileTransactionJournalState, FileTransactionStates.hpp):
//   "applying"            apply under way, or interrupted                        unfinished
//   "applied"             every step applied; can still be rolled back on request final for recovery
//   "failed-rolled-back"  apply failed and its rollback completed                 final
//   "failed"              apply failed and its rollback threw                     unfinished
//   "rolling-back"        a rollback is under way, or was interrupted             unfinished
//   "rolled-back"         the transaction was undone                              final
//   "recovered"           the user kept the files as they are instead of an      final
//                         unfinished rollback (FileTransaction.hpp, keepFilesAsTheyAre); read as finished
// A journal left "applying" whose every step is "applied" is committed: recovery finishes it and writes
// "applied", never rolls it back (FileTransaction.hpp).
// Step states (FileTransactionStepState): "pending" -> "staged" -> "applied"; under rollback "restoring" ->
// "rolled-back". "old-moved" (old content moved aside) is still read, but apply no longer writes it: a step
// recorded "staged" may already have its moves done.
//
// The format is the one earlier versions wrote and read. Where a step was carried out by an exchange, the old
// content lies at the "staged" sibling's name instead of the "previous" one; a rollback by exchange leaves what
// the transaction wrote at the "restore" name. Recovery tells either form by the hashes.
//
// Temporary siblings are named ".lumarc-<lower-case uuid>-<suffix>-<name>", the suffix being "staged" and
// "previous" (add/update) or "removed" (remove) during apply, "restore" and "discarded" during rollback. They lie
// in the hidden holding folder beside the target (FileTransactionExecutor::holdingFolderOf). Journals of earlier
// versions, whose siblings lie beside their targets (a file's) or beside the `skills/` folder that holds them,
// are read and recovered the same way (the paths are recorded whole). "keptCopies" and "folderGone" are newer and
// optional; earlier versions ignore them.
//
// "choice" (newer, optional, earlier versions ignore it and ask the question again): the user's choice on an
// unfinished journal, written before the choice changes anything ("keep-files", "original-back", "retry"). A
// start-up that finds it carries that choice on instead of asking again.
//
// `journal.json`: the journal object, pretty-printed, keys sorted, "/" unescaped, ISO dates, upper-case UUIDs,
// no final line feed; absent optionals are left out. Decoding requires every non-optional key, reads a missing
// or null optional key as absent, ignores unknown keys, and throws JsonDecodeError otherwise (also for an
// action, step state or journal state that names none of the values above).

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LumarcCore/Records/LumarcCodedError.hpp"
#include "LumarcCore/Transactions/FileTransactionStates.hpp"
#include "LumarcCore/Transactions/ProjectOwnership.hpp"
#include "LumarcCore/Support/IsoDate.hpp"
#include "LumarcCore/Support/Json.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

// The error of the file-transaction executor. Every case carries one string; the message is the case's Chinese
// prefix followed directly by it. Two errors are equal when case and payload are equal.
class FileTransactionError : public LumarcCodedError {
 public:
  enum class Case {
    staleFile,
    unsafeDestination,
    journalCorrupt,
    rollbackConflict,
    operationNotFound,
    invalidStaging,
    interruptedWrite,
    recordUnreadable,
    operationsUnreadable
  };

  static FileTransactionError staleFile(std::string relativePath);       // "PLAN_STALE"
  static FileTransactionError unsafeDestination(std::string path);       // "PATH_OUTSIDE_ROOT"
  static FileTransactionError journalCorrupt(std::string path);          // "RECOVERY_REQUIRED"
  static FileTransactionError rollbackConflict(std::string relativePath);// "ROLLBACK_CONFLICT"
  static FileTransactionError operationNotFound(std::string operationID);// "OPERATION_NOT_FOUND"
  static FileTransactionError invalidStaging(std::string path);          // "STAGING_INVALID"
  // An unfinished journal that reads fine blocks what it wrote to until recovery or the user's choice ends it
  // ("RECOVERY_REQUIRED"; the payload names the operation folder, or the folder of the operations).
  static FileTransactionError interruptedWrite(std::string path);
  // An operation record that is there but cannot be read now (a permission, an I/O error): what it holds is
  // not known, so nothing that must not pass by an unfinished operation goes on ("RECOVERY_REQUIRED"; the
  // payload is the record's path).
  static FileTransactionError recordUnreadable(std::string path);
  // The folder of the operations cannot be listed (a mode of 000, an owner another account, left by a run
  // under sudo): whether an unfinished operation lies in it is not known ("RECOVERY_REQUIRED"; the payload is
  // the folder's path).
  static FileTransactionError operationsUnreadable(std::string path);

  static std::string_view codeOf(Case kind) noexcept;

  Case kind() const noexcept { return kind_; }
  const std::string& payload() const noexcept { return payload_; }

  bool operator==(const FileTransactionError& other) const noexcept {
    return kind_ == other.kind_ && payload_ == other.payload_;
  }

 private:
  FileTransactionError(Case kind, std::string payload);

  Case kind_;
  std::string payload_;
};

// The scope of the project's state files in the data directory.
inline constexpr std::string_view kProjectStateScope = "project-state";

// One file or folder a transaction changes.
struct FileTransactionStep {
  std::optional<std::string> scope;  // absent: relative to the project folder; "project-state": the state folder
  std::string relativePath;          // "/"-separated
  FileTransactionAction action;      // "add", "update" or "remove"
  std::optional<std::string> beforeHash;  // absent: the target did not exist
  std::optional<std::string> afterHash;   // absent for "remove"
  FileTransactionStepState state;
  std::optional<std::string> temporaryPath;  // the "staged" sibling (add, update)
  std::optional<std::string> displacedPath;  // the "previous" (add, update) or "removed" (remove) sibling
  std::optional<std::string> restorePath;    // rollback's "restore" sibling
  std::optional<std::string> discardedPath;  // rollback's "discarded" sibling
  // The copies putOriginalBack made of what the target held (named before each is made), oldest first: the user's
  // content, never deleted by the program.
  std::optional<std::vector<std::string>> keptCopies;
  // Set by putOriginalBack where the folder that held the target was gone (the user removed or replaced it):
  // nothing was put back there, and the content from before stays in the backup only.
  std::optional<bool> folderGone;

  FileTransactionStep() = default;
  // The scope comes last here although it is the first field; restorePath and discardedPath start absent.
  FileTransactionStep(std::string relativePath, FileTransactionAction action,
                      std::optional<std::string> beforeHash, std::optional<std::string> afterHash,
                      FileTransactionStepState state,
                      std::optional<std::string> temporaryPath = std::nullopt,
                      std::optional<std::string> displacedPath = std::nullopt,
                      std::optional<std::string> scope = std::nullopt)
      : scope(std::move(scope)),
        relativePath(std::move(relativePath)),
        action(action),
        beforeHash(std::move(beforeHash)),
        afterHash(std::move(afterHash)),
        state(state),
        temporaryPath(std::move(temporaryPath)),
        displacedPath(std::move(displacedPath)) {}

  // What the target holds once apply has done the step: nothing for a remove.
  std::optional<std::string> expectedAfterApply() const {
    return action == FileTransactionAction::remove ? std::nullopt : afterHash;
  }

  bool operator==(const FileTransactionStep&) const = default;
};

// The journal of one operation.
struct FileTransactionJournal {
  Uuid operationID;
  std::string projectPath;  // resolved and standardised at apply time
  Uuid planID;
  std::string planDigest;
  Date createdAt{};
  FileTransactionJournalState state;
  std::vector<FileTransactionStep> steps;  // one per planned change, in plan order
  std::optional<ProjectOwnershipReceipt> ownershipReceipt;
  std::optional<std::map<std::string, std::string>> metadata;
  // Absolute paths of the folders above the targets that were missing when the apply began (it may create
  // them), deepest first; absent when there were none.
  std::optional<std::vector<std::string>> createdFolders;
  // The choice begun on the unfinished journal; absent while none is (and in journals of earlier versions).
  std::optional<FileTransactionChoice> choice;

  // "applying" with every step (at least one) "applied": the apply got past its last step and only what
  // follows it was left undone. (Without steps there is nothing to finish or undo: rolled back as before.)
  bool isCommitted() const noexcept;

  bool operator==(const FileTransactionJournal&) const = default;
};

// What a successful apply returns.
struct TransactionResult {
  Uuid operationID;
  std::filesystem::path journalURL;       // <operationsRoot>/<OPERATION ID>/journal.json
  std::vector<std::string> changedPaths;  // relative path, or the absolute state-file path for "project-state"

  bool operator==(const TransactionResult&) const = default;
};

void to_json(Json& json, const FileTransactionStep& step);
void from_json(const Json& json, FileTransactionStep& step);
void to_json(Json& json, const FileTransactionJournal& journal);
void from_json(const Json& json, FileTransactionJournal& journal);

// The bytes of journal.json for a journal, and the journal of such bytes (JsonDecodeError when they are not one).
std::string encodeFileTransactionJournal(const FileTransactionJournal& journal);
FileTransactionJournal decodeFileTransactionJournal(std::string_view bytes);

// Gives the same bytes as encodeFileTransactionJournal, reusing the text of each step, and of the rest of the
// journal, that is unchanged since its previous call: an apply rewrites its journal after every batch of steps,
// and encoding hundreds of unchanged steps each time would cost more than writing the file.
class FileTransactionJournalEncoder {
 public:
  std::string encode(const FileTransactionJournal& journal);

 private:
  std::optional<FileTransactionJournal> head_;  // the journal without its steps
  std::string headText_;                        // its bytes up to the steps' array
  std::vector<std::pair<FileTransactionStep, std::string>> steps_;
};

}  // namespace lumarc
