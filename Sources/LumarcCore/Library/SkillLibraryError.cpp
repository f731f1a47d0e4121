/*
 * Gives each library failure case a fixed code string, which the constructor hands to the
 * LumarcCodedError base, so callers can tell failures apart by kind() or by code.
 */
#include "LumarcCore/Library/SkillLibraryError.hpp"

#include <cassert>
#include <string>

namespace lumarc {

std::string_view SkillLibraryError::codeOf(Case kind) noexcept {
  switch (kind) {
    case Case::invalidDocument:
      return "LIBRARY_DOCUMENT_INVALID";
    case Case::invalidSlug:
      return "LIBRARY_SLUG_INVALID";
    case Case::duplicate:
      return "LIBRARY_DUPLICATE";
    case Case::stale:
      return "LIBRARY_STALE";
    case Case::corrupt:
      return "LIBRARY_CORRUPT";
    case Case::unsafePath:
      return "PATH_OUTSIDE_ROOT";
  }
  // Reached only with a value outside the enumerators, such as a bad cast; with NDEBUG the assert
  // vanishes and the fallback code is returned.
  assert(false && "unknown SkillLibraryError case");
  return "LIBRARY_CORRUPT";
}

SkillLibraryError::SkillLibraryError(Case kind)
    : LumarcCodedError(std::string(codeOf(kind)), ""), kind_(kind) {}

}  // namespace lumarc
