#pragma once

// Whether a file or folder can be removed whole, found before anything of it moves: a removal the file system
// refuses half-way leaves part of a folder gone and the rest wherever the removal began, which is neither the
// user's folder nor nothing. The check reads flags and owners only; a refusal it cannot foresee (a disk error)
// is still met by the removal itself.

#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

// Throws PlatformError("remove", entry, errno) naming the first entry below `path` (or `path` itself) whose
// removal the file system would refuse: one marked immutable or append-only (EPERM), or a folder that refuses
// the removal of what it holds (its own flag: EPERM; another owner's folder this process may not write:
// EACCES). Links are not followed. A missing `path` passes.
void requireRemovable(const Path& path);

}  // namespace lumarc
