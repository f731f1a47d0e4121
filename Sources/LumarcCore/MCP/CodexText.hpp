#pragma once

// The line-level rules by which Codex's config.toml is read and edited without a TOML parser: lines split at
// every line feed (a carriage return stays part of its line, a final line feed leaves a last empty line),
// trimming of horizontal white space only, the MCP server table header, the string form the system writes,
// and the test for a line assigning a key. A file saved with Windows line ends is read like any other: the
// carriage return of a line's "\r\n" is not part of its text, and the lines the system writes end the way
// the file's lines end. Pure text functions; nothing here throws.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumarc::codextext {

std::vector<std::string> splitLines(std::string_view text);
std::string joinLines(const std::vector<std::string>& lines);  // with "\n" between, none added at the end

// "\r" when the text's first line ends with "\r\n", else "": what every line the system writes into that text
// carries before its line feed.
std::string_view carriageReturnOf(std::string_view text);
// The line without the carriage return of its "\r\n".
std::string_view withoutCarriageReturn(std::string_view line);
// The carriage return the line ends with ("\r" or "").
std::string_view carriageReturnOfLine(std::string_view line);
// Whether the line holds nothing but its line end.
inline bool isEmptyLine(std::string_view line) {
  return withoutCarriageReturn(line).empty();
}

// A UTF-8 byte-order mark at the very start of a file is no part of its first line: readers look past it,
// writers put it back in front.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
inline std::string_view byteOrderMarkOf(std::string_view text) {
  return text.starts_with(kByteOrderMark) ? kByteOrderMark : std::string_view();
}

// The bytes as UTF-8 with every ill-formed sequence replaced by U+FFFD.
std::string decodeLossy(std::string_view bytes);

// Without its carriage return and without leading and trailing tabs and Unicode space separators; other line
// breaks are kept.
std::string trimmed(std::string_view line);

inline bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The server name of a trimmed line that is, as a whole, an MCP server table header:
//   [mcp_servers.<bare name>] or [mcp_servers."<quoted name>"], optionally followed by white space and a
//   comment.
// A bare name is [A-Za-z0-9][A-Za-z0-9_-]{0,63}; a quoted one may also hold full stops and is returned
// without its quotes. Sub-tables ([mcp_servers.<name>.env]) and other spellings are not headers.
std::optional<std::string> serverHeaderName(std::string_view trimmedLine);

// The dotted key of a trimmed line that is, as a whole, a table header ([a."b".'c'] or [[a.b]]), each key
// without its quotes; white space around the dots and a comment after the bracket allowed. None for any
// other line, or a key spelled with an escape other than \\ and \".
std::optional<std::vector<std::string>> tableHeaderPath(std::string_view trimmedLine);
// The dotted key a trimmed line assigns ("a.\"b\" = …"), each key without its quotes, by the rules of
// tableHeaderPath(); none for a line that assigns nothing.
std::optional<std::vector<std::string>> assignedKeyPath(std::string_view trimmedLine);

// What follows the value of a one-line "key = value" line from the white space before its comment on
// ("  # keep me", without the carriage return), or "" when there is no comment. None when the value's end
// cannot be told on this line (a multi-line string opens, a string stays open).
std::optional<std::string> trailingComment(std::string_view line);

// One past the closing delimiter of a multi-line string (`quote` '"' or '\'') whose text goes on from `from`,
// or npos when it stays open past the text. Up to two quotes just before the closing three belong to the
// string, so the whole run of quotes is taken; a basic string's backslash escapes the character after it.
std::size_t multiLineStringEnd(std::string_view text, std::size_t from, char quote);
// One past the string, one-line or multi-line, basic or literal, that opens with the quote at `at`, or npos
// when it does not close on this text.
std::size_t stringEnd(std::string_view text, std::size_t at);
// One past the bracket or brace that closes the one at `open`, reading strings (a "]" in "*.[jt]s" closes
// nothing) and comments ("# see [docs]") as TOML does; none when it closes on a later line or not at all.
std::optional<std::size_t> closingBracket(std::string_view line, std::size_t open);
// Whether the value of a "key = value" line ends on that line: no array or inline table closes below it, no
// string stays open. True for a line that assigns nothing.
bool valueEndsOnLine(std::string_view line);

// The TOML basic string the system writes for a text: backslash, double quote, line feed and carriage return
// escaped as \\ \" \n \r, every other control character (U+0000–U+001F, U+007F) as \uXXXX, so that no value
// can end the string or the line early.
std::string tomlString(std::string_view text);
// A one-line array of those strings: ["a", "b"], or [] for none.
std::string tomlStringArray(const std::vector<std::string>& texts);

// One setting the system writes into a server's table: its key and its value, a string or an array of
// strings.
struct Setting {
  std::string key;
  std::variant<std::string, std::vector<std::string>> value;

  bool operator==(const Setting&) const = default;
};
// "<key> = <value>" with the value in the string forms above, without a line end.
std::string settingLine(const Setting& setting);

// How a server's name stands in its table header: the name itself, or its string form when it holds a full
// stop (a bare key cannot).
std::string headerKey(std::string_view name);

// Whether the untrimmed line assigns `key`: optional white space, the key, optional white space, "=".
bool assignsKey(std::string_view line, std::string_view key);

}  // namespace lumarc::codextext
