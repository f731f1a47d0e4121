#pragma once

// The three values the program shows of a SKILL.md header - name, description, version - and the skill's own
// `license:` read as YAML, the
// way both hosts read the header, so that the skills page, search and a plan show what a host loads: a block
// scalar (`>` or `|`) is its text, a quoted value is unescaped, a plain value may go on over several lines, and
// a `# comment` is not part of a value.
//
// The header is outside input. It is read as a stream of events, never built into a tree, and refused (read as
// not YAML) before it could cost much:
//   - a header over skillHeaderYamlByteLimit bytes is not parsed at all;
//   - nesting deeper than skillHeaderYamlDepthLimit stops the parser at the level past it, before the parser's
//     own recursion goes further;
//   - an alias refuses the header at once, so no anchor can be expanded into more text than the header holds.
// Also read as not YAML: a header whose top level is not a mapping, one naming one of the three keys twice
// (the hosts refuse that), and one where one of the three holds a list or a mapping.
//
// Callers keep their own reading of a header that is not YAML and mark the skill with skillHeaderNotReadable.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumarc {

inline constexpr std::size_t skillHeaderYamlByteLimit = 65'536;
inline constexpr std::size_t skillHeaderYamlDepthLimit = 32;

// The note a skill carries when its header could not be read as the hosts read it. It does not block the skill.
inline constexpr std::string_view skillHeaderNotReadable = "头部无法读取";

// A byte-order mark in front of the opening "---": Claude Code reads past it, Codex skips the skill.
inline constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

struct SkillHeaderFields {
  // Each trimmed of white space and line breaks at both ends; absent when the key is missing, empty when null.
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> version;
  // Read beside the three, never a reason to refuse the header: its key in any case ("License"), a repeated key
  // keeps its last value, and a list or a mapping under it is no licence text (absent).
  std::optional<std::string> license;

  bool operator==(const SkillHeaderFields&) const = default;
};

// A whole SKILL.md text as the header readers split it into lines: without a leading byte-order mark and with
// every "\r\n" one line break, as YAML and both hosts count it.
struct PreparedSkillDocument {
  std::string text;
  bool hadByteOrderMark = false;
};
PreparedSkillDocument prepareSkillDocument(std::string_view document);

// The lines between an opening line "---" and the next line "---" of a prepared text (each marker compared
// without surrounding white space; every line-break character ends a line), each followed by "\n"; nothing when
// the text does not begin with such a header. Valid UTF-8 only.
std::optional<std::string> skillHeaderText(std::string_view preparedText);

// `header` is the text between the opening and the closing "---" lines (valid UTF-8). Nothing when it is not
// YAML as described above. Never throws.
std::optional<SkillHeaderFields> readSkillHeaderYaml(std::string_view header) noexcept;

}  // namespace lumarc
