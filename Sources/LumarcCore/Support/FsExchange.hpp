#pragma once

// The one-step swap of two entries, beside FileManager's no-replace move (FileManagerMutations.cpp): for a
// caller that must never leave a moment with nothing at a path, such as an install folder replaced by a new
// build, or a host's file replaced by a transaction.

#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

// Swaps two existing entries in one step (rename(2) with RENAME_EXCHANGE): at every moment each path names
// one of the two, never nothing, and nothing is replaced. One counted operation of `fileManager`'s fault seam.
// Throws PlatformError naming `second`, the entry the exchange replaces (the callers' target, which a user
// knows and which a flag such as immutable most often guards): ENOENT when either is missing; EINVAL where
// the file system cannot swap (the caller
// decides whether two moves may do instead: an install folder is never swapped that way). Fsyncs both parent
// folders (deferred: neither).
void exchangeEntries(const FileManager& fileManager, const Path& first, const Path& second,
                     Durability durability = Durability::immediate);

}  // namespace lumarc
