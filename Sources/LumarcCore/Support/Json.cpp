/*
 * Parses JSON text strictly, writes values back in a fixed byte layout, and holds the non-template
 * part of the decoding helpers. Both write functions run the same Writer, which walks the value
 * recursively and appends to one string, so compact and pretty text differ only in white space.
 * Decoding failures start with an empty or local path and gain the outer keys as rethrowNested
 * throws them again on the way up.
 */
#include "LumarcCore/Support/Json.hpp"

#include <algorithm>
#include <cmath>

#include "LumarcCore/Support/Concat.hpp"
#include "LumarcCore/Support/JsonStringEscape.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {
namespace {

std::string decodeErrorMessage(const std::string& path, const std::string& reason) {
  return path.empty() ? reason : path + ": " + reason;
}

// Thrown from the parser's callback when a document nests too deeply; turned into a JsonDecodeError.
struct NestingTooDeep {};

// Good for one document: text gathers in `out_` through the recursive calls, and `take` moves it
// out at the end. After an exception `out_` holds partial text, which the write functions drop
// with the Writer.
class Writer {
 public:
  Writer(bool pretty, json::Slashes slashes) : pretty_(pretty), slashes_(slashes) {}

  // `level` is the nesting depth of `value` itself, 0 for the root. It affects only the
  // indentation.
  void write(const Json& value, int level) {
    switch (value.type()) {
      case Json::value_t::null:
        out_ += "null";
        return;
      case Json::value_t::boolean:
        out_ += value.get<bool>() ? "true" : "false";
        return;
      case Json::value_t::number_integer:
        out_ += std::to_string(value.get<std::int64_t>());
        return;
      // Kept apart from the signed case because values above the int64 maximum would not survive a
      // read as std::int64_t.
      case Json::value_t::number_unsigned:
        out_ += std::to_string(value.get<std::uint64_t>());
        return;
      case Json::value_t::number_float:
        // Must come before dump(), which writes NaN and infinities as null instead of failing.
        if (!std::isfinite(value.get<double>())) throw JsonEncodeError("a JSON number must be finite");
        out_ += value.dump();  // shortest text that reads back as the same double
        return;
      case Json::value_t::string:
        writeString(value.get_ref<const std::string&>());
        return;
      case Json::value_t::array:
        writeArray(value, level);
        return;
      case Json::value_t::object:
        writeObject(value, level);
        return;
      case Json::value_t::binary:
      case Json::value_t::discarded:
        break;
    }
    throw JsonEncodeError("binary or discarded values have no JSON text");
  }

  std::string take() { return std::move(out_); }

 private:
  void newline(int level) {
    if (!pretty_) return;
    out_.push_back('\n');
    out_.append(static_cast<std::size_t>(level) * 2, ' ');
  }

  void writeArray(const Json& array, int level) {
    if (array.empty()) {
      out_ += "[]";
      return;
    }
    out_.push_back('[');
    bool first = true;
    for (const Json& element : array) {
      if (!first) out_.push_back(',');
      first = false;
      newline(level + 1);
      write(element, level + 1);
    }
    // The closing bracket goes back to the container's own level: an array at level 1 has its
    // elements indented by four spaces and its bracket by two.
    newline(level);
    out_.push_back(']');
  }

  void writeObject(const Json& object, int level) {
    if (object.empty()) {
      out_ += "{}";
      return;
    }
    // The pointers refer into `object`, which is const and outlives the vector, so sorting moves
    // no keys or values of the document itself.
    struct Member {
      std::string orderingKey;
      const std::string* key;
      const Json* value;
    };
    std::vector<Member> members;
    members.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
      members.push_back({text::orderingKey(it.key()), &it.key(), &it.value()});
    }
    // The same order as text::compare, with each key's canonical form computed once.
    std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
      // Should two different keys share an ordering key, their raw bytes decide. That keeps the
      // output independent of std::sort, which does not preserve the order of equal elements.
      if (a.orderingKey != b.orderingKey) return a.orderingKey < b.orderingKey;
      return *a.key < *b.key;
    });
    out_.push_back('{');
    bool first = true;
    for (const Member& member : members) {
      if (!first) out_.push_back(',');
      first = false;
      newline(level + 1);
      writeString(*member.key);
      out_ += pretty_ ? " : " : ":";
      write(*member.value, level + 1);
    }
    newline(level);
    out_.push_back('}');
  }

  void writeString(const std::string& text) {
    // Keys and values both pass through here. The check has to come first because
    // appendEscapedString copies bytes from 0x80 up as they are.
    if (!text::isValidUtf8(text)) throw JsonEncodeError("a JSON string must be valid UTF-8");
    json::appendEscapedString(out_, text, slashes_ == json::Slashes::escaped);
  }

  bool pretty_;
  json::Slashes slashes_;
  std::string out_;
};

}  // namespace

