#pragma once

// Where the multi-line strings ("""…""" and '''…''') of config.toml's lines lie, as a TOML reader lexes them
// from the start of the file: a delimiter inside a comment, inside a one-line string or closed on its own
// line ("""x""") opens none; a basic string's backslash escapes the character after it. The line-level
// readers and editors ask it whether a line they take for a table header or a setting is really text of a
// string. For a file no TOML reader accepts this is the best reading there is, not a proof. Pure; nothing
// here throws.

#include <cstddef>
#include <string>
#include <vector>

namespace lumarc::codextext {

class MultiLineStrings {
 public:
  // `lines` as splitLines() gives them.
  explicit MultiLineStrings(const std::vector<std::string>& lines);

  // Whether the line starts inside a multi-line string opened on an earlier line; for the index one past the
  // last line, whether the text ends inside one.
  bool inside(std::size_t line) const noexcept;
  // Whether a multi-line string opens, and stays open past its line, on any line from the first to `last`.
  bool opensThrough(std::size_t last) const noexcept;

 private:
  std::vector<bool> inside_;  // one more entry than there are lines: the state after the last one
  std::vector<bool> opens_;
};

}  // namespace lumarc::codextext
