#include "LumarcCore/Support/TextSplitting.hpp"

#include "LumarcCore/Support/Text.hpp"

namespace lumarc::text {

bool isNewline(char32_t scalar) {
  // Defined by the two white-space sets so the newline set is written down in one place only.
  return isWhitespaceOrNewline(scalar) && !isWhitespace(scalar);
}

std::vector<std::u32string> splitAtEveryNewline(std::u32string_view scalars) {
  std::vector<std::u32string> lines(1);
  for (const char32_t scalar : scalars) {
    if (isNewline(scalar)) {
      lines.emplace_back();
    } else {
      lines.back().push_back(scalar);
    }
  }
  return lines;
}

std::vector<std::string> splitDroppingEmpty(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) pieces.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

}  // namespace lumarc::text
