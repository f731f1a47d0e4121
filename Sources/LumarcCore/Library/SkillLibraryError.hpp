#pragma once

// The error of the skill library: reading and writing its index, the header of a SKILL.md, saving personal
// skills and importing source skills. Each value is one case without payload and without a message of its
// own: what() is the code, and the application turns the code into the text it shows.
//
//   try { store.load(); } catch (const SkillLibraryError& e) { if (e.kind() ==
//   SkillLibraryError::Case::corrupt) ... }

#include <cstddef>
#include <functional>
#include <string_view>

#include "LumarcCore/Records/LumarcCodedError.hpp"

namespace lumarc {

class SkillLibraryError : public LumarcCodedError {
 public:
  enum class Case {
    invalidDocument,  // a SKILL.md is too large or its header block is not valid
    invalidSlug,      // a slug does not have the required form
    duplicate,        // a new skill would take an id the library already holds
    stale,            // a skill's stored content no longer matches the entry the caller holds
    corrupt,          // index.json cannot be read, decoded or validated
    unsafePath,       // a path is not a valid package path, leaves its root, or runs through a symbolic link
  };

  explicit SkillLibraryError(Case kind);

  static SkillLibraryError invalidDocument() { return SkillLibraryError(Case::invalidDocument); }
  static SkillLibraryError invalidSlug() { return SkillLibraryError(Case::invalidSlug); }
  static SkillLibraryError duplicate() { return SkillLibraryError(Case::duplicate); }
  static SkillLibraryError stale() { return SkillLibraryError(Case::stale); }
  static SkillLibraryError corrupt() { return SkillLibraryError(Case::corrupt); }
  static SkillLibraryError unsafePath() { return SkillLibraryError(Case::unsafePath); }

  static std::string_view codeOf(Case kind) noexcept;

  Case kind() const noexcept { return kind_; }
  bool operator==(const SkillLibraryError& other) const noexcept { return kind_ == other.kind_; }

 private:
  Case kind_;
};

}  // namespace lumarc

template <>
struct std::hash<lumarc::SkillLibraryError> {
  std::size_t operator()(const lumarc::SkillLibraryError& error) const noexcept {
    return std::hash<int>()(static_cast<int>(error.kind()));
  }
};
