/*
 * Reads and edits TOML text line by line, without building a document. Text is split into lines
 * and can be joined back unchanged; between the two, a line is recognised as a table header or an
 * assignment by reading its dotted key, which both kinds share. Where a value ends is found by
 * scanning that steps over whole strings first, so that quoted brackets and number signs count for
 * nothing. The last functions go the other way and render keys and values as TOML. No state is
 * kept between calls: positions are byte offsets into the text passed in, and an empty optional or
 * npos reports that no answer was found.
 */
#include "LumarcCore/MCP/CodexText.hpp"

#include <cstdio>

#include "LumarcCore/Support/Text.hpp"

namespace lumarc::codextext {
namespace {

// White space as regular expressions know it (\s): tab, line feed, form feed, carriage return and every
// Unicode separator.
bool isPatternSpace(char32_t c) {
  return c == U'\t' || c == U'\n' || c == U'\f' || c == U'\r' || c == 0x2028 || c == 0x2029 ||
         text::isWhitespace(c);
}

// What ends a line for "." and "$" in a regular expression.
bool isLineTerminator(char32_t c) {
  return c == U'\n' || c == 0x0B || c == U'\f' || c == U'\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The ASCII ranges are written out, so the answer does not depend on the locale and a byte of a
// multi-byte character is refused.
bool isNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isBareKeyCharacter(char c) {
  return isNameStart(c) || c == '_' || c == '-';
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// One key of a dotted key starting at `at` (bare, "basic" or 'literal'), `at` moved past it.
std::optional<std::string> dottedKeyPart(std::string_view line, std::size_t& at) {
  std::string key;
  // A literal key has no escapes, so the next single quote closes it and a backslash stays in the
  // key.
  if (at < line.size() && line[at] == '\'') {
    const std::size_t close = line.find('\'', at + 1);
    if (close == std::string_view::npos) return std::nullopt;
    key = line.substr(at + 1, close - at - 1);
    at = close + 1;
    return key;
  }
  if (at < line.size() && line[at] == '"') {
    for (++at; at < line.size(); ++at) {
      if (line[at] == '"') {
        ++at;
        // An empty quoted key is returned as a key, unlike an empty bare one, which is refused at
        // the end.
        return key;
      }
      if (line[at] == '\\') {
        // Any other escape gives up on the key, so that a name is not returned in a spelling that
        // differs from what TOML reads.
        if (at + 1 >= line.size() || (line[at + 1] != '\\' && line[at + 1] != '"')) return std::nullopt;
        ++at;
      }
      key.push_back(line[at]);
    }
    return std::nullopt;
  }
  while (at < line.size() && isBareKeyCharacter(line[at])) key.push_back(line[at++]);
  if (key.empty()) return std::nullopt;
  return key;
}

void skipBlanks(std::string_view line, std::size_t& at) {
  while (at < line.size() && isBlank(line[at])) ++at;
}

// The keys of a dotted key starting at `at` (white space around the dots allowed), `at` moved past it and the
// white space after it.
std::optional<std::vector<std::string>> dottedKey(std::string_view line, std::size_t& at) {
  // For `a . "b.c" = 1` this yields the two keys `a` and `b.c` and leaves `at` on the "=". After a
  // dot another key must follow, so `a.` yields none.
  std::vector<std::string> path;
  while (true) {
    skipBlanks(line, at);
    std::optional<std::string> key = dottedKeyPart(line, at);
    if (!key) return std::nullopt;
    path.push_back(std::move(*key));
    skipBlanks(line, at);
    if (at >= line.size() || line[at] != '.') return path;
    ++at;
  }
}

// `$` without options: the end of the text, or a last line terminator (or "\r\n") just before it.
bool atEnd(std::u32string_view rest, std::size_t index) {
  // `index` must not exceed the size, or the unsigned subtraction wraps around.
  const std::size_t left = rest.size() - index;
  if (left == 0) return true;
  if (left == 1) return isLineTerminator(rest[index]);
  return left == 2 && rest[index] == U'\r' && rest[index + 1] == U'\n';
}

// \s*(?:#.*)?$ over what follows the closing bracket.
bool isHeaderTail(std::string_view tail) {
  const std::u32string rest = text::decode(tail);
  std::size_t index = 0;
  while (index < rest.size() && isPatternSpace(rest[index])) ++index;
  // True also when nothing is left, so `rest[index]` exists in the test that follows.
  if (atEnd(rest, index)) return true;
  // Giving back a white-space character cannot help: what follows it would still have to be "#" or the end.
  if (rest[index] != U'#') return false;
  ++index;
  while (index < rest.size() && !isLineTerminator(rest[index])) ++index;
  // The comment stops at the first line terminator, which must then be the last thing in the text:
  // "# a\r" passes, "# a\rb" does not.
  return atEnd(rest, index);
}

}  // namespace

std::vector<std::string> splitLines(std::string_view text) {
  // A text with n line feeds gives n + 1 lines, so an empty text gives one empty line and
  // joinLines() restores the exact text.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      return lines;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string joined;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (index > 0) joined.push_back('\n');
    joined += lines[index];
  }
  return joined;
}

std::string_view carriageReturnOf(std::string_view text) {
  const std::size_t lineFeed = text.find('\n');
  // Only the first line feed decides, so a file with mixed line ends follows its first line.
  return lineFeed != std::string_view::npos && lineFeed > 0 && text[lineFeed - 1] == '\r' ? "\r" : "";
}

std::string_view withoutCarriageReturn(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

std::string_view carriageReturnOfLine(std::string_view line) {
  return line.ends_with('\r') ? "\r" : "";
}

std::string decodeLossy(std::string_view bytes) {
  if (text::isValidUtf8(bytes)) return std::string(bytes);
  return text::encode(text::decode(bytes));
}

std::string trimmed(std::string_view line) {
  // The carriage return has to go first: left in place, it would shield the blanks before it from
  // trimming.
  return text::trimWhitespace(withoutCarriageReturn(line));
}

std::optional<std::string> serverHeaderName(std::string_view line) {
  constexpr std::string_view prefix = "[mcp_servers.";
  if (!startsWith(line, prefix)) return std::nullopt;
  std::string_view rest = line.substr(prefix.size());
  const bool quoted = !rest.empty() && rest.front() == '"';
  if (quoted) rest.remove_prefix(1);

  std::size_t length = 0;
  while (length < rest.size()) {
    const char c = rest[length];
    // A full stop ends a bare name, so `[mcp_servers.a.env]` stops after `a` and fails the test
    // for "]" below.
    const bool allowed = isNameStart(c) || c == '_' || c == '-' || (quoted && c == '.');
    if (!allowed) break;
    ++length;
  }
  // The length is tested before `rest[0]` is read. It counts bytes, which equal characters here
  // because the accepted ones are all ASCII.
  if (length == 0 || length > 64 || !isNameStart(rest[0])) return std::nullopt;
  const std::string name(rest.substr(0, length));
  rest.remove_prefix(length);
  if (quoted) {
    if (!startsWith(rest, "\"")) return std::nullopt;
    rest.remove_prefix(1);
  }
  if (!startsWith(rest, "]")) return std::nullopt;
  if (!isHeaderTail(rest.substr(1))) return std::nullopt;
  return name;
}

std::optional<std::vector<std::string>> tableHeaderPath(std::string_view line) {
  if (!startsWith(line, "[")) return std::nullopt;
  const std::string_view close = startsWith(line, "[[") ? "]]" : "]";
  // The closing delimiter is as long as the opening one, so its size is also where the key starts.
  // In `[a.b] # x` the key runs from 1 to 4, the bracket moves `at` to 5, and the blank to the "#"
  // at 6.
  std::size_t at = close.size();
  std::optional<std::vector<std::string>> path = dottedKey(line, at);
  if (!path || !startsWith(line.substr(at), close)) return std::nullopt;
  at += close.size();
  skipBlanks(line, at);
  if (at < line.size() && line[at] != '#') return std::nullopt;
  return path;
}

std::optional<std::vector<std::string>> assignedKeyPath(std::string_view line) {
  std::size_t at = 0;
  std::optional<std::vector<std::string>> path = dottedKey(line, at);
  // Something must be assigned: an array item such as `"x",` reads as a key but is followed by a
  // comma.
  if (!path || at >= line.size() || line[at] != '=') return std::nullopt;
  return path;
}

std::optional<std::string> trailingComment(std::string_view line) {
  const std::string_view text = withoutCarriageReturn(line);
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  for (std::size_t at = equals + 1; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '#') {
      // Walks back over the blanks before the comment, at most to just after the "=". In `a = 1  #
      // b` it goes from 7 to 5, so both spaces are returned with the comment.
      std::size_t start = at;
      while (start > equals + 1 && isBlank(text[start - 1])) --start;
      return std::string(text.substr(start));
    }
    if (c != '\'' && c != '"') continue;
    at = stringEnd(text, at);
    if (at == std::string_view::npos) return std::nullopt;
    // stringEnd() points one past the string and the loop adds one more, so stepping back keeps
    // the next character from being skipped.
    --at;
  }
  return std::string();
}

std::optional<std::size_t> closingBracket(std::string_view line, std::size_t open) {
  const std::string_view text = withoutCarriageReturn(line);
  // Brackets and braces share one depth, and `open` must stand on one of them so that the count
  // starts at 1. For `a = [[1], "]"]` with `open` 4, the depth goes 1, 2, 1, the quoted bracket is
  // stepped over, and the last one brings it to 0, giving 14.
  int depth = 0;
  for (std::size_t at = open; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '#') return std::nullopt;  // the rest of the line is a comment; the value goes on below it
    if (c == '"' || c == '\'') {
      at = stringEnd(text, at);
      if (at == std::string_view::npos) return std::nullopt;
      --at;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if ((c == ']' || c == '}') && --depth == 0) {
      return at + 1;
    }
  }
  return std::nullopt;
}

bool valueEndsOnLine(std::string_view line) {
  const std::string_view text = withoutCarriageReturn(line);
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return true;
  std::size_t start = equals + 1;
  while (start < text.size() && isBlank(text[start])) ++start;
  // Brackets are checked before trailingComment(), which does not count them: for `a = [1, # x` it
  // would find a comment although the array is still open.
  if (start < text.size() && (text[start] == '[' || text[start] == '{') && !closingBracket(text, start)) return false;
  return trailingComment(text).has_value();
}

std::size_t multiLineStringEnd(std::string_view text, std::size_t from, char quote) {
  const std::string_view delimiter = quote == '"' ? "\"\"\"" : "'''";
  for (std::size_t close = from; close < text.size(); ++close) {
    // Only basic strings have escapes. The character after the backslash is skipped, so an escaped
    // quote cannot begin the delimiter.
    if (quote == '"' && text[close] == '\\') {
      ++close;
      continue;
    }
    if (!text.substr(close).starts_with(delimiter)) continue;
    // With `x"""""` read from 0, the delimiter is found at 1, `close` moves to 4, and the two
    // remaining quotes take it to 6.
    close += delimiter.size();
    while (close < text.size() && text[close] == quote) ++close;
    return close;
  }
  return std::string_view::npos;
}

std::size_t stringEnd(std::string_view text, std::size_t at) {
  const char quote = text[at];
  // Three quotes must be tested first, or the opening `"""` would be taken for an empty string
  // followed by another quote. A plain `""` fails this test and ends in the loop below.
  if (text.substr(at, 3) == std::string(3, quote)) return multiLineStringEnd(text, at + 3, quote);
  for (++at; at < text.size(); ++at) {
    if (quote == '"' && text[at] == '\\') {
      ++at;
      continue;
    }
    if (text[at] == quote) return at + 1;
  }
  return std::string_view::npos;
}

std::string tomlString(std::string_view value) {
  std::string out = "\"";
  for (const char c : value) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters;
    // as unsigned they are copied through, which keeps UTF-8 text intact.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char escaped[7];
          std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(byte));
          out += escaped;
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string tomlStringArray(const std::vector<std::string>& texts) {
  std::string array = "[";
  for (std::size_t index = 0; index < texts.size(); ++index) {
    if (index > 0) array += ", ";
    array += tomlString(texts[index]);
  }
  return array + "]";
}

std::string settingLine(const Setting& setting) {
  if (const auto* text = std::get_if<std::string>(&setting.value))
    return setting.key + " = " + tomlString(*text);
  return setting.key + " = " + tomlStringArray(std::get<std::vector<std::string>>(setting.value));
}

std::string headerKey(std::string_view name) {
  // Quoting a dotted name keeps `a.b` one key instead of a table `b` inside `a`;
  // serverHeaderName() reads the quoted form back as the same name.
  if (name.find('.') == std::string_view::npos) return std::string(name);
  return tomlString(name);
}

bool assignsKey(std::string_view line, std::string_view key) {
  const std::u32string scalars = text::decode(line);
  const std::u32string wanted = text::decode(key);
  std::size_t index = 0;
  while (index < scalars.size() && isPatternSpace(scalars[index])) ++index;
  // The key is compared as it is spelled, so a quoted form of it in the line does not match.
  if (scalars.compare(index, wanted.size(), wanted) != 0) return false;
  index += wanted.size();
  while (index < scalars.size() && isPatternSpace(scalars[index])) ++index;
  // Requiring "=" next keeps a longer key from matching its beginning: `env_vars = []` does not
  // assign `env`.
  return index < scalars.size() && scalars[index] == U'=';
}

}  // namespace lumarc::codextext
