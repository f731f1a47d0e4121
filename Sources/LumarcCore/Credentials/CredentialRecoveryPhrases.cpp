#include "LumarcCore/Credentials/CredentialRecoveryPhrases.hpp"

#include <algorithm>
#include <string_view>

#include "LumarcCore/Credentials/CredentialText.hpp"
#include "LumarcCore/Credentials/RecoveryPhraseWords.hpp"

namespace lumarc::credentials {

namespace {

bool isPhraseLength(std::size_t words) {
  return words == 12 || words == 15 || words == 18 || words == 21 || words == 24;
}

// The phrase at the end of `line`, read backwards from its end (quotes and blanks after it left out) over
// lower-case words of the list one blank apart: the whole run, when it has one of the phrase's lengths and
// starts the line or follows what is no word of a sentence.
bool hideOnLine(std::string& line, char hidden) {
  std::size_t end = line.size();
  while (end > 0 && (line[end - 1] == '"' || line[end - 1] == '\'' || ascii::isSpace(line[end - 1]))) --end;
  std::size_t words = 0;
  std::size_t start = end;
  std::size_t at = end;
  while (true) {
    std::size_t wordStart = at;
    while (wordStart > 0 && ascii::isLower(line[wordStart - 1])) --wordStart;
    if (wordStart == at || !isRecoveryPhraseWord(std::string_view(line).substr(wordStart, at - wordStart))) break;
    start = wordStart;
    if (++words > 24) return false;
    if (wordStart < 2 || line[wordStart - 1] != ' ' || !ascii::isLower(line[wordStart - 2])) break;
    at = wordStart - 1;
  }
  if (!isPhraseLength(words)) return false;
  // A lower-case word before it continues a sentence; a label's colon, a quote, a mark or a time stamp may
  // stand there.
  std::size_t before = start;
  while (before > 0 && ascii::isBlank(line[before - 1])) --before;
  if (before > 0 && ascii::isLower(line[before - 1])) return false;
  if (before == start && start > 0 && std::string_view("\"':=+-").find(line[start - 1]) == std::string_view::npos)
    return false;
  line.replace(start, end - start, 1, hidden);
  return true;
}

}  // namespace

bool hideRecoveryPhrases(std::string& text, char hidden) {
  bool hid = false;
  std::string output;
  output.reserve(text.size());
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string line = text.substr(at, end - at);
    hid |= hideOnLine(line, hidden);
    output += line;
    if (end < text.size()) output += '\n';
    at = end + 1;
  }
  if (hid) text = std::move(output);
  return hid;
}

}  // namespace lumarc::credentials
