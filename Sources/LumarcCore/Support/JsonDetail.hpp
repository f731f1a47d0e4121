/*
 * Turns Json values into typed C++ values and back, with the target type choosing the decoder at
 * compile time. The member readers require an object, look up the key and run `decode` inside
 * `nested`; containers call `decode` again for their elements in the same way. Each level thus
 * adds its own key or index to a failure's path while the exception travels outwards. Encoding
 * recurses through the container overloads down to nlohmann's own conversion.
 */
#pragma once

// Template implementations of the strict decoding and encoding helpers declared in Json.hpp; included at its
// end and not meant to be included on its own.
//
// Every decoder checks the JSON type itself before reading, so nlohmann's lenient conversions (a float read
// as an integer, a boolean read as a number) never run inside these helpers.

#include <concepts>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace lumarc::json {
namespace detail {

// The traits below match the exact type only: a const or reference form of an optional, vector or
// map falls back to false.
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T, class Allocator>
struct IsVector<std::vector<T, Allocator>> : std::true_type {};

// Only maps keyed by std::string match, since JSON member names are strings.
template <class T>
struct IsStringMap : std::false_type {};
template <class T, class Compare, class Allocator>
struct IsStringMap<std::map<std::string, T, Compare, Allocator>> : std::true_type {};

// bool and the listed character types satisfy std::integral, so they are excluded by name;
// otherwise a bool or char could be read from a number. signed char and unsigned char still count
// as integers.
template <class T>
concept StrictInteger = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                        !std::same_as<T, char8_t> && !std::same_as<T, char16_t> && !std::same_as<T, char32_t> &&
                        !std::same_as<T, wchar_t>;

template <class T>
concept HasAdlFromJson = requires(const Json& json, T& value) { from_json(json, value); };

// "found null", "found a float" … for messages.
std::string describe(const Json& value);
[[noreturn]] void typeMismatch(std::string_view expected, const Json& value);
[[noreturn]] void invalidValue(std::string reason);
// Prefixes an inner failure's path with the member or element it happened in: ("steps", "[2].state") gives
// "steps[2].state"; ("[2]", "state") gives "[2].state".
std::string joinPath(std::string_view outer, std::string_view inner);
[[noreturn]] void rethrowNested(std::string_view outer, const JsonDecodeError& error);
std::string elementPath(std::size_t index);

template <StrictInteger T>
T decodeInteger(const Json& value) {
  // Has to be tested first, because is_number_integer is also true for unsigned values. The
  // comparison runs in 64 bits before any narrowing: 70000 read as std::uint16_t exceeds 65535 and
  // is refused, not wrapped.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
      invalidValue("integer " + std::to_string(number) + " is out of range");
    }
    return static_cast<T>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if constexpr (std::is_unsigned_v<T>) {
      // The sign must be checked before the cast below: -1 would become 18446744073709551615,
      // which passes the maximum test when T is std::uint64_t.
      if (number < 0) invalidValue("integer " + std::to_string(number) + " is out of range");
      if (static_cast<std::uint64_t>(number) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
        invalidValue("integer " + std::to_string(number) + " is out of range");
      }
    } else {
      // Both limits fit in std::int64_t, so nothing is lost in comparing: -3000000000 read as a
      // 32-bit int lies below -2147483648 and is refused.
      if (number < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
          number > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
        invalidValue("integer " + std::to_string(number) + " is out of range");
      }
    }
    return static_cast<T>(number);
  }
  typeMismatch("an integer", value);
}

// Runs `decodeOne` and, when it fails, puts `outer` in front of the failure's path.
template <class Function>
auto nested(std::string_view outer, Function&& decodeOne) -> decltype(decodeOne()) {
  // Only JsonDecodeError gains a prefix; other exceptions pass through unchanged. rethrowNested
  // does not return, so the handler needs no return value.
  try {
    return std::forward<Function>(decodeOne)();
  } catch (const JsonDecodeError& error) {
    rethrowNested(outer, error);
  }
}

Uuid decodeUuid(const Json& value);
Date decodeDate(const Json& value);
const Json* findMember(const Json& object, std::string_view key);

}  // namespace detail

