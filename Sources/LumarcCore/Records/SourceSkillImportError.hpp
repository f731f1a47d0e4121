#pragma once

// The error of taking a skill from a previewed source. Its cases carry no payload and no text of their own:
// what() is the code, and the application supplies the words it shows from the code.
//
//   changed      "SOURCE_IMPORT_CHANGED"      the candidate's content, or its origin as a whole, is no longer
//                                             what was previewed or drafted (also raised when a pinned version
//                                             folder's fresh copy hashes to something else than expected)
//   unavailable  "SOURCE_IMPORT_UNAVAILABLE"  the preview or the candidate cannot serve for an import
//   unsafePath   "PATH_OUTSIDE_ROOT"          the candidate path, or a file on the way to it, is unsafe
//
//   throw SourceSkillImportError::changed();
//   catch (const SourceSkillImportError& e) { if (e.kind() == SourceSkillImportError::Case::changed) ... }

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "LumarcCore/Records/LumarcCodedError.hpp"

namespace lumarc {

class SourceSkillImportError : public LumarcCodedError {
 public:
  enum class Case { changed, unavailable, unsafePath };

  static SourceSkillImportError changed() { return SourceSkillImportError(Case::changed); }
  static SourceSkillImportError unavailable() { return SourceSkillImportError(Case::unavailable); }
  static SourceSkillImportError unsafePath() { return SourceSkillImportError(Case::unsafePath); }

  static constexpr std::string_view codeOf(Case kind) noexcept {
    switch (kind) {
      case Case::changed: return "SOURCE_IMPORT_CHANGED";
      case Case::unavailable: return "SOURCE_IMPORT_UNAVAILABLE";
      case Case::unsafePath: return "PATH_OUTSIDE_ROOT";
    }
    return "SOURCE_IMPORT_UNAVAILABLE";
  }

  Case kind() const noexcept { return kind_; }

  bool operator==(const SourceSkillImportError& other) const noexcept { return kind_ == other.kind_; }

 private:
  explicit SourceSkillImportError(Case kind) : LumarcCodedError(std::string(codeOf(kind)), ""), kind_(kind) {}

  Case kind_;
};

}  // namespace lumarc

template <>
struct std::hash<lumarc::SourceSkillImportError> {
  std::size_t operator()(const lumarc::SourceSkillImportError& error) const noexcept {
    return std::hash<int>()(static_cast<int>(error.kind()));
  }
};
