#pragma once

// JSON for every stored document. Values are nlohmann::json; reading is strict and writing is done by our
// own writers, whose byte layout is frozen (object manifests and state files are compared byte for byte).
//
// Records convert through ADL functions next to the record:
//   void to_json(Json& json, const Record& value);
//   void from_json(const Json& json, Record& value);   // built only from the strict helpers below
// so `json.get<Record>()`, vectors and maps of records work. `from_json` must throw JsonDecodeError for a
// missing required key, a wrong type or a float where an integer is expected; a null optional is absent;
// unknown keys are ignored.

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "LumarcCore/Support/IsoDate.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

using Json = nlohmann::json;

// A document that is not valid JSON, or does not have the shape a record needs. `path` names the key
// ("steps[2].state") where known.
// what() is "path: reason", or the reason alone when the path is empty.
class JsonDecodeError : public std::runtime_error {
 public:
  JsonDecodeError(std::string path, std::string reason);
  const std::string& path() const noexcept { return path_; }
  const std::string& reason() const noexcept { return reason_; }

 private:
  std::string path_;
  std::string reason_;
};

// A value the writers cannot write faithfully: a string that is not valid UTF-8, a NaN or infinite number, or
// binary data. Writing fails rather than storing something other than what was meant.
class JsonEncodeError : public std::runtime_error {
 public:
  explicit JsonEncodeError(std::string reason) : std::runtime_error(std::move(reason)) {}
};

namespace json {

// Parses UTF-8 JSON text; invalid JSON or invalid UTF-8 throws JsonDecodeError. Duplicate keys: the last wins.
// Nesting deeper than maxParseDepth is refused, so that no document can exhaust the stack of the recursive
// writers and decoders.
inline constexpr int maxParseDepth = 512;
Json parse(std::string_view text);

enum class Slashes { unescaped, escaped };

// Strings: '"' and '\\' escaped, control characters below U+0020 as \b \f \n \r \t or \u00xx, everything else
// (non-ASCII included) written as raw UTF-8. Integers exactly; other numbers in the shortest form that reads
// back to the same double. Both writers throw JsonEncodeError for what they cannot write faithfully.
//
// No white space at all; object keys sorted by text::compare; "/" unescaped unless asked.
std::string writeCompactSorted(const Json& value, Slashes slashes = Slashes::unescaped);
// Two-space indentation, `"key" : value`, one member per line, empty containers as `[]` and `{}`, keys sorted
// by text::compare; a final "\n" only when asked. Never change this layout: stored bytes are compared.
std::string writePrettySorted(const Json& value, bool finalNewline = false,
                              Slashes slashes = Slashes::unescaped);

// ---- strict decoding ----
// Scalars: std::string, bool, std::int64_t, int, std::uint16_t, double, Uuid (text, either case),
// Date (ISO form of IsoDate.hpp), and any type with an ADL from_json, std::vector<T>, std::map<std::string,T>.
// Also every other integer type (range-checked; floats such as 1.0 are refused), std::optional<T> (null is
// nullopt) and Json itself (a copy). Failures throw JsonDecodeError whose path is relative to `value`
// ("[2].state").
template <class T>
T decode(const Json& value);

// A required member; throws JsonDecodeError naming the key when missing or mistyped.
template <class T>
T field(const Json& object, std::string_view key);
// An optional member: missing or null gives nullopt; a present value of the wrong type throws.
template <class T>
std::optional<T> optionalField(const Json& object, std::string_view key);
// A member that reads as `fallback` when missing or null (for "missing lists read as empty" rules).
template <class T>
T fieldOr(const Json& object, std::string_view key, T fallback);

// Throws JsonDecodeError (path `what`) unless `value` is an object.
void requireObject(const Json& value, std::string_view what = "");

// ---- encoding helpers ----
Json encode(const Uuid& uuid);  // upper-case text
Json encode(Date date);         // ISO text
// Also: std::optional (nullopt as null), std::vector and std::map of anything encode accepts, and any other
// value nlohmann converts (ADL to_json of records, strings, numbers, booleans).
template <class T>
Json encode(const std::optional<T>& value);
template <class T, class Allocator>
Json encode(const std::vector<T, Allocator>& values);
template <class T, class Compare, class Allocator>
Json encode(const std::map<std::string, T, Compare, Allocator>& values);
template <class T>
Json encode(const T& value);
// Sets object[key] only when the value is present (absent optionals are left out, never null).
template <class T>
void setOptional(Json& object, std::string_view key, const std::optional<T>& value);

}  // namespace json

// Uuid converts through nlohmann too (as its upper-case text), so `json.get<Uuid>()` stays strict.
void to_json(Json& json, const Uuid& uuid);
void from_json(const Json& json, Uuid& uuid);

}  // namespace lumarc

#include "LumarcCore/Support/JsonDetail.hpp"
