/*
 * Pins down the JSON layer from text to typed records and back. Parsing comes first, with what it
 * refuses and what it keeps; then the two writers, compared byte for byte with fixtures; then
 * typed decoding, where a refusal must carry the path to the bad value; then the encoding helpers.
 * Step and Plan are sample records whose from_json and to_json functions are called for nested
 * values, so one Plan exercises lists, optionals, ids and dates together.
 */
#include "LumarcCore/Support/Json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

namespace lumarc {
namespace {

// A record shaped like the stored documents: nested records, lists, optionals, unknown keys ignored.
struct Step {
  std::string state;
  std::optional<Uuid> baselineID;
  bool operator==(const Step&) const = default;
};
// Keys that are not asked for are never looked at, which is how unknown ones are ignored. A
// missing state throws, while a missing or null baselineID gives nullopt.
void from_json(const Json& json, Step& step) {
  step.state = json::field<std::string>(json, "state");
  step.baselineID = json::optionalField<Uuid>(json, "baselineID");
}
// Starts from an empty object, to which setOptional adds baselineID only when it has a value; an
// empty one leaves no key at all, not a null.
void to_json(Json& json, const Step& step) {
  json = Json::object();
  json["state"] = step.state;
  json::setOptional(json, "baselineID", step.baselineID);
}

struct Plan {
  Uuid id;
  Date createdAt;
  std::vector<Step> steps;
  bool operator==(const Plan&) const = default;
};
// Fields are assigned one by one, so a throw on createdAt leaves plan with its new id already set;
// do not use plan after a throw.
void from_json(const Json& json, Plan& plan) {
  json::requireObject(json);
  plan.id = json::field<Uuid>(json, "id");
  plan.createdAt = json::field<Date>(json, "createdAt");
  // A document without steps, or with null there, reads as an empty list; steps of the wrong type
  // still throw.
  plan.steps = json::fieldOr<std::vector<Step>>(json, "steps", {});
}
void to_json(Json& json, const Plan& plan) {
  json = Json::object();
  json["id"] = json::encode(plan.id);
  json["createdAt"] = json::encode(plan.createdAt);
  json["steps"] = json::encode(plan.steps);
}

// Binary mode keeps the bytes as stored, since the writer tests compare exact output. A file that
// cannot be opened records a failure but does not stop the test, and the result is then an empty
// string.
std::string readFixture(const std::string& name) {
  std::ifstream in(std::string(LUMARC_TEST_FIXTURES_DIR) + "/Json/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Upper-case hex is the form the writer is expected to give; a decoding test also reads the same
// id in lower case and expects an equal value.
const Uuid kId = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

// ---- parsing ----

TEST(JsonParse, RefusesWhatIsNotOneWellFormedUtf8Document) {
  // A leading byte order mark does not excuse the bad byte after it, and 1e400 is well-formed JSON
  // but too large for a double.
  const std::vector<std::string> bad = {
      "",
      "   ",
      "{",
      R"({"a":1,})",
      "[1 2]",
      "nul",
      "'a'",
      R"({"a":1} x)",
      R"({"a":1}{"b":2})",
      "\"\xFF\"",
      "\"\xC3\xA9\xED\xA0\x80\"",   // a surrogate written as UTF-8
      R"("\ud800")",                // a lone surrogate escape
      R"("\ud800\u0041")",
      "NaN",
      "1e400",
      "// comment\n1",
      "{\"a\":\"line\nbreak\"}",    // a raw control character inside a string
      "\xEF\xBB\xBF\xFF",
  };
  for (const auto& text : bad) {
    EXPECT_THROW(json::parse(text), JsonDecodeError) << text;
  }
}

TEST(JsonParse, KeepsValuesAsWritten) {
  const Json doc = json::parse(
      R"({"a":1,"a":2,"u":18446744073709551615,"i":-9223372036854775808,"f":1.0,"s":"\u00e9\/\u0000"})");
  EXPECT_EQ(doc["a"], 2) << "the last of duplicate keys wins";
  EXPECT_TRUE(doc["u"].is_number_unsigned());
  EXPECT_EQ(doc["u"].get<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(doc["i"].get<std::int64_t>(), std::numeric_limits<std::int64_t>::min());
  EXPECT_TRUE(doc["f"].is_number_float());
  EXPECT_EQ(doc["s"].get<std::string>(), std::string("\xC3\xA9/\0", 4));

  for (const char* scalar : {"1", "\"x\"", "null", "true", "[]"}) {
    EXPECT_NO_THROW(json::parse(scalar)) << "any value may stand at the top; callers check the shape";
  }
}

TEST(JsonParse, LimitsNestingDepth) {
  // Builds balanced arrays, so depth is the only thing that can be wrong: nested(3) is [[[]]].
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_NO_THROW(json::parse(nested(json::maxParseDepth)));
  // Catches by hand to read the message: any JsonDecodeError would satisfy EXPECT_THROW, but the
  // word "deeper" shows that the depth limit was the cause.
  try {
    json::parse(nested(json::maxParseDepth + 1));
    FAIL() << "a document nested past the limit was accepted";
  } catch (const JsonDecodeError& error) {
    EXPECT_NE(std::string(error.what()).find("deeper"), std::string::npos) << error.what();
  }
  // Far past the limit and never closed: the parser must end in an ordinary exception here, not in
  // an exhausted stack.
  EXPECT_THROW(json::parse(std::string(100000, '[')), JsonDecodeError);
}

// ---- writers: the layout is frozen, so compare with golden bytes ----

TEST(JsonWriter, MatchesGoldenBytes) {
  const Json doc = json::parse(readFixture("writer-input.json"));
  const std::string pretty = readFixture("writer-pretty.json");
  // Stops here when the fixture is missing or empty, because back() on an empty string is
  // undefined.
  ASSERT_FALSE(pretty.empty());
  ASSERT_EQ(pretty.back(), '\n');

  EXPECT_EQ(json::writePrettySorted(doc, true), pretty);
  // The second argument asks for the final newline; by default it is left out, so the expected
  // text is the fixture less its last byte.
  EXPECT_EQ(json::writePrettySorted(doc), pretty.substr(0, pretty.size() - 1));
  EXPECT_EQ(json::writePrettySorted(doc, true, json::Slashes::escaped),
            readFixture("writer-pretty-escaped-slashes.json"));
  EXPECT_EQ(json::writeCompactSorted(doc), readFixture("writer-compact.json"));
  EXPECT_EQ(json::writeCompactSorted(doc, json::Slashes::escaped),
            readFixture("writer-compact-escaped-slashes.json"));
}

TEST(JsonWriter, OutputReadsBackToTheSameValue) {
  const Json doc = json::parse(readFixture("writer-input.json"));
  // Escaping a slash changes the bytes but not the value, since \/ and / parse to the same
  // character.
  for (const auto slashes : {json::Slashes::unescaped, json::Slashes::escaped}) {
    EXPECT_EQ(json::parse(json::writePrettySorted(doc, true, slashes)), doc);
    EXPECT_EQ(json::parse(json::writeCompactSorted(doc, slashes)), doc);
  }
}

TEST(JsonWriter, WritesTopLevelScalarsAndEmptyContainers) {
  struct Case {
    Json value;
    std::string compact;
  };
  const std::vector<Case> cases = {
      {Json(nullptr), "null"},
      {Json(true), "true"},
      {Json(std::int64_t{-7}), "-7"},
      {Json(std::uint64_t{7}), "7"},
      {Json(0.25), "0.25"},
      {Json("a\"b"), R"("a\"b")"},
      {Json::array(), "[]"},
      {Json::object(), "{}"},
  };
  for (const auto& [value, compact] : cases) {
    EXPECT_EQ(json::writeCompactSorted(value), compact);
    EXPECT_EQ(json::writePrettySorted(value), compact) << "scalars and empty containers are one line";
    EXPECT_EQ(json::writePrettySorted(value, true), compact + "\n");
  }
}

TEST(JsonWriter, RefusesWhatItCannotWriteFaithfully) {
  // Bad UTF-8 is tried as a value, as a key and inside an array, so the check must reach nested
  // parts too. NaN and infinity have no JSON number, and binary values have no JSON form.
  const std::vector<Json> bad = {
      Json("\xFF"),
      Json::object({{"key\xC0\x80", 1}}),
      Json::array({Json("ok"), Json("\xED\xA0\x80")}),
      Json(std::numeric_limits<double>::quiet_NaN()),
      Json(std::numeric_limits<double>::infinity()),
      Json::binary({1, 2, 3}),
  };
  for (const auto& value : bad) {
    EXPECT_THROW(json::writeCompactSorted(value), JsonEncodeError);
    EXPECT_THROW(json::writePrettySorted(value), JsonEncodeError);
  }
}

TEST(JsonWriter, ShortestRoundTripDoubles) {
  for (const double value : {0.1, 1.0 / 3.0, 5e-324, 1.7976931348623157e308, -0.0, 1e21, 123456789.125}) {
    const std::string text = json::writeCompactSorted(Json(value));
    const Json back = json::parse(text);
    ASSERT_TRUE(back.is_number_float()) << text;
    EXPECT_EQ(back.get<double>(), value) << text;
    // -0.0 equals 0.0, so the sign needs its own check. Written as -0 it would read back as an
    // integer, which the float check above catches.
    EXPECT_EQ(std::signbit(back.get<double>()), std::signbit(value)) << text;
  }
}

// ---- strict decoding ----

TEST(JsonDecode, ReadsEverySupportedShape) {
  const Json doc = json::parse(R"({"s":"x","b":true,"i":-3,"u":18446744073709551615,"d":1,"f":2.5,"p":65535,
    "id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","at":"2026-12-13T12:51:53Z","list":[1,2],"map":{"k":"v"},
    "n":null,"raw":{"any":[1]}})");
  EXPECT_EQ(json::field<std::string>(doc, "s"), "x");
  EXPECT_TRUE(json::field<bool>(doc, "b"));
  EXPECT_EQ(json::field<std::int64_t>(doc, "i"), -3);
  EXPECT_EQ(json::field<int>(doc, "i"), -3);
  EXPECT_EQ(json::field<std::uint64_t>(doc, "u"), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(json::field<double>(doc, "d"), 1.0) << "a double accepts an integer";
  EXPECT_EQ(json::field<double>(doc, "f"), 2.5);
  EXPECT_EQ(json::field<std::uint16_t>(doc, "p"), 65535);
  EXPECT_EQ(json::field<Uuid>(doc, "id"), kId);
  EXPECT_EQ(formatIsoDate(json::field<Date>(doc, "at")), "2026-12-13T12:51:53Z");
  EXPECT_EQ(json::field<std::vector<int>>(doc, "list"), (std::vector<int>{1, 2}));
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ((json::field<std::map<std::string, std::string>>(doc, "map")),
            (std::map<std::string, std::string>{{"k", "v"}}));
  EXPECT_EQ(json::field<Json>(doc, "raw"), doc["raw"]);
  // field accepts null when the requested type is itself optional; for a plain type the same null
  // is refused.
  EXPECT_EQ(json::field<std::optional<int>>(doc, "n"), std::nullopt);
  EXPECT_EQ(json::decode<std::vector<std::optional<int>>>(json::parse("[null,3]")),
            (std::vector<std::optional<int>>{std::nullopt, 3}));
}

// Null and absent are treated alike: optionalField gives nullopt and fieldOr the default. The
// default never stands in for a value of the wrong type, so damaged data does not pass as a
// missing key.
TEST(JsonDecode, OptionalAndDefaultedFields) {
  const Json doc = json::parse(R"({"n":null,"v":4,"bad":"4"})");
  EXPECT_EQ(json::optionalField<int>(doc, "n"), std::nullopt);
  EXPECT_EQ(json::optionalField<int>(doc, "absent"), std::nullopt);
  EXPECT_EQ(json::optionalField<int>(doc, "v"), 4);
  EXPECT_EQ(json::fieldOr<int>(doc, "n", 9), 9);
  EXPECT_EQ(json::fieldOr<int>(doc, "absent", 9), 9);
  EXPECT_EQ(json::fieldOr<int>(doc, "v", 9), 4);
  EXPECT_THROW(json::optionalField<int>(doc, "bad"), JsonDecodeError) << "present but mistyped is an error";
  EXPECT_THROW(json::fieldOr<int>(doc, "bad", 9), JsonDecodeError);
}

// Each refusal names where it happened, so that a broken store file can be reported precisely.
TEST(JsonDecode, RefusesMistypedValuesNamingThePath) {
  struct Case {
    const char* document;
    // Run for its exception only; the decoded value is dropped.
    std::function<void(const Json&)> read;
    // Route from the root to the bad value: dots between keys, zero-based indexes in brackets, and
    // empty when the root itself is wrong.
    const char* path;
    // Only a part of the reason, so the wording around it may change.
    const char* reasonFragment;
  };
  // The numeric range cases sit one step outside the type: 65536 for 16 bits, 2147483648 for int.
  // 18446744073709551616 does not fit even 64 unsigned bits, so it is parsed as a double and the
  // refusal says non-integer, not range. In [[1],[2,2.5]] the outer index 1 and the inner index 1
  // give k[1][1].
  const std::vector<Case> cases = {
      {R"({})", [](const Json& j) { json::field<int>(j, "k"); }, "k", "missing"},
      {R"({"k":null})", [](const Json& j) { json::field<std::string>(j, "k"); }, "k", "null"},
      {R"({"k":1})", [](const Json& j) { json::field<std::string>(j, "k"); }, "k", "string"},
      {R"({"k":1.0})", [](const Json& j) { json::field<int>(j, "k"); }, "k", "non-integer"},
      {R"({"k":1.5})", [](const Json& j) { json::field<std::int64_t>(j, "k"); }, "k", "non-integer"},
      {R"({"k":2.0})", [](const Json& j) { json::field<std::uint64_t>(j, "k"); }, "k", "non-integer"},
      {R"({"k":true})", [](const Json& j) { json::field<int>(j, "k"); }, "k", "boolean"},
      {R"({"k":"1"})", [](const Json& j) { json::field<int>(j, "k"); }, "k", "string"},
      {R"({"k":"1"})", [](const Json& j) { json::field<double>(j, "k"); }, "k", "string"},
      {R"({"k":false})", [](const Json& j) { json::field<double>(j, "k"); }, "k", "boolean"},
      {R"({"k":65536})", [](const Json& j) { json::field<std::uint16_t>(j, "k"); }, "k", "range"},
      {R"({"k":-1})", [](const Json& j) { json::field<std::uint16_t>(j, "k"); }, "k", "range"},
      {R"({"k":-1})", [](const Json& j) { json::field<std::uint64_t>(j, "k"); }, "k", "range"},
      {R"({"k":2147483648})", [](const Json& j) { json::field<int>(j, "k"); }, "k", "range"},
      {R"({"k":-2147483649})", [](const Json& j) { json::field<int>(j, "k"); }, "k", "range"},
      {R"({"k":9223372036854775808})", [](const Json& j) { json::field<std::int64_t>(j, "k"); }, "k", "range"},
      {R"({"k":18446744073709551616})", [](const Json& j) { json::field<std::uint64_t>(j, "k"); }, "k",
       "non-integer"},
      {R"({"k":0})", [](const Json& j) { json::field<bool>(j, "k"); }, "k", "boolean"},
      {R"({"k":"true"})", [](const Json& j) { json::field<bool>(j, "k"); }, "k", "boolean"},
      {R"({"k":"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}"})", [](const Json& j) { json::field<Uuid>(j, "k"); },
       "k", "UUID"},
      {R"({"k":7})", [](const Json& j) { json::field<Uuid>(j, "k"); }, "k", "UUID"},
      {R"({"k":"2026-02-30T00:00:00Z"})", [](const Json& j) { json::field<Date>(j, "k"); }, "k", "date"},
      {R"({"k":"2026-01-01T00:00:00.5Z"})", [](const Json& j) { json::field<Date>(j, "k"); }, "k", "date"},
      {R"({"k":1767225600})", [](const Json& j) { json::field<Date>(j, "k"); }, "k", "date"},
      {R"({"k":{"a":1}})", [](const Json& j) { json::field<std::vector<int>>(j, "k"); }, "k", "array"},
      {R"({"k":[1,"2"]})", [](const Json& j) { json::field<std::vector<int>>(j, "k"); }, "k[1]", "string"},
      {R"({"k":[[1],[2,2.5]]})", [](const Json& j) { json::field<std::vector<std::vector<int>>>(j, "k"); },
       "k[1][1]", "non-integer"},
      {R"({"k":[1]})", [](const Json& j) { json::field<std::map<std::string, int>>(j, "k"); }, "k", "object"},
      {R"({"k":{"a":1,"b":null}})", [](const Json& j) { json::field<std::map<std::string, int>>(j, "k"); },
       "k.b", "null"},
      {R"({"k":"x"})", [](const Json& j) { json::optionalField<int>(j, "k"); }, "k", "string"},
      {R"([1])", [](const Json& j) { json::field<int>(j, "k"); }, "", "object"},
      {R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","createdAt":"2026-01-01T00:00:00Z",
          "steps":[{"state":"a"},{"state":"b"},{"state":3}]})",
       [](const Json& j) { json::decode<Plan>(j); }, "steps[2].state", "string"},
      {R"({"plan":{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","createdAt":"2026-01-01T00:00:00Z",
          "steps":[{"state":"a"},{"state":"b"},{"state":3}]}})",
       [](const Json& j) { json::field<Plan>(j, "plan"); }, "plan.steps[2].state", "string"},
      {R"({"plans":[{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","createdAt":"2026-01-01T00:00:00Z",
          "steps":[{"state":"a","baselineID":"nope"}]}]})",
       [](const Json& j) { json::field<std::vector<Plan>>(j, "plans"); }, "plans[0].steps[0].baselineID", "UUID"},
      {R"({"plan":[]})", [](const Json& j) { json::field<Plan>(j, "plan"); }, "plan", "object"},
      {R"([])", [](const Json& j) { json::requireObject(j, "manifest"); }, "manifest", "object"},
  };
  for (const auto& c : cases) {
    // Parsed outside the try, so a typo in a test document ends the test instead of passing for
    // the expected refusal.
    const Json doc = json::parse(c.document);
    try {
      c.read(doc);
      // ADD_FAILURE, unlike FAIL, does not return, so the remaining cases still run.
      ADD_FAILURE() << "accepted " << c.document;
    } catch (const JsonDecodeError& error) {
      EXPECT_EQ(error.path(), c.path) << c.document;
      EXPECT_NE(error.reason().find(c.reasonFragment), std::string::npos)
          << c.document << " gave: " << error.reason();
      // An error at the root has no path, so what() is the bare reason; otherwise the path, a
      // colon and a space come first, as in "k[1]: " and then the reason.
      const std::string expectedWhat =
          std::string(c.path).empty() ? error.reason() : std::string(c.path) + ": " + error.reason();
      EXPECT_EQ(error.what(), expectedWhat);
    }
  }
}

