#pragma once

// What a project operation the user ended with "保留现状" leaves as the program's own. The project's manifest
// and lock are an operation's last writes, so an operation cut short almost always leaves the records from
// before in force while some of its files are written: the records are then written from what the journal
// proves.
//
//   record(journal, operationsRoot, stagingFolder, versionsRoot, fileManager)
//     Writes the plan's manifest and lock into the project's state folder (the files the journal's
//     "project-state" steps would have left, read from the state folder or the plan's staging folder) and
//     returns the receipt the journal keeps from then on: for the lock written, every skill folder and rule
//     block the operation wrote that the disk still holds as written (a folder by its hash, a block by its
//     text), and every one the records proved before the operation that the disk still holds as it was (what
//     the operation never reached). What the user changed is in neither, and so is the user's. A skill the
//     plan dropped whose folder the disk still holds as the records before had it keeps its earlier lock
//     entry and its place in the selection, and a host the plan dropped whose folders or block the disk
//     still holds so keeps its place, so the records written name every folder and block the receipt proves,
//     for every host the earlier records had. The records before are the operation's own: the lock in force
//     before it is read from its backup, a sibling, or the copy the first choice keeps in the operation's
//     folder (`records-before/`) before it writes over the lock, never from what a cut left at the lock's
//     place; so the choice cut at any of its steps and taken again writes the same records.
//     Nothing is written, and nothing returned, for a journal without a receipt or whose plan's records can
//     no longer be found with the hashes the journal names.
//
// Errors: PlatformError when the state files cannot be written. What cannot be read or judged on the disk is
// not the program's.

#include <optional>

#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Transactions/FileTransactionJournal.hpp"

namespace lumarc::KeptProjectOwnership {

std::optional<ProjectOwnershipReceipt> record(const FileTransactionJournal& journal,
                                              const Path& operationsRoot,
                                              const std::optional<Path>& stagingFolder,
                                              const std::optional<Path>& versionsRoot,
                                              const FileManager& fileManager = FileManager());

// Keeps in the operation's folder, before a choice on its journal changes anything, the project's records from
// before the operation (`records-before/`) and the ones its plan meant (`records-planned/`), each found where
// the journal proves it (earlier copies, backups, siblings, the plan's staging folder): the choice's steps
// delete the copies the apply left beside the state files, and the records are written only after them.
// Nothing for a journal that writes no project records.
void keepCopies(const FileTransactionJournal& journal, const Path& operationsRoot,
                const std::optional<Path>& stagingFolder, const FileManager& fileManager = FileManager());

// Puts the project's manifest and lock back as they were before the operation, from the operation's own
// copies (those the first "保留现状" kept before it wrote over them, its backups, its siblings), where the
// journal names them and a copy holds exactly those bytes; removes them where there were none. Called by
// "放回原内容" before the files go back, so that records and files move together, also after a "保留现状" cut
// short once it had written the records. Nothing changes for a file no copy proves.
void restoreEarlier(const FileTransactionJournal& journal, const Path& operationsRoot,
                    const FileManager& fileManager = FileManager());

}  // namespace lumarc::KeptProjectOwnership
