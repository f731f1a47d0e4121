#pragma once

// Claude Code's JSON configuration files as values that can be written back without losing anything.
//
// The files are rewritten whole (pretty-printed, sorted keys), so the reader must refuse every document whose
// rewrite would not carry the same values: a key repeated within one object (which of the two would survive
// is a guess), a number the writer would give another value (an integer beyond 64 bits, a decimal with more
// digits than a double holds), invalid UTF-8, nesting deeper than json::maxParseDepth, and a top level that
// is a bare scalar. Numbers are kept as integers or doubles; a double is accepted only when its written form
// denotes exactly the decimal value of the text (0.07425 and 1e2 pass, 3.14159265358979323846 does not).
//
// A lone surrogate escape ("\ud83d" without its other half, as JavaScript writes a string cut in the middle
// of an emoji) has no character of its own: the reader keeps it as a stand-in (U+FDD0, a noncharacter, then
// the four hexadecimal digits as written) and the writer turns every stand-in back into the escape, so such a
// file is read and written like any other. A file that already holds U+FDD0 gets no stand-ins (its lone
// surrogates are refused as before), so a stand-in is never confused with the user's own text.
//
// Errors: JsonDecodeError, whose reason names what was refused; ClaudeJsonSyntaxError when the bytes are no
// JSON at all.

#include <cstddef>
#include <string>
#include <string_view>

#include "LumarcCore/Support/Json.hpp"

namespace lumarc {

// Bytes that are no JSON document: the file and the place the reader stopped (line and column counted from 1,
// the column in characters). The reason is the sentence the user sees, in the Chinese of syntaxErrorText.
class ClaudeJsonSyntaxError : public JsonDecodeError {
 public:
  ClaudeJsonSyntaxError(std::string file, std::size_t line, std::size_t column);
  const std::string& file() const noexcept { return file_; }
  std::size_t line() const noexcept { return line_; }
  std::size_t column() const noexcept { return column_; }

 private:
  std::string file_;
  std::size_t line_;
  std::size_t column_;
};

}  // namespace lumarc

namespace lumarc::claudejson {

// The sentence of a ClaudeJsonSyntaxError, with "%@" for the file, the line and the column in that order.
inline constexpr const char* syntaxErrorText = "%@ 无法读取：第 %@ 行第 %@ 列附近不是有效的 JSON。";

// `file` is the path named when the bytes are no JSON.
Json parseExact(std::string_view bytes, std::string_view file = {});

// Pretty-printed, keys sorted, slashes unescaped, one final line feed; lone surrogates as they were read.
// `original` is the bytes the document was read from (empty for a new file): only a document read from bytes
// without U+FDD0 can hold stand-ins, so only then are they turned back into escapes; should a value added
// since (a draft's) hold U+FDD0 too, the text would not read back as the document and JsonDecodeError is
// thrown instead of writing it.
std::string write(const Json& document, std::string_view original);

// What identifies one server entry as written: the SHA-256 of its compact sorted form, so that a host that
// reformats or reorders its file does not change it.
std::string entryFingerprint(const Json& entry);

}  // namespace lumarc::claudejson
