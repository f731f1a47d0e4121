/*
 * Scans all lines once at construction, carrying the open string kind and the bracket depth from
 * line to line, and stores for each line the state it starts in and what it leaves open. The
 * queries then only look up these flags, so an object describes the lines as they were when it was
 * built and must be rebuilt after an insertion or erasure.
 */
#include "LumarcCore/MCP/CodexMultiLineValues.hpp"

#include <string_view>

#include "LumarcCore/MCP/CodexText.hpp"

namespace lumarc::codextext {
namespace {

enum class Open { none, basic, literal };

char quoteOf(Open open) {
  return open == Open::basic ? '"' : '\'';
}

}  // namespace

MultiLineValues::MultiLineValues(const std::vector<std::string>& lines) {
  lines_.reserve(lines.size() + 1);
  Open open = Open::none;
  std::size_t depth = 0;  // brackets and braces open outside strings and comments
  for (const std::string& text : lines) {
    const std::string_view line = text;
    // Taken before the scan, so a line that closes a value still counts as inside it: for "a = ["
    // then "1]", the second line is inside and the entry after it is not.
    Line state{open != Open::none, depth > 0, false, false};
    const bool valueBefore = state.insideString || state.insideBrackets;
    // A table header's brackets are its own and close on its line; in a file that does not parse, one left
    // open ("[unclosed") opens no value.
    const std::size_t first = line.find_first_not_of(" \t");
    const bool header = !valueBefore && first != std::string_view::npos && line[first] == '[';
    std::size_t at = 0;
    if (open != Open::none) {
      at = multiLineStringEnd(line, 0, quoteOf(open));
      if (at == std::string_view::npos) {
        at = line.size();
      } else {
        open = Open::none;
      }
    }
    while (at < line.size() && open == Open::none) {
      const char c = line[at];
      if (c == '#') break;
      if (!header && (c == '[' || c == '{')) {
        ++depth;
      } else if (!header && (c == ']' || c == '}') && depth > 0) {
        // The depth is unsigned; without the test above, a stray closing bracket would wrap it and
        // put every later line inside a value.
        --depth;
      }
      if (c != '"' && c != '\'') {
        ++at;
        continue;
      }
      const std::size_t end = stringEnd(line, at);
      if (end != std::string_view::npos) {
        at = end;
      } else if (line.substr(at, 3) == std::string(3, c)) {
        open = c == '"' ? Open::basic : Open::literal;
        state.opensString = true;
      } else {
        at = line.size();  // a one-line string left open: the reader refuses the line, it opens nothing
      }
    }
    // Unlike opensString, stays false on a line that began inside a value, even if it opens a
    // further bracket.
    state.opensBrackets = !valueBefore && depth > 0;
    lines_.push_back(state);
  }
  // Keeps lines_ non-empty even for no lines, which the back() fallback below relies on.
  lines_.push_back({open != Open::none, depth > 0, false, false});
}

bool MultiLineValues::insideString(std::size_t line) const noexcept {
  return (line < lines_.size() ? lines_[line] : lines_.back()).insideString;
}

bool MultiLineValues::inside(std::size_t line) const noexcept {
  const Line& state = line < lines_.size() ? lines_[line] : lines_.back();
  return state.insideString || state.insideBrackets;
}

bool MultiLineValues::stringOpensThrough(std::size_t last) const noexcept {
  // The second condition leaves out the closing entry and bounds a `last` beyond the text.
  for (std::size_t line = 0; line <= last && line + 1 < lines_.size(); ++line) {
    if (lines_[line].opensString) return true;
  }
  return false;
}

bool MultiLineValues::opensThrough(std::size_t last) const noexcept {
  for (std::size_t line = 0; line <= last && line + 1 < lines_.size(); ++line) {
    if (lines_[line].opensString || lines_[line].opensBrackets) return true;
  }
  return false;
}

}  // namespace lumarc::codextext
