#include "LumarcCore/Credentials/CredentialKeyBlocks.hpp"

#include <algorithm>

#include "LumarcCore/Credentials/CredentialText.hpp"

namespace lumarc::credentials {

namespace {

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kEnd = "-----END ";
constexpr std::string_view kDashes = "-----";
constexpr std::size_t npos = std::string_view::npos;

// The label of the frame's marker at `at` ("-----BEGIN " or "-----END " there): the text up to its closing
// dashes, when it is a label (capitals, digits, blanks; OpenVPN's "Static key V1").
std::string_view labelAt(std::string_view text, std::size_t at, std::size_t markerSize) {
  const std::size_t start = at + markerSize;
  const std::size_t close = text.find(kDashes, start);
  if (close == npos || close - start > 64) return {};
  const std::string_view label = text.substr(start, close - start);
  const bool plain = std::all_of(label.begin(), label.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || ascii::isDigit(c) || c == ' ';
  });
  return plain || label.starts_with("OpenVPN Static key V") ? label : std::string_view();
}

bool isPrivateLabel(std::string_view label) {
  return label.find("PRIVATE KEY") != npos || label.starts_with("OpenVPN Static key V");
}

// Where the private block's END after `from` ends (its closing dashes included), npos without one.
std::size_t privateEnd(std::string_view text, std::size_t from) {
  for (std::size_t at = text.find(kEnd, from); at != npos; at = text.find(kEnd, at + 1)) {
    const std::string_view label = labelAt(text, at, kEnd.size());
    if (!label.empty() && isPrivateLabel(label)) return at + kEnd.size() + label.size() + kDashes.size();
  }
  return npos;
}

// How far the frame is looked for, in lines: a certificate chain's blocks are a few dozen lines each.
constexpr int kMostBlockLines = 512;

}  // namespace

// Where the body of a block whose END is missing ends: the rest of its BEGIN's line, then every line that can
// belong to a body (base64, an armour header, nothing), up to the first that cannot, before its line end.
std::size_t bodyEnd(std::string_view text, std::size_t from) {
  const auto withoutMarks = [](std::string_view line) {
    while (!line.empty() && (ascii::isBlank(line.front()) || line.front() == '+' || line.front() == '>'))
      line.remove_prefix(1);
    while (!line.empty() && ascii::isSpace(line.back())) line.remove_suffix(1);
    return line;
  };
  // A body's line may be followed on its line by other text where output was cut or joined ("MIIEpAIB… cut
  // here"): a first word of sixteen base64 characters or more is still the body's. A checksum's hex before a
  // file's name ("9f86…  dist/app.tar.gz") is no such word.
  const auto startsWithBody = [&](std::string_view line) {
    line = withoutMarks(line);
    std::size_t run = 0;
    while (run < line.size() && (ascii::isAlnum(line[run]) || line[run] == '+' || line[run] == '/' || line[run] == '='))
      ++run;
    const bool hex = std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(run), [](char c) {
      return ascii::isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
    return run >= 16 && !hex && (run == line.size() || ascii::isSpace(line[run]));
  };
  // A short word of letters alone on its line ("Compiling", "Finished") is what a program prints, never a
  // body's line: a body's lines are long, its last a piece of one with digits or signs among its letters.
  const auto isWord = [&](std::string_view line) {
    line = withoutMarks(line);
    return !line.empty() && line.size() < 24 && std::all_of(line.begin(), line.end(), ascii::isLetter);
  };
  std::size_t end = std::min(text.find('\n', from), text.size());
  while (end < text.size()) {
    const std::size_t next = std::min(text.find('\n', end + 1), text.size());
    const std::string_view line = text.substr(end + 1, next - end - 1);
    if (isWord(line) || (!isBlockLine(line) && !startsWithBody(line))) break;
    end = next;
  }
  if (end > from && text[end - 1] == '\r') --end;
  return end;
}

// A line inside a block: base64 (or nothing), or an armour header ("Version: …", "Comment: …"), behind
// any marks a diff, a quote, a list or an indent put before it, and before a string's closing quote.
bool isBlockLine(std::string_view line) {
  // A log's time stamp before each line ("2026-03-14T09:21:07Z MIIB…").
  const std::size_t stamp = line.find(' ');
  if (stamp != npos && stamp >= 8 && std::count_if(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(stamp), ascii::isDigit) >= 6 &&
      std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(stamp), [](char c) {
        return ascii::isDigit(c) || c == '-' || c == ':' || c == '.' || c == 'T' || c == 'Z' || c == '+' || c == ',';
      }))
    line.remove_prefix(stamp + 1);
  while (!line.empty() && (ascii::isBlank(line.front()) || line.front() == '+' || line.front() == '-' ||
                           line.front() == '>' || line.front() == '"' || line.front() == '\''))
    line.remove_prefix(1);
  while (!line.empty() && (ascii::isSpace(line.back()) || line.back() == '"' || line.back() == '\'' ||
                           line.back() == ','))
    line.remove_suffix(1);
  const bool base64 = std::all_of(line.begin(), line.end(), [](char c) {
    return ascii::isLetter(c) || ascii::isDigit(c) || c == '+' || c == '/' || c == '=';
  });
  // A field's empty line as a Debian control file writes it (" ."), inside a key given in a "Signed-By:".
  if (base64 || line == ".") return true;
  const std::size_t colon = line.find(": ");
  return colon != npos && colon > 0 && std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
           return ascii::isLetter(c) || c == '-';
         });
}

