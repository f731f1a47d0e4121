#pragma once

// Where the values that span lines lie in config.toml's lines, as a TOML reader lexes them from the start of
// the file: multi-line strings ("""…""" and '''…''') and arrays and inline tables whose brackets close on a
// later line. A delimiter or bracket inside a comment or a one-line string counts for nothing, as does a
// multi-line string closed on its own line ("""x"""); a basic string's backslash escapes the character after
// it. The line-level readers and editors ask it whether a line they take for a table header or a setting is
// really text of a value. For a file no TOML reader accepts this is the best reading there is, not a proof.
// Pure; nothing here throws.

#include <cstddef>
#include <string>
#include <vector>

namespace lumarc::codextext {

class MultiLineValues {
 public:
  // `lines` as splitLines() gives them.
  explicit MultiLineValues(const std::vector<std::string>& lines);

  // Whether the line starts inside a multi-line string opened on an earlier line; for the index one past the
  // last line, whether the text ends inside one.
  bool insideString(std::size_t line) const noexcept;
  // Whether a multi-line string opens, and stays open past its line, on any line from the first to `last`.
  bool stringOpensThrough(std::size_t last) const noexcept;
  // As insideString(), for a multi-line string or an array or inline table opened on an earlier line: the line
  // is text of a value, never a table header or a setting of its own.
  bool inside(std::size_t line) const noexcept;
  // As stringOpensThrough(), for a multi-line string, an array or an inline table.
  bool opensThrough(std::size_t last) const noexcept;

 private:
  struct Line {
    bool insideString = false;
    bool insideBrackets = false;
    bool opensString = false;
    bool opensBrackets = false;
  };
  std::vector<Line> lines_;  // one more entry than there are lines: the state after the last one
};

}  // namespace lumarc::codextext
