#pragma once

// The data root (~/.ombrel) is private to its user. Whatever component is the first to write into it creates
// it through these helpers, so it never comes into being with a wider mode by accident.
//
// ensureDataRoot: when nothing is at `dataRoot` (links followed), creates it with mode 0700, and any missing
// folder above it the same way. A data root that exists keeps its mode, and nothing is written (no file
// operation is counted) when it is there.
// makeDataRootPrivate: takes the group and other bits away from an existing data root (links followed), for
// one an older version or the user made wider: copies of the hosts' private files are kept in it. Counted
// (setPermissions) only when there is something to take away; a missing data root is left alone.
// createFoldersInDataRoot: `folder` (inside the data root) with its missing parents, the data root and what
// leads to it as ensureDataRoot creates them, the folders below it with `permissions`; one counted operation,
// whether or not anything was missing (FileManager::createDirectories).
//
// Throws PlatformError.

#include <sys/types.h>

#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

inline constexpr mode_t kDataRootPermissions = 0700;

void ensureDataRoot(const FileManager& fileManager, const Path& dataRoot);
void makeDataRootPrivate(const FileManager& fileManager, const Path& dataRoot);
void createFoldersInDataRoot(const FileManager& fileManager, const Path& dataRoot, const Path& folder,
                             mode_t permissions = 0755, Durability durability = Durability::immediate);

}  // namespace lumarc
