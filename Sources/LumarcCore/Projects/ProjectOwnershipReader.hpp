#pragma once

// Proof of ownership from applied journals. The system never takes a file in a project for its own because it
// looks like its own: a file-transaction journal (FileTransactionJournal.hpp) proves ownership when it
// belongs to the project (its projectPath is exactly the project root's path text), it is "applied" (or
// "recovered": the user kept its files as they are, and what it wrote is still the program's), and its
// receipt names the SHA-256 of the exact bytes of the lock file in force for the project now
// (ProjectLockStore's observedLockURL). The reader returns the entries on which every such journal agrees,
// whatever the listing order.
//
//   receipt(projectRoot, operationsRoot, fileManager)
//     nothing   no operations folder given or on disk; no lock file in force; no journal proves the lock
//     receipt   lockHash = the lock file's hash; skillHashes and ruleHashes (always present) = the entries
//               that every proving journal holds with the same value; ruleSeparators likewise, present only
//               when every proving journal has them; createdRuleFiles the files every proving journal names,
//               present only when every one has them
//
//   receiptProving(projectRoot, operationsRoot, lockHash, fileManager)
//     the same merge for a lock named by its hash instead of the lock in force, passing by unfinished
//     journals instead of throwing: what the records proved before an operation that is being ended wrote
//     its own
//
// Journals that cannot be read or decoded, folders whose name is no UUID or that hold no journal, and
// journals of other projects are ignored. Throws: FileTransactionError::interruptedWrite (the operation
// folder's path, "RECOVERY_REQUIRED") as soon as a journal of this project is unfinished, lock file or not
// ("applying", "failed", "rolling-back"), since its files may then be in a state no journal describes;
// PlatformError when the lock file cannot be read or the operations folder cannot be listed. Writes nothing,
// keeps nothing between calls.

#include <optional>

#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Transactions/ProjectOwnership.hpp"

namespace lumarc::ProjectOwnershipReader {

std::optional<ProjectOwnershipReceipt> receipt(const Path& projectRoot,
                                               const std::optional<Path>& operationsRoot,
                                               const FileManager& fileManager = FileManager());

std::optional<ProjectOwnershipReceipt> receiptProving(const Path& projectRoot, const Path& operationsRoot,
                                                      const std::string& lockHash,
                                                      const FileManager& fileManager = FileManager());

}  // namespace lumarc::ProjectOwnershipReader
