#pragma once

// The pieces of text the credential judgement reads names, options and values by: ASCII classes of
// characters (its forms are ASCII, and a byte of a UTF-8 sequence is none of them) and the words of a value.

#include <algorithm>
#include <string_view>
#include <vector>

namespace lumarc::credentials {

namespace ascii {

inline bool isLower(char c) {
  return c >= 'a' && c <= 'z';
}
inline bool isUpper(char c) {
  return c >= 'A' && c <= 'Z';
}
inline bool isLetter(char c) {
  return isLower(c) || isUpper(c);
}
inline bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
inline bool isAlnum(char c) {
  return isLetter(c) || isDigit(c);
}
// A blank or a line's end.
inline bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
inline bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace ascii

// `text` without the characters of `characters` at its end, keeping at least `keep` of it.
inline std::string_view withoutTrailing(std::string_view text, std::string_view characters, std::size_t keep = 0) {
  while (text.size() > keep && characters.find(text.back()) != std::string_view::npos) text.remove_suffix(1);
  return text;
}

// The words of a text, between blanks.
inline std::vector<std::string_view> wordsOf(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(text.find_first_of(" \t", start), text.size());
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

}  // namespace lumarc::credentials