// The base class is initialised before the members, so the message is built while `path` and
// `reason` still hold their text; the moves come afterwards.
JsonDecodeError::JsonDecodeError(std::string path, std::string reason)
    : std::runtime_error(decodeErrorMessage(path, reason)), path_(std::move(path)), reason_(std::move(reason)) {}

namespace json {

Json parse(std::string_view text) {
  if (!text::isValidUtf8(text)) throw JsonDecodeError("", "the document is not valid UTF-8");
  const auto limitDepth = [](int depth, Json::parse_event_t event, Json&) {
    // The outermost container starts at depth 0, so depths 0 to 511 are accepted and the 513th
    // nested container is refused.
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        depth >= maxParseDepth) {
      // Returning false would only drop the container and let parsing go on, giving an incomplete
      // document, so an exception is needed to stop it.
      throw NestingTooDeep{};
    }
    return true;
  };
  try {
    return Json::parse(text.begin(), text.end(), limitDepth);
  } catch (const NestingTooDeep&) {
    throw JsonDecodeError("", "the document nests deeper than " + std::to_string(maxParseDepth) + " levels");
  } catch (const Json::exception& error) {
    throw JsonDecodeError("", std::string("invalid JSON: ") + error.what());
  }
}

std::string writeCompactSorted(const Json& value, Slashes slashes) {
  Writer writer(false, slashes);
  writer.write(value, 0);
  return writer.take();
}

std::string writePrettySorted(const Json& value, bool finalNewline, Slashes slashes) {
  Writer writer(true, slashes);
  writer.write(value, 0);
  std::string out = writer.take();
  if (finalNewline) out.push_back('\n');
  return out;
}

void requireObject(const Json& value, std::string_view what) {
  if (!value.is_object()) {
    throw JsonDecodeError(std::string(what), "expected an object, " + detail::describe(value));
  }
}

Json encode(const Uuid& uuid) { return Json(uuid.string()); }

Json encode(Date date) { return Json(formatIsoDate(date)); }

namespace detail {

std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "found null";
    case Json::value_t::boolean:
      return "found a boolean";
    // The stored type decides, not the numeric value: 1.0 is held as a float and is therefore
    // described as a non-integer number.
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "found an integer";
    case Json::value_t::number_float:
      return "found a non-integer number";
    case Json::value_t::string:
      return "found a string";
    case Json::value_t::array:
      return "found an array";
    case Json::value_t::object:
      return "found an object";
    case Json::value_t::binary:
    case Json::value_t::discarded:
      break;
  }
  return "found a value of no JSON type";
}

void typeMismatch(std::string_view expected, const Json& value) {
  throw JsonDecodeError("", "expected " + std::string(expected) + ", " + describe(value));
}

void invalidValue(std::string reason) { throw JsonDecodeError("", std::move(reason)); }

std::string joinPath(std::string_view outer, std::string_view inner) {
  std::string path(outer);
  // An empty inner path, as thrown by typeMismatch, leaves `outer` alone. The dot goes only
  // between two names: "a" and "b" give "a.b", while an index is attached directly.
  if (!inner.empty()) {
    if (!path.empty() && inner.front() != '[') path.push_back('.');
    path.append(inner);
  }
  return path;
}

void rethrowNested(std::string_view outer, const JsonDecodeError& error) {
  // Built from reason() and not what(), which already contains the inner path and would repeat it
  // in the new message.
  throw JsonDecodeError(joinPath(outer, error.path()), error.reason());
}

std::string elementPath(std::size_t index) { return concat("[", std::to_string(index), "]"); }

Uuid decodeUuid(const Json& value) {
  // typeMismatch does not return, so get_ref below is reached only for a string; on another type
  // it would throw nlohmann's own exception instead of JsonDecodeError.
  if (!value.is_string()) typeMismatch("a UUID string", value);
  const auto& text = value.get_ref<const std::string&>();
  auto uuid = Uuid::parse(text);
  if (!uuid) invalidValue("\"" + text + "\" is not a UUID");
  return *uuid;
}

Date decodeDate(const Json& value) {
  if (!value.is_string()) typeMismatch("a date string", value);
  const auto& text = value.get_ref<const std::string&>();
  auto date = parseIsoDate(text);
  if (!date) invalidValue("\"" + text + "\" is not a date of the form 2026-01-31T12:00:00Z");
  return *date;
}

// The result points into `object` and is valid only while that member exists. A member that is
// present but null gives a non-null pointer, so callers that treat null as absent test for it
// themselves.
const Json* findMember(const Json& object, std::string_view key) {
  const auto it = object.find(std::string(key));
  return it == object.end() ? nullptr : &*it;
}

}  // namespace detail
}  // namespace json

void to_json(Json& json, const Uuid& uuid) { json = uuid.string(); }

void from_json(const Json& json, Uuid& uuid) { uuid = json::detail::decodeUuid(json); }

}  // namespace lumarc