TEST(JsonDecode, RecordsRoundTripAndStayStrictThroughGet) {
  const Plan plan{kId, *parseIsoDate("2026-12-13T12:51:53Z"), {{"pending", std::nullopt}, {"done", kId}}};
  const Json encoded = plan;
  // Keys come out sorted at both levels: createdAt before id, baselineID before state. The pending
  // step has no baselineID, so that key is left out.
  EXPECT_EQ(json::writeCompactSorted(encoded),
            R"({"createdAt":"2026-12-13T12:51:53Z","id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",)"
            R"("steps":[{"state":"pending"},{"baselineID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","state":"done"}]})");
  EXPECT_EQ(json::decode<Plan>(json::parse(json::writePrettySorted(encoded))), plan);
  // get reaches from_json without going through json::decode, and must give the same record.
  EXPECT_EQ(encoded.get<Plan>(), plan);

  // Stands for a document with a key this reader does not know and without steps; neither may
  // throw.
  Json withUnknown = encoded;
  withUnknown["futureKey"] = Json::array({1, 2});
  withUnknown.erase("steps");
  EXPECT_EQ(json::decode<Plan>(withUnknown).steps, std::vector<Step>{}) << "missing list reads as empty";

  EXPECT_EQ(Json(kId).get<Uuid>(), kId);
  // A bare get must throw the same error type as json::decode, so one catch covers both routes.
  EXPECT_THROW(Json(5).get<Uuid>(), JsonDecodeError);
  EXPECT_THROW(Json("not a uuid").get<Uuid>(), JsonDecodeError);
}

// The two ways to write an empty optional differ: setOptional leaves the key out, as with
// "absent", while encode has to return a value and gives null, as with "maybe". A count of 0 is a
// value and is kept.
TEST(JsonEncode, HelpersWriteTheStoredForms) {
  Json object = Json::object();
  json::setOptional(object, "present", std::optional<Uuid>(kId));
  json::setOptional(object, "absent", std::optional<Uuid>());
  json::setOptional(object, "when", std::optional<Date>(Date{std::chrono::seconds{-1}}));
  json::setOptional(object, "count", std::optional<int>(0));
  object["ids"] = json::encode(std::vector<Uuid>{kId});
  object["byName"] = json::encode(std::map<std::string, Date>{{"x", Date{}}});
  object["maybe"] = json::encode(std::optional<std::string>());
  EXPECT_EQ(json::writeCompactSorted(object),
            R"({"byName":{"x":"1970-01-01T00:00:00Z"},"count":0,"ids":["E621E1F8-C36C-495A-93FC-0C247A3E6E5F"],)"
            R"("maybe":null,"present":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","when":"1969-12-31T23:59:59Z"})");
}

}  // namespace
}  // namespace lumarc
