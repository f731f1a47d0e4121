#pragma once

// What a user-level operation the user ended with "保留现状" leaves as the program's own. The host's state
// file is the operation's last write, so an operation cut short almost always leaves the state from before in
// force while some of its skills and its rules block are written.
//
//   record(manager, journal, stagingFolder, original)
//     For a journal of a user-level operation (metadata "globalHost"), writes the host's state file: the
//     plan's state (found at its place or in the plan's staging folder by the hash the journal names), whose
//     resources are those the operation wrote and the disk still holds as written (a skill folder by its
//     ownership hash, the rules file by the text of its block), and those the state from before (`original`
//     gives where the step's content from before lies) owned and the disk still holds as it was. What the
//     user changed is in neither, and so is the user's. The journal's step of the state file is given the
//     hash of what was written, so that the journal, ended, proves it (`keptPlanned`: the copy keepPlanned
//     made of the plan's state, read too). Returns whether it wrote; nothing is
//     written for another journal, or when the plan's state can no longer be found.
//
// Errors: PlatformError when the state file cannot be written. What cannot be read on the disk is not the
// program's.

#include <functional>
#include <optional>
#include <string>

#include "LumarcCore/Transactions/FileTransactionJournal.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationManager.hpp"

namespace lumarc::KeptGlobalState {

bool record(const GlobalConfigurationManager& manager, FileTransactionJournal& journal,
            const std::optional<Path>& stagingFolder,
            const std::function<std::optional<Path>(const std::string& relativePath)>& original,
            const std::optional<Path>& keptPlanned = std::nullopt);

// Keeps the plan's state, wherever the apply left it (its place, beside it, staged), at `copy` (in the
// operation's folder) before a choice on the journal deletes the copies the apply left; record() reads it
// there as `keptPlanned`. Nothing for another journal, or when no copy holds the hash the journal names.
void keepPlanned(const GlobalConfigurationManager& manager, const FileTransactionJournal& journal,
                 const std::optional<Path>& stagingFolder, const Path& copy);

}  // namespace lumarc::KeptGlobalState
