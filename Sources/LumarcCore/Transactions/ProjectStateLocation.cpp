/*
 * Maps a project to its state folder by hashing the path text, so two spellings of one directory
 * give two folders.
 */
#include "LumarcCore/Transactions/ProjectStateLocation.hpp"

#include "LumarcCore/Support/Sha256.hpp"

namespace lumarc {

Path ProjectStateLocation::folder(const Path& stateRoot, const Path& canonicalProjectRoot) {
  return stateRoot / "project-state" / Sha256::hex(canonicalProjectRoot.string());
}

}  // namespace lumarc
