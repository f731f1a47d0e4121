#pragma once

// Shared plumbing for the records' enumerations with string raw values: finding a case by its exact raw
// value, and the strict JSON form (the raw value as a string; anything else is a decoding error).

#include <optional>
#include <string>
#include <string_view>

#include "LumarcCore/Support/Json.hpp"

namespace lumarc::rawvalue {

// The case of `cases` whose toString equals `rawValue` exactly, or none.
template <class Enum, class Cases>
std::optional<Enum> find(const Cases& cases, std::string_view rawValue) {
  for (Enum value : cases) {
    if (toString(value) == rawValue) return value;
  }
  return std::nullopt;
}

// Decodes a JSON string holding one of the raw values of `cases`; throws JsonDecodeError otherwise.
template <class Enum, class Cases>
Enum decode(const Json& json, const Cases& cases, std::string_view typeName) {
  if (!json.is_string()) {
    throw JsonDecodeError("", std::string(typeName) + " must be a string");
  }
  const auto& text = json.get_ref<const std::string&>();
  if (auto value = find<Enum>(cases, text)) return *value;
  throw JsonDecodeError("", "\"" + text + "\" is not a " + std::string(typeName));
}

}  // namespace lumarc::rawvalue
