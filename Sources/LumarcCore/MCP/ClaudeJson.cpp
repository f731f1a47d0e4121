#include "LumarcCore/MCP/ClaudeJson.hpp"

#include <cmath>
#include <optional>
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

// Builds the document as nlohmann's own DOM parser does, refusing what could not be written back unchanged.
class ExactBuilder {
 public:
  bool null() { return place(Json(nullptr)); }
  bool boolean(bool value) { return place(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return place(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return place(Json(value)); }
  bool number_float(Json::number_float_t value, const std::string& text) {
    if (!std::isfinite(value) || decimalValueKey(text) != decimalValueKey(Json(value).dump())) {
      return fail("the number " + text + " cannot be kept exactly");
    }
    return place(Json(value));
  }
  bool string(std::string& value) { return place(Json(std::move(value))); }
  bool binary(Json::binary_t&) { return fail("binary values are not JSON"); }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(std::string& name) {
    if (open_.back()->contains(name)) return fail("the key \"" + name + "\" appears twice in one object");
    key_ = std::move(name);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    return fail(error.what());
  }

  Json take() { return std::move(root_); }
  const std::optional<std::string>& error() const { return error_; }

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
      return fail("the document nests too deeply");
    open_.push_back(place(std::move(container)));
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }
  bool fail(std::string reason) {
    if (!error_) error_ = std::move(reason);
    return false;
  }

  Json root_;
  std::vector<Json*> open_;  // the containers being filled, innermost last; children never move while open
  std::string key_;
  std::optional<std::string> error_;
};

}  // namespace

Json parseExact(std::string_view bytes) {
  if (!text::isValidUtf8(bytes)) throw JsonDecodeError("", "the document is not valid UTF-8");
  ExactBuilder builder;
  const bool parsed = Json::sax_parse(bytes.begin(), bytes.end(), &builder);
  if (!parsed || builder.error())
    throw JsonDecodeError("", builder.error().value_or("the document is not JSON"));
  Json document = builder.take();
  if (!document.is_object() && !document.is_array()) {
    throw JsonDecodeError("", "the top level is neither an object nor an array");
  }
  return document;
}

std::string write(const Json& document) {
  return json::writePrettySorted(document, /*finalNewline=*/true);
}

std::string entryFingerprint(const Json& entry) {
  return Sha256::hex(json::writeCompactSorted(entry));
}

}  // namespace lumarc::claudejson
