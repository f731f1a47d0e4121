#pragma once

// What real output puts before each line of a text (a diff's marks, a quote's, a shell trace's, a log's time
// stamp), taken off so that a reading over several lines (a comment that names the columns of the rows under
// it, a table's header) sees the lines as they are alone, and given back unchanged afterwards. A diff's glued
// marks are taken only from a diff: the lines of a hunk under its header, or a text whose lines all carry
// such a mark; a blank that indents every line of a text is taken too.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumarc::credentials {

struct UnmarkedLines {
  std::string text;                 // each line without its mark, the lines and their ends as they were
  std::vector<std::string> marks;   // each line's mark, empty where it has none
};

// Nothing when no line has a mark.
std::optional<UnmarkedLines> withoutLineMarks(std::string_view text);

// `read` (what a reading made of `lines.text`, the same count of lines) with each line's mark given back;
// a line that had no mark keeps what the reading of the marked text, `judged`, made of it, as that reading
// saw it whole. Nothing when either reading changed the count of lines.
std::optional<std::string> withLineMarks(std::string_view read, const UnmarkedLines& lines,
                                         std::string_view judged);

}  // namespace lumarc::credentials