bool opensPublicBlock(std::string_view line) {
  const std::size_t begin = line.find(kBegin);
  if (begin == npos) return false;
  const std::string_view label = labelAt(line, begin, kBegin.size());
  return !label.empty() && !isPrivateLabel(label);
}

bool hideKeyBlocks(std::string& text, char hidden) {
  if (text.find(kBegin) == std::string::npos) return false;
  std::string output;
  output.reserve(text.size());
  bool hid = false;
  std::size_t copied = 0;
  for (std::size_t at = text.find(kBegin); at != std::string::npos; at = text.find(kBegin, at + 1)) {
    if (at < copied) continue;
    const std::string_view label = labelAt(text, at, kBegin.size());
    if (label.empty() || !isPrivateLabel(label)) continue;
    const std::size_t afterBegin = at + kBegin.size() + label.size() + kDashes.size();
    std::size_t end = privateEnd(text, afterBegin);
    if (end == npos) end = bodyEnd(text, afterBegin);
    output.append(text, copied, at - copied);
    output += hidden;
    copied = end;
    hid = true;
  }
  if (!hid) return false;
  output.append(text, copied);
  text = std::move(output);
  return true;
}

bool insidePublicBlock(std::string_view before, std::string_view after) {
  // Up from the run: its own line's text before it, then whole lines of the block, to a BEGIN. Every line
  // on the way is one of the block's own: a line of other text ends the frame.
  std::size_t lineStart = before.find_last_of('\n');
  lineStart = lineStart == npos ? 0 : lineStart + 1;
  std::string_view line = before.substr(lineStart);
  bool begun = false;
  for (int lines = 0; lines < kMostBlockLines; ++lines) {
    const std::size_t begin = line.rfind(kBegin);
    if (begin != npos) {
      const std::string_view label = labelAt(line, begin, kBegin.size());
      if (label.empty() || isPrivateLabel(label) || line.find(kEnd, begin) != npos) return false;
      begun = true;
      break;
    }
    if (line.find(kEnd) != npos || !isBlockLine(line) || lineStart == 0) return false;
    const std::size_t end = lineStart - 1;
    const std::size_t previous = end == 0 ? npos : before.find_last_of('\n', end - 1);
    lineStart = previous == npos ? 0 : previous + 1;
    line = before.substr(lineStart, end - lineStart);
  }
  if (!begun) return false;
  // Down from the run: the rest of its line, then whole lines of the block, to its END or to the end of the
  // text (output cut off inside the block).
  std::size_t lineEnd = std::min(after.find('\n'), after.size());
  line = after.substr(0, lineEnd);
  for (int lines = 0; lines < kMostBlockLines; ++lines) {
    const std::size_t end = line.find(kEnd);
    if (end != npos) return line.substr(0, end).find(kBegin) == npos;
    if (line.find(kBegin) != npos || !isBlockLine(line)) return false;
    if (lineEnd >= after.size()) return true;
    const std::size_t next = lineEnd + 1;
    lineEnd = std::min(after.find('\n', next), after.size());
    line = after.substr(next, lineEnd - next);
  }
  return false;
}

}  // namespace lumarc::credentials
