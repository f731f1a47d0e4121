#include "LumarcCore/MCP/CodexMultiLineStrings.hpp"

#include <string_view>

namespace lumarc::codextext {
namespace {

enum class Open { none, basic, literal };

bool delimiterAt(std::string_view line, std::size_t at, char quote) {
  return line.substr(at, 3) == (quote == '"' ? std::string_view("\"\"\"") : std::string_view("'''"));
}

// One past the closing delimiter of a multi-line string whose text goes on from `at`, or npos when it stays
// open past the line. Up to two quotes just before the closing three belong to the string, so the whole run
// of quotes is taken.
std::size_t closeOf(std::string_view line, std::size_t at, Open open) {
  const char quote = open == Open::basic ? '"' : '\'';
  for (; at < line.size(); ++at) {
    if (open == Open::basic && line[at] == '\\') {
      ++at;
      continue;
    }
    if (!delimiterAt(line, at, quote)) continue;
    while (at < line.size() && line[at] == quote) ++at;
    return at;
  }
  return std::string_view::npos;
}

// One past the closing quote of a one-line string opened just before `at`; the line's end when it has none
// (the reader would refuse the line; nothing of it opens a multi-line string).
std::size_t oneLineCloseOf(std::string_view line, std::size_t at, char quote) {
  for (; at < line.size(); ++at) {
    if (quote == '"' && line[at] == '\\') {
      ++at;
      continue;
    }
    if (line[at] == quote) return at + 1;
  }
  return line.size();
}

}  // namespace

MultiLineStrings::MultiLineStrings(const std::vector<std::string>& lines) {
  inside_.reserve(lines.size() + 1);
  opens_.reserve(lines.size());
  Open open = Open::none;
  for (const std::string& text : lines) {
    const std::string_view line = text;
    inside_.push_back(open != Open::none);
    bool opened = false;
    std::size_t at = 0;
    if (open != Open::none) {
      at = closeOf(line, 0, open);
      if (at == std::string_view::npos) {
        opens_.push_back(false);
        continue;
      }
      open = Open::none;
    }
    while (at < line.size()) {
      const char c = line[at];
      if (c == '#') break;
      if (c != '"' && c != '\'') {
        ++at;
        continue;
      }
      if (!delimiterAt(line, at, c)) {
        at = oneLineCloseOf(line, at + 1, c);
        continue;
      }
      const Open kind = c == '"' ? Open::basic : Open::literal;
      at = closeOf(line, at + 3, kind);
      if (at == std::string_view::npos) {
        open = kind;
        opened = true;
        break;
      }
    }
    opens_.push_back(opened);
  }
  inside_.push_back(open != Open::none);
}

bool MultiLineStrings::inside(std::size_t line) const noexcept {
  return line < inside_.size() ? inside_[line] : inside_.back();
}

bool MultiLineStrings::opensThrough(std::size_t last) const noexcept {
  for (std::size_t line = 0; line <= last && line < opens_.size(); ++line) {
    if (opens_[line]) return true;
  }
  return false;
}

}  // namespace lumarc::codextext
