#pragma once

// The header block at the top of a skill's SKILL.md, and its parser. Only the keys `name`, `description` and
// `version` are read, as YAML the way the hosts read them (SkillHeaderYaml.hpp). A header that is not YAML is
// read line by line instead - each of the three keys at most once, in column one, its value plain,
// "double-quoted" (JSON string rules), 'single-quoted' ('' stands for one quote) or a block introduced by |, >,
// |-, >-, |+ or >+ whose indented lines follow - and the header carries the note skillHeaderNotReadable, as
// does one behind a byte-order mark (read past it, as Claude Code does; Codex skips such a skill). "\r\n" is
// one line break.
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
#include <vector>

namespace lumarc {

// A SKILL.md may hold at most this many UTF-8 bytes.
inline constexpr std::uint64_t skillDocumentByteLimit = 2'097'152;

struct SkillDocumentHeader {
  std::string name;
  std::string description;
  std::optional<std::string> version;  // absent when the header has no `version` line; may be empty
  // Notes that do not block the skill: skillHeaderNotReadable when the header is not read as the hosts read it.
  std::vector<std::string> notes;

  bool operator==(const SkillDocumentHeader&) const = default;
};

// Reads the header of a whole SKILL.md text. Throws SkillLibraryError::invalidDocument when the text is over
// the limit or not valid UTF-8, when the first line (after a byte-order mark) is not exactly "---" or no
// closing "---" line follows, when the body after it is blank, when the name or the description is missing
// or empty, and, for a header that is not YAML, when one of the three keys appears twice or a double-quoted
// value is not exactly one JSON string.
SkillDocumentHeader parseSkillDocumentHeader(std::string_view document);

}  // namespace lumarc
