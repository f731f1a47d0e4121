#pragma once

// The header block at the top of a skill's SKILL.md, and its parser. The header is a small line-based grammar
// of its own, not YAML: only the keys `name`, `description` and `version` are read, each at most once, and
// their values may be plain, "double-quoted" (JSON string rules), 'single-quoted' ('' stands for one quote)
// or a block introduced by |, >, |-, >-, |+ or >+ whose indented lines follow.
//
//   ---
//   name: pdf-tools
//   description: >
//     Reads and fills
//     PDF forms.
//   ---
//   body text (at least one visible character)
//
// The library's save and source import use it. Every refusal is SkillLibraryError::invalidDocument.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumarc {

// A SKILL.md may hold at most this many UTF-8 bytes.
inline constexpr std::uint64_t skillDocumentByteLimit = 2'097'152;

struct SkillDocumentHeader {
  std::string name;
  std::string description;
  std::optional<std::string> version;  // absent when the header has no `version` line; may be empty

  bool operator==(const SkillDocumentHeader&) const = default;
};

// Reads the header of a whole SKILL.md text. Throws SkillLibraryError::invalidDocument when the text is over
// the limit or not valid UTF-8, when the first line is not exactly "---" or no closing "---" line follows,
// when the body after it is blank, when one of the three keys appears twice, when a double-quoted value is
// not exactly one JSON string, or when the name or the description is missing or empty.
SkillDocumentHeader parseSkillDocumentHeader(std::string_view document);

}  // namespace lumarc
