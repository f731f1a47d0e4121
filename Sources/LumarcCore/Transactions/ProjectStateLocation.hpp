#pragma once

// Where a project's manifest and lock live in the data root: `<stateRoot>/project-state/<H>/`, H being the
// lower-case hexadecimal SHA-256 of the UTF-8 bytes of the canonical project path (symbolic links resolved,
// standardised, no trailing "/"). The executor writes the two files there ("project-state" changes); the
// project lock store reads them.

#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

struct ProjectStateLocation {
  static constexpr const char* manifestFileName = "lumarc.json";
  static constexpr const char* lockFileName = "lumarc.lock.json";

  // Both paths are taken as given: callers pass them resolved.
  static Path folder(const Path& stateRoot, const Path& canonicalProjectRoot);
};

}  // namespace lumarc