template <class T>
T decode(const Json& value) {
  if constexpr (std::is_same_v<T, Json>) {
    return value;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) detail::typeMismatch("a string", value);
    return value.get_ref<const std::string&>();
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!value.is_boolean()) detail::typeMismatch("a boolean", value);
    return value.get<bool>();
  } else if constexpr (detail::StrictInteger<T>) {
    return detail::decodeInteger<T>(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    // Integers are accepted here as well, so 3 reads as 3.0; one beyond the precision of T is
    // rounded.
    if (!value.is_number()) detail::typeMismatch("a number", value);
    return value.get<T>();
  } else if constexpr (std::is_same_v<T, Uuid>) {
    // Uuid also has an ADL from_json, but this earlier branch returns the decoded value directly,
    // without default-constructing one first.
    return detail::decodeUuid(value);
  } else if constexpr (std::is_same_v<T, Date>) {
    return detail::decodeDate(value);
  } else if constexpr (detail::IsOptional<T>::value) {
    // Null has to be handled before the inner decoder runs, since a decoder such as the one for
    // strings refuses it.
    if (value.is_null()) return T{};
    return T{decode<typename T::value_type>(value)};
  } else if constexpr (detail::IsVector<T>::value) {
    if (!value.is_array()) detail::typeMismatch("an array", value);
    T result;
    result.reserve(value.size());
    for (std::size_t index = 0; index < value.size(); ++index) {
      // The temporary path string lives until the end of the full expression, so the view that
      // `nested` holds stays valid even while a failure is rethrown.
      result.push_back(detail::nested(detail::elementPath(index),
                                      [&] { return decode<typename T::value_type>(value[index]); }));
    }
    return result;
  } else if constexpr (detail::IsStringMap<T>::value) {
    if (!value.is_object()) detail::typeMismatch("an object", value);
    T result;
    for (const auto& [key, member] : value.items()) {
      result.emplace(key, detail::nested(key, [&] { return decode<typename T::mapped_type>(member); }));
    }
    return result;
  } else if constexpr (detail::HasAdlFromJson<T>) {
    static_assert(std::is_default_constructible_v<T>, "records decoded through from_json need a default value");
    // Value-initialised, so a member that from_json does not assign keeps its default and never an
    // indeterminate value.
    T result{};
    from_json(value, result);
    return result;
  } else {
    // The condition depends on T, so it fails only when this branch is chosen for a type, not
    // whenever the template is parsed.
    static_assert(sizeof(T) == 0, "json::decode: no strict decoder for this type");
  }
}

template <class T>
T field(const Json& object, std::string_view key) {
  // Throws with an empty path, which the callers' `nested` fills in: if the third element of
  // "steps" is a string where a record is read, the path grows from "" to "[2]" and then
  // "steps[2]".
  requireObject(object);
  const Json* member = detail::findMember(object, key);
  // Thrown outside `nested` because it already names the key; inside, the key would appear twice.
  if (member == nullptr) throw JsonDecodeError(std::string(key), "missing required key");
  return detail::nested(key, [&] { return decode<T>(*member); });
}

template <class T>
std::optional<T> optionalField(const Json& object, std::string_view key) {
  requireObject(object);
  const Json* member = detail::findMember(object, key);
  if (member == nullptr || member->is_null()) return std::nullopt;
  return detail::nested(key, [&] { return std::optional<T>(decode<T>(*member)); });
}

template <class T>
T fieldOr(const Json& object, std::string_view key, T fallback) {
  requireObject(object);
  const Json* member = detail::findMember(object, key);
  // The fallback covers only a missing or null member; a present value of the wrong type still
  // throws.
  if (member == nullptr || member->is_null()) return fallback;
  return detail::nested(key, [&] { return decode<T>(*member); });
}

template <class T>
Json encode(const std::optional<T>& value) {
  // Inside a vector this keeps an empty optional's position as null, whereas setOptional leaves
  // the member out.
  return value ? encode(*value) : Json(nullptr);
}

template <class T, class Allocator>
Json encode(const std::vector<T, Allocator>& values) {
  // A default-constructed Json is null, so starting from an explicit array makes an empty vector
  // encode as [] and not null. The map overload does the same with an object.
  Json array = Json::array();
  for (const auto& value : values) array.push_back(encode(value));
  return array;
}

template <class T, class Compare, class Allocator>
Json encode(const std::map<std::string, T, Compare, Allocator>& values) {
  Json object = Json::object();
  for (const auto& [key, value] : values) object[key] = encode(value);
  return object;
}

template <class T>
Json encode(const T& value) {
  // Parentheses matter: with braces, nlohmann may take the value as an initializer list and wrap
  // it in a one-element array.
  return Json(value);
}

template <class T>
void setOptional(Json& object, std::string_view key, const std::optional<T>& value) {
  // An empty `value` does not erase a member already stored under `key`.
  if (value) object[std::string(key)] = encode(*value);
}

}  // namespace lumarc::json
