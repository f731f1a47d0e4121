#include "LumarcCore/MCP/ClaudeJson.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc::claudejson {
namespace {

// A JSON number's decimal value as comparable text: sign, significant digits without leading or trailing
// zeros, and the power of ten of the last digit ("-12e3" for -12000 and for -1.2e4). Zero is "0" or "-0".
std::string decimalValueKey(std::string_view number) {
  std::size_t index = 0;
  const bool negative = index < number.size() && number[index] == '-';
  if (negative) ++index;
  std::string digits;
  long long exponent = 0;
  for (; index < number.size() && std::isdigit(static_cast<unsigned char>(number[index])); ++index) {
    digits.push_back(number[index]);
  }
  if (index < number.size() && number[index] == '.') {
    for (++index; index < number.size() && std::isdigit(static_cast<unsigned char>(number[index])); ++index) {
      digits.push_back(number[index]);
      --exponent;
    }
  }
  if (index < number.size() && (number[index] == 'e' || number[index] == 'E')) {
    ++index;
    const bool negativeExponent = index < number.size() && number[index] == '-';
    if (index < number.size() && (number[index] == '-' || number[index] == '+')) ++index;
    long long written = 0;
    for (; index < number.size(); ++index) {
      // Saturating: an exponent this large never survives as a finite, non-zero double anyway.
      written = std::min(written * 10 + (number[index] - '0'), 1'000'000'000'000LL);
    }
    exponent += negativeExponent ? -written : written;
  }
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return negative ? "-0" : "0";
  digits.erase(0, first);
  while (digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
  return (negative ? "-" : "") + digits + "e" + std::to_string(exponent);
}

// The stand-in for a lone surrogate escape: U+FDD0 in UTF-8, followed by the escape's four digits.
constexpr std::string_view kStandIn = "\xEF\xB7\x90";

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of a "\uXXXX" escape starting at `at`, or -1.
long escapeValue(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  long value = 0;
  for (std::size_t index = at + 2; index < at + 6; ++index) {
    const int digit = hexValue(text[index]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

bool isHighSurrogate(long value) {
  return value >= 0xD800 && value <= 0xDBFF;
}
bool isLowSurrogate(long value) {
  return value >= 0xDC00 && value <= 0xDFFF;
}

bool holdsStandInCharacter(std::string_view bytes) {
  if (bytes.find(kStandIn) != std::string_view::npos) return true;
  for (std::size_t at = bytes.find("\\u"); at != std::string_view::npos; at = bytes.find("\\u", at + 1)) {
    if (escapeValue(bytes, at) == 0xFDD0) return true;
  }
  return false;
}

// The bytes with every lone surrogate escape inside a string replaced by its stand-in; everything else as it
// was. Outside strings nothing is touched, so a syntax error stays where it was (a stand-in is as long as
// the escape it replaces, minus one byte, which only moves a column within that string).
std::string withStandIns(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  bool inString = false;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const char c = bytes[at];
    if (!inString) {
      inString = c == '"';
      out.push_back(c);
      continue;
    }
    if (c == '"') {
      inString = false;
      out.push_back(c);
      continue;
    }
    if (c != '\\' || at + 1 >= bytes.size()) {
      out.push_back(c);
      continue;
    }
    const long value = escapeValue(bytes, at);
    if (isHighSurrogate(value) && isLowSurrogate(escapeValue(bytes, at + 6))) {
      out.append(bytes.substr(at, 12));
      at += 11;
    } else if (isHighSurrogate(value) || isLowSurrogate(value)) {
      out.append(kStandIn);
      out.append(bytes.substr(at + 2, 4));
      at += 5;
    } else {
      out.append(bytes.substr(at, 2));  // any other escape, "\\" and "\"" included
      ++at;
    }
  }
  return out;
}

// Written text with every stand-in turned back into its escape. A stand-in only ever stands inside a string.
std::string withoutStandIns(std::string text) {
  for (std::size_t at = text.find(kStandIn); at != std::string::npos; at = text.find(kStandIn, at + 6)) {
    text.replace(at, kStandIn.size(), "\\u");
  }
  return text;
}

// Line and column (from 1; the column in characters) of the byte at `offset`.
std::pair<std::size_t, std::size_t> placeOf(std::string_view bytes, std::size_t offset) {
  offset = std::min(offset, bytes.size());
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t index = 0; index < offset; ++index) {
    const auto byte = static_cast<unsigned char>(bytes[index]);
    if (byte == '\n') {
      ++line;
      column = 1;
    } else if ((byte & 0xC0) != 0x80) {
      ++column;
    }
  }
  return {line, column};
}

// Why a document was refused: a sentence of ClaudeJson.hpp and its values after the file.
struct Refusal {
  const char* sentence;
  std::vector<std::string> values;
};

// The error for a refusal of the file's document.
ClaudeJsonReadError refused(std::string_view file, const Refusal& refusal) {
  std::vector<std::string> values{std::string(file)};
  values.insert(values.end(), refusal.values.begin(), refusal.values.end());
  return ClaudeJsonReadError(refusal.sentence, std::move(values));
}

// nlohmann's id for a number beyond a double's range: valid JSON that cannot be kept, not a syntax error.
constexpr int kNumberOverflow = 406;

// Builds the document as nlohmann's own DOM parser does, refusing what could not be written back unchanged.
class ExactBuilder {
 public:
  bool null() { return place(Json(nullptr)); }
  bool boolean(bool value) { return place(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return place(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return place(Json(value)); }
  bool number_float(Json::number_float_t value, const std::string& text) {
    if (!std::isfinite(value) || decimalValueKey(text) != decimalValueKey(Json(value).dump())) {
      return fail({inexactNumberText, {text}});
    }
    return place(Json(value));
  }
  bool string(std::string& value) { return place(Json(std::move(value))); }
  bool binary(Json::binary_t&) { return fail({syntaxErrorText, {"1", "1"}}); }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(std::string& name) {
    if (open_.back()->contains(name)) return fail({repeatedKeyText, {name}});
    key_ = std::move(name);
    return true;
  }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) {
    if (error.id == kNumberOverflow) return fail({inexactNumberText, {token}});
    if (!error_) syntaxErrorAt_ = position;
    return fail({syntaxErrorText, {}});
  }

  Json take() { return std::move(root_); }
  const std::optional<Refusal>& error() const { return error_; }
  // The count of bytes read when the reader found no JSON (the offending one included); none for the other
  // refusals.
  const std::optional<std::size_t>& syntaxErrorAt() const { return syntaxErrorAt_; }

 private:
  Json* place(Json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& container = *open_.back();
    if (container.is_array()) {
      container.push_back(std::move(value));
      return &container.back();
    }
    return &(container[key_] = std::move(value));
  }
  bool open(Json container) {
    if (open_.size() >= static_cast<std::size_t>(json::maxParseDepth))
      return fail({tooDeepText, {std::to_string(json::maxParseDepth)}});
    open_.push_back(place(std::move(container)));
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }
  bool fail(Refusal refusal) {
    if (!error_) error_ = std::move(refusal);
    return false;
  }

  Json root_;
  std::vector<Json*> open_;  // the containers being filled, innermost last; children never move while open
  std::string key_;
  std::optional<Refusal> error_;
  std::optional<std::size_t> syntaxErrorAt_;
};

}  // namespace

Json parseExact(std::string_view bytes, std::string_view file) {
  if (!text::isValidUtf8(bytes)) throw refused(file, {notUtf8Text, {}});
  const std::string read = holdsStandInCharacter(bytes) ? std::string(bytes) : withStandIns(bytes);
  ExactBuilder builder;
  const bool parsed = Json::sax_parse(read.begin(), read.end(), &builder);
  if (builder.syntaxErrorAt()) {
    // The reader counts the offending byte; the place is that byte's.
    const std::size_t offset = *builder.syntaxErrorAt() == 0 ? 0 : *builder.syntaxErrorAt() - 1;
    const auto [line, column] = placeOf(read, offset);
    throw ClaudeJsonSyntaxError(std::string(file), line, column);
  }
  if (!parsed || builder.error())
    throw refused(file, builder.error().value_or(Refusal{syntaxErrorText, {"1", "1"}}));
  Json document = builder.take();
  if (!document.is_object() && !document.is_array()) throw refused(file, {topLevelText, {}});
  return document;
}

std::string write(const Json& document, std::string_view original, std::string_view file) {
  std::string text = json::writePrettySorted(document, /*finalNewline=*/true);
  if (original.empty() || holdsStandInCharacter(original) || text.find(kStandIn) == std::string::npos) return text;
  text = withoutStandIns(std::move(text));
  if (parseExact(text, file) != document) throw refused(file, {standInText, {}});
  return text;
}

std::string entryFingerprint(const Json& entry) {
  return Sha256::hex(json::writeCompactSorted(entry));
}

}  // namespace lumarc::claudejson

namespace lumarc {

ClaudeJsonReadError::ClaudeJsonReadError(std::string_view sentence, std::vector<std::string> values)
    : JsonDecodeError("", text::filledSlots(std::string(sentence), values)), sentence_(sentence), values_(std::move(values)) {
  if (values_.empty()) values_.emplace_back();
}

ClaudeJsonSyntaxError::ClaudeJsonSyntaxError(std::string file, std::size_t line, std::size_t column)
    : ClaudeJsonReadError(claudejson::syntaxErrorText,
                          {std::move(file), std::to_string(line), std::to_string(column)}),
      line_(line),
      column_(column) {}

}  // namespace lumarc
