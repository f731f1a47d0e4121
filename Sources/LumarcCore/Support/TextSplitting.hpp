#pragma once

// Splitting text into pieces, for the readers that need something other than splitLines: every newline scalar
// on its own (front matter and source documents, where a line break of any kind ends a line), and the
// non-empty pieces between separators (identifiers and relative paths split at "/").

#include <string>
#include <string_view>
#include <vector>

namespace lumarc::text {

// The scalars that whitespacesAndNewlines adds to whitespaces: U+000A–U+000D, U+0085, U+2028, U+2029.
bool isNewline(char32_t scalar);

// Splits at each newline scalar on its own, so "\r\n" leaves an empty line between its two scalars. The
// newlines are not part of the lines; the end of the text closes the last line, which may be empty (an empty
// text is one empty line).
std::vector<std::u32string> splitAtEveryNewline(std::u32string_view scalars);

// The pieces between the separators, empty pieces left out ("/a//b/" gives "a", "b"; "" gives none).
std::vector<std::string> splitDroppingEmpty(std::string_view text, char separator);

}  // namespace lumarc::text
