#pragma once

// Claude Code's JSON configuration files as values that can be written back without losing anything.
//
// The files are rewritten whole (pretty-printed, sorted keys), so the reader must refuse every document whose
// rewrite would not carry the same values: a key repeated within one object (which of the two would survive
// is a guess), a number the writer would give another value (an integer beyond 64 bits, a decimal with more
// digits than a double holds, a number beyond a double's range such as 1e400, which is still JSON), invalid
// UTF-8, nesting deeper than json::maxParseDepth, and a top level that
// is a bare scalar. Numbers are kept as integers or doubles; a double is accepted only when its written form
// denotes exactly the decimal value of the text (0.07425 and 1e2 pass, 3.14159265358979323846 does not).
//
// A lone surrogate escape ("\ud83d" without its other half, as JavaScript writes a string cut in the middle
// of an emoji) has no character of its own: the reader keeps it as a stand-in (U+FDD0, a noncharacter, then
// the four hexadecimal digits as written) and the writer turns every stand-in back into the escape, so such a
// file is read and written like any other. A file that already holds U+FDD0 gets no stand-ins (its lone
// surrogates are refused as before), so a stand-in is never confused with the user's own text.
//
// Errors: ClaudeJsonReadError, naming the file and what was refused in a sentence of the translation table;
// ClaudeJsonSyntaxError when the bytes are no JSON at all.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Support/Json.hpp"

namespace lumarc {

// A Claude Code file the reader refuses, or a document the writer could not write back as it is. The reason
// is one of the sentences below filled with the values (the file first); the sentence itself, with "%@" for
// each value, is the key the window translates.
class ClaudeJsonReadError : public JsonDecodeError {
 public:
  ClaudeJsonReadError(std::string_view sentence, std::vector<std::string> values);
  const std::string& sentence() const noexcept { return sentence_; }
  const std::vector<std::string>& values() const noexcept { return values_; }
  const std::string& file() const noexcept { return values_.front(); }

 private:
  std::string sentence_;
  std::vector<std::string> values_;
};

// Bytes that are no JSON document: the file and the place the reader stopped (line and column counted from 1,
// the column in characters).
class ClaudeJsonSyntaxError : public ClaudeJsonReadError {
 public:
  ClaudeJsonSyntaxError(std::string file, std::size_t line, std::size_t column);
  std::size_t line() const noexcept { return line_; }
  std::size_t column() const noexcept { return column_; }

 private:
  std::size_t line_;
  std::size_t column_;
};

}  // namespace lumarc

namespace lumarc::claudejson {

// The sentences of a ClaudeJsonReadError; the first "%@" is the file.
// Line and column of the place the reader stopped.
inline constexpr const char* syntaxErrorText = "%@ 无法读取：第 %@ 行第 %@ 列附近不是有效的 JSON。";
inline constexpr const char* notUtf8Text = "%@ 无法读取：文件不是有效的 UTF-8 文本。";
// The number as written.
inline constexpr const char* inexactNumberText = "%@ 无法安全改写：数字 %@ 无法按原值写回。";
// The key.
inline constexpr const char* repeatedKeyText = "%@ 无法安全改写：同一个对象中键 %@ 出现了两次。";
// The most levels a document may nest.
inline constexpr const char* tooDeepText = "%@ 无法安全改写：嵌套超过 %@ 层。";
inline constexpr const char* topLevelText = "%@ 无法安全改写：最外层既不是对象也不是数组。";
inline constexpr const char* standInText =
    "%@ 无法安全改写：新写入的 U+FDD0 会与文件中单独的代理项转义混淆。";
// Every sentence above.
inline constexpr const char* readErrorTexts[] = {
    syntaxErrorText, notUtf8Text, inexactNumberText, repeatedKeyText, tooDeepText, topLevelText, standInText};

// `file` is the path named when the bytes are no JSON.
Json parseExact(std::string_view bytes, std::string_view file = {});

// Pretty-printed, keys sorted, slashes unescaped, one final line feed; lone surrogates as they were read.
// `original` is the bytes the document was read from (empty for a new file): only a document read from bytes
// without U+FDD0 can hold stand-ins, so only then are they turned back into escapes; should a value added
// since (a draft's) hold U+FDD0 too, the text would not read back as the document and ClaudeJsonReadError,
// naming `file`, is thrown instead of writing it.
std::string write(const Json& document, std::string_view original, std::string_view file = {});

// What identifies one server entry as written: the SHA-256 of its compact sorted form, so that a host that
// reformats or reorders its file does not change it.
std::string entryFingerprint(const Json& entry);

}  // namespace lumarc::claudejson
