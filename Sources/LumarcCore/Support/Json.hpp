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
class JsonDecodeError : public std::runtime_error {
 public:
  JsonDecodeError(std::string path, std::string reason);
  const std::string& path() const noexcept { return path_; }

 private:
  std::string path_;
};

namespace json {

// Parses UTF-8 JSON text; invalid JSON or invalid UTF-8 throws JsonDecodeError. Duplicate keys: the last wins.
Json parse(std::string_view text);

enum class Slashes { unescaped, escaped };

// No white space at all; object keys sorted by text::compare; "/" unescaped unless asked.
std::string writeCompactSorted(const Json& value, Slashes slashes = Slashes::unescaped);
// Two-space indentation, `"key" : value`, one member per line, empty containers as `[]` and `{}`, keys sorted
// by text::compare; a final "\n" only when asked. Never change this layout: stored bytes are compared.
std::string writePrettySorted(const Json& value, bool finalNewline = false,
                              Slashes slashes = Slashes::unescaped);

// ---- strict decoding ----
// Scalars: std::string, bool, std::int64_t, int, std::uint16_t, double, Uuid (text, either case),
// Date (ISO form of IsoDate.hpp), and any type with an ADL from_json, std::vector<T>, std::map<std::string,T>.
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

void requireObject(const Json& value, std::string_view what = "");

// ---- encoding helpers ----
Json encode(const Uuid& uuid);  // upper-case text
Json encode(Date date);         // ISO text
// Sets object[key] only when the value is present (absent optionals are left out, never null).
template <class T>
void setOptional(Json& object, std::string_view key, const std::optional<T>& value);

}  // namespace json
}  // namespace lumarc

#include "LumarcCore/Support/JsonDetail.hpp"
