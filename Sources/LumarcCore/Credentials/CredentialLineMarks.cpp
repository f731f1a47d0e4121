#include "LumarcCore/Credentials/CredentialLineMarks.hpp"

#include <algorithm>

#include "LumarcCore/Credentials/CommandStarts.hpp"

namespace lumarc::credentials {

namespace {

template <typename Visit>
void forEachLine(std::string_view text, Visit visit) {
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    visit(text.substr(at, end - at));
    at = end + 1;
  }
}

bool isGluedDiffMark(char c) {
  return c == '+' || c == '-' || c == ' ';
}

// Every line marked as a diff marks it, some as a change: a blank alone before each line is indentation,
// not a diff.
bool isWholeDiff(std::string_view text) {
  bool allMarked = true;
  bool changed = false;
  std::size_t lines = 0;
  forEachLine(text, [&](std::string_view line) {
    if (line.empty() || line == "\r") return;
    ++lines;
    if (!isGluedDiffMark(line[0])) allMarked = false;
    if (line[0] == '+' || line[0] == '-') changed = true;
  });
  return allMarked && changed && lines >= 2;
}

// The blanks every line of the text starts with, when all are indented alike: a block a tool indents, or
// a diff's context shown alone.
std::size_t commonIndent(std::string_view text) {
  std::size_t indent = std::string_view::npos;
  std::size_t lines = 0;
  forEachLine(text, [&](std::string_view line) {
    if (line.empty() || line == "\r") return;
    ++lines;
    indent = std::min(indent, std::min(line.find_first_not_of(' '), line.size()));
  });
  return lines >= 2 && indent != std::string_view::npos ? indent : 0;
}

}  // namespace

std::optional<UnmarkedLines> withoutLineMarks(std::string_view text) {
  const bool wholeDiff = isWholeDiff(text);
  const std::size_t indent = wholeDiff ? 0 : commonIndent(text);
  UnmarkedLines unmarked;
  unmarked.text.reserve(text.size());
  bool any = false;
  bool first = true;
  // Inside a hunk, from its header ("@@ -12,7 +12,8 @@") to the first line a diff does not mark.
  bool hunk = false;
  forEachLine(text, [&](std::string_view line) {
    if (!first) unmarked.text += '\n';
    first = false;
    const bool header = line.starts_with("@@ -");
    if (!header && hunk && !line.empty() && line != "\r" && !isGluedDiffMark(line[0])) hunk = false;
    const std::size_t end = header       ? 0
                            : indent > 0 ? std::min(indent, line.size())
                                         : outputMarkEnd(line, wholeDiff || hunk);
    if (header) hunk = true;
    unmarked.marks.emplace_back(line.substr(0, end));
    unmarked.text.append(line.substr(end));
    any |= end > 0;
  });
  if (!any) return std::nullopt;
  return unmarked;
}

std::optional<std::string> withLineMarks(std::string_view read, const UnmarkedLines& lines,
                                         std::string_view judged) {
  std::vector<std::string_view> judgedLines;
  judgedLines.reserve(lines.marks.size());
  forEachLine(judged, [&](std::string_view line) { judgedLines.push_back(line); });
  std::string marked;
  marked.reserve(read.size() + read.size() / 8);
  std::size_t index = 0;
  bool fits = judgedLines.size() == lines.marks.size();
  forEachLine(read, [&](std::string_view line) {
    if (!fits || index >= lines.marks.size()) {
      fits = false;
      return;
    }
    if (index > 0) marked += '\n';
    if (lines.marks[index].empty()) {
      marked.append(judgedLines[index]);
    } else {
      marked += lines.marks[index];
      marked.append(line);
    }
    ++index;
  });
  if (!fits || index != lines.marks.size()) return std::nullopt;
  return marked;
}

}  // namespace lumarc::credentials
