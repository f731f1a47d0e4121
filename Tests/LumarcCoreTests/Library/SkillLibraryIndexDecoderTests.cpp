// The index decoder must give, for every text, what the strict JSON decoding gives: the same index for a text
// that decodes, a decoding error for one that does not. Each case is compared with that reference directly,
// and with the outcome it is meant to have, so that a case cannot pass by both decoders drifting together.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Library/SkillLibraryIndexDecoder.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCoreTests/Library/SkillLibraryTestSupport.hpp"

namespace lumarc {
namespace {

using testing::codeThrownBy;
using testing::writeFile;

// What a decoder makes of a text: the index, or nothing when it throws a decoding error.
std::optional<LibraryIndex> outcome(const std::function<LibraryIndex()>& decode) {
  // Only decoding errors count as a refusal. Any other exception escapes and fails the test, so an
  // unrelated failure cannot pass for a rejected text.
  try {
    return decode();
  } catch (const JsonDecodeError&) {
    return std::nullopt;
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

// The yardstick: parse the whole text into a tree, then convert the tree to a LibraryIndex.
std::optional<LibraryIndex> reference(const std::string& text) {
  return outcome([&] { return json::parse(text).get<LibraryIndex>(); });
}

// Goes through the same wrapper as reference(), so the two sides are compared by result alone;
// which error type or message each one throws makes no difference.
std::optional<LibraryIndex> decoded(const std::string& text) {
  return outcome([&] { return decodeLibraryIndex(text); });
}

// One record of each kind, every optional field present somewhere, issues in both forms, non-ASCII text.
Json goodIndex() {
  // The edits in shapeCases() address these records by position: record 0 carries declaredVersion,
  // excluded paths and issues, record 1 carries originID and sourceOrigin. Moving a field to the
  // other record would make an edit hit nothing or add a key instead of changing one.
  return Json::parse(R"({
    "schemaVersion": 1,
    "hiddenIDs": ["r/hidden", "caf\u00e9"],
    "records": [
      {"entry": {"bytes": 4096, "contentHash": "00ff", "declaredName": "Café ☕", "declaredVersion": "1.2",
                 "description": "Tab\there, quote \" and slash \/", "excludedPaths": ["a/b", "c"],
                 "fileCount": 3, "id": "personal/a", "integrity": "snapshotted",
                 "issues": ["bare message", {"path": "p", "reason": "r"}, {}],
                 "licenseReview": "required", "metadataReview": "not-schema-validated",
                 "path": "packages/0E4A1C2B-1111-4222-8333-944455556666", "slug": "a", "sourceId": "personal"}},
      {"entry": {"bytes": 0, "contentHash": "", "declaredName": "", "description": "\ud83d\ude00",
                 "excludedPaths": [], "fileCount": 0, "id": "source-x/y/b", "integrity": "blocked", "issues": [],
                 "licenseReview": "", "metadataReview": "", "path": "packages/x", "slug": "b", "sourceId": "source-x"},
       "originID": "https://example.invalid/repo#skills/b",
       "sourceOrigin": {"commit": "abc", "contentHash": "11", "licenseEvidence": "MIT",
                        "licenseHashes": {"LICENSE": "22", "COPYING": "33"}, "path": "skills/b",
                        "url": "https://example.invalid/repo"}}
    ]
  })");
}

// accepted is the outcome the case is meant to have, stated apart from what either decoder says.
struct Case {
  std::string label;
  std::string text;
  bool accepted;
};

// The good index with one change made to its parsed form.
Case edited(std::string label, bool accepted, const std::function<void(Json&)>& edit) {
  // Every case starts from a fresh index, so changes do not add up from one case to the next.
  Json document = goodIndex();
  edit(document);
  // The text is written anew from the parsed form, so the escapes and spacing of the original
  // literal are lost. Cases that depend on exact spelling are therefore written out in
  // textCases().
  return {std::move(label), document.dump(), accepted};
}

// These cases vary which keys are present and what types their values have. A parsed object holds
// each key once, so repeated keys cannot be expressed this way.
std::vector<Case> shapeCases() {
  std::vector<Case> cases;
  cases.push_back(edited("the good index", true, [](Json&) {}));
  // Every required key, at every level, missing; and the optional ones missing or null.
  for (const char* key : {"schemaVersion", "records", "hiddenIDs"}) {
    // The lambda holds key by reference, which is fine because edited() runs it before returning
    // and keeps no copy.
    cases.push_back(edited(std::string("no ") + key, false, [&](Json& d) { d.erase(key); }));
  }
  cases.push_back(edited("record without entry", false, [](Json& d) { d["records"][1].erase("entry"); }));
  // These are the entry's required keys; declaredVersion is missing from the list because it may
  // be absent or null, as later cases show.
  for (const char* key :
       {"id", "slug", "declaredName", "description", "metadataReview", "sourceId", "path", "contentHash",
        "fileCount", "bytes", "integrity", "issues", "licenseReview", "excludedPaths"}) {
    cases.push_back(edited(std::string("entry without ") + key, false,
                           [&](Json& d) { d["records"][0]["entry"].erase(key); }));
    // For a required key null is no better than absence: both have to be refused.
    cases.push_back(edited(std::string("entry with null ") + key, false,
                           [&](Json& d) { d["records"][0]["entry"][key] = nullptr; }));
  }
  // sourceOrigin is optional as a whole, but once it is given, each of these keys has to be in it.
  for (const char* key : {"url", "commit", "path", "contentHash", "licenseEvidence", "licenseHashes"}) {
    cases.push_back(edited(std::string("origin without ") + key, false,
                           [&](Json& d) { d["records"][1]["sourceOrigin"].erase(key); }));
  }
  cases.push_back(
      edited("no declaredVersion", true, [](Json& d) { d["records"][0]["entry"].erase("declaredVersion"); }));
  // Null and a missing key both decode for an optional field, so the decoder has to take null as
  // no value and not as a value of the wrong type.
  cases.push_back(edited("null declaredVersion", true,
                         [](Json& d) { d["records"][0]["entry"]["declaredVersion"] = nullptr; }));
  cases.push_back(edited("null originID and sourceOrigin", true, [](Json& d) {
    d["records"][1]["originID"] = nullptr;
    d["records"][1]["sourceOrigin"] = nullptr;
  }));
  // All three fields of an issue may be null, just as the good index has an issue that is an empty
  // object.
  cases.push_back(edited("null issue fields", true, [](Json& d) {
    d["records"][0]["entry"]["issues"][1] = {{"path", nullptr}, {"reason", nullptr}, {"message", nullptr}};
  }));
  // One unknown key on each of five levels: index, record, entry, origin and issue. Their values
  // cover nested containers and several scalar types, since the decoder has to step over any of
  // them and find its place again.
  cases.push_back(edited("unknown keys everywhere", true, [](Json& d) {
    d["extra"] = {{"deep", {1, 2.5, nullptr, true, "x"}}};
    d["records"][0]["later"] = 1.5;
    d["records"][0]["entry"]["unknown"] = Json::array();
    d["records"][1]["sourceOrigin"]["more"] = false;
    d["records"][0]["entry"]["issues"][1]["note"] = 7;
  }));

  // Wrong types: a float or a string for an integer, an integer for a string, scalars for containers.
  const std::vector<std::pair<std::string, Json>> wrongForInteger = {
      {"float 1.0", 1.0},
      {"float 4096.5", 4096.5},
      {"string", "1"},
      {"boolean", true},
      {"2^63", std::numeric_limits<std::uint64_t>::max() / 2 + 1},
      {"array", Json::array({1})}};
  // Even 1.0 is refused, because the written type counts and not whether the value is whole. The
  // 2^63 case is 9223372036854775808, one above the largest int64 but still within uint64, so a
  // decoder that simply cast it would get a negative number. Each value is tried on a field of the
  // index and on one deep inside an entry.
  for (const auto& [name, value] : wrongForInteger) {
    cases.push_back(edited("schemaVersion " + name, false, [&](Json& d) { d["schemaVersion"] = value; }));
    cases.push_back(
        edited("fileCount " + name, false, [&](Json& d) { d["records"][0]["entry"]["fileCount"] = value; }));
  }
  // Both ends of the range decode, the negative one too: decoding checks that the number fits, not
  // that it makes sense as a size.
  cases.push_back(edited("bytes at the int64 limits", true, [](Json& d) {
    d["records"][0]["entry"]["bytes"] = std::numeric_limits<std::int64_t>::max();
    d["records"][1]["entry"]["bytes"] = std::numeric_limits<std::int64_t>::min();
  }));
  cases.push_back(edited("id as a number", false, [](Json& d) { d["records"][0]["entry"]["id"] = 1; }));
  cases.push_back(edited("declaredVersion as a number", false,
                         [](Json& d) { d["records"][0]["entry"]["declaredVersion"] = 1; }));
  cases.push_back(
      edited("originID as an object", false, [](Json& d) { d["records"][1]["originID"] = Json::object(); }));
  cases.push_back(
      edited("sourceOrigin as a string", false, [](Json& d) { d["records"][1]["sourceOrigin"] = "x"; }));
  cases.push_back(edited("records as an object", false, [](Json& d) { d["records"] = Json::object(); }));
  cases.push_back(edited("record as an array", false, [](Json& d) { d["records"][0] = Json::array(); }));
  cases.push_back(edited("hidden id as a number", false, [](Json& d) { d["hiddenIDs"][0] = 3; }));
  // Null is accepted for optional fields but not as an element of a list of strings.
  cases.push_back(edited("excluded path as null", false,
                         [](Json& d) { d["records"][0]["entry"]["excludedPaths"][0] = nullptr; }));
  // An issue may be a bare string or an object; a number is neither.
  cases.push_back(
      edited("issue as a number", false, [](Json& d) { d["records"][0]["entry"]["issues"][0] = 5; }));
  cases.push_back(edited("issue message as a number", false,
                         [](Json& d) { d["records"][0]["entry"]["issues"][1]["message"] = 5; }));
  cases.push_back(edited("license hash as a number", false,
                         [](Json& d) { d["records"][1]["sourceOrigin"]["licenseHashes"]["LICENSE"] = 5; }));
  // Written directly because edited() always starts from an object at the top.
  cases.push_back({"top level null", "null", false});
  cases.push_back({"top level array", "[]", false});
  return cases;
}

// Texts whose form matters: repeated keys, numbers, escapes, encodings, nesting, what surrounds the document.
std::vector<Case> textCases() {
  // A complete entry without the optional declaredVersion. The adjacent literals are joined into
  // one line of JSON, so the commas at their ends are part of the text.
  const std::string entry =
      R"({"bytes":1,"contentHash":"h","declaredName":"n","description":"d","excludedPaths":[],"fileCount":1,)"
      R"("id":"personal/a","integrity":"i","issues":[],"licenseReview":"l","metadataReview":"m",)"
      R"("path":"packages/p","slug":"a","sourceId":"personal"})";
  // recordTail goes in after the entry, inside the record, and indexTail after the records array,
  // inside the top object. Each brings its own leading comma: index(R"(,"originID":5)") ends in
  // "originID":5}]}. Since the tail comes last, a key repeated there is the later of the two.
  const auto index = [&](const std::string& recordTail = "", const std::string& indexTail = "") {
    return R"({"schemaVersion":1,"hiddenIDs":[],"records":[{"entry":)" + entry + recordTail + "}]" +
           indexTail + "}";
  };
  const std::string good = index();
  // In index() the value of x already lies inside the top object, the records array and the
  // record, which is three levels. So maxParseDepth - 3 brackets reach the limit exactly, and one
  // more goes past it.
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // With repeated keys the last one counts, even when an earlier one has the wrong type: originID
  // 5 followed by "fine" is accepted, the reverse is not. A decoder working in one pass therefore
  // cannot refuse at the first wrong type, nor merge a repeated entry with the one before. Skipped
  // values are still checked as JSON, so 1e400 or invalid UTF-8 under an unknown key refuses the
  // text, while an integer beyond 64 bits is refused only where an integer field needs it.
  return {
      {"compact good index", good, true},
      {"repeated key, last wins", index(R"(,"originID":"first","originID":"second")"), true},
      {"repeated key, last null", index(R"(,"originID":"first","originID":null)"), true},
      {"repeated key, earlier invalid", index(R"(,"originID":5,"originID":"fine")"), true},
      {"repeated key, later invalid", index(R"(,"originID":"fine","originID":5)"), false},
      {"repeated entry, the later one kept whole",
       index(
           R"(,"entry":{"bytes":2,"contentHash":"h","declaredName":"n","description":"d","excludedPaths":[],)"
           R"("fileCount":1,"id":"personal/b","integrity":"i","issues":[],"licenseReview":"l",)"
           R"("metadataReview":"m","path":"packages/p","slug":"b","sourceId":"personal"})"),
       true},
      {"repeated entry, the later one incomplete", index(R"(,"entry":{"id":"personal/b"})"), false},
      {"repeated schemaVersion", index("", R"(,"schemaVersion":2)"), true},
      {"repeated records", index("", R"(,"records":[])"), true},
      {"repeated license hash key",
       index(R"(,"sourceOrigin":{"url":"u","commit":"c","path":"p","contentHash":"h","licenseEvidence":"e",)"
             R"("licenseHashes":{"L":"1","L":"2"}})"),
       true},
      {"integer -0", index("", R"(,"schemaVersion":-0)"), true},
      {"integer with exponent", index("", R"(,"schemaVersion":1e0)"), false},
      {"integer beyond 64 bits in an unknown key", index(R"(,"x":18446744073709551616)"), true},
      {"integer beyond 64 bits for an integer", index("", R"(,"schemaVersion":18446744073709551616)"), false},
      {"huge float in an unknown key", index(R"(,"x":1e400)"), false},
      {"escaped characters", index(R"(,"originID":"\u00e9\/\b\f\n\r\t\"\\\u0000")"), true},
      {"escaped surrogate pair", index(R"(,"originID":"\ud83d\ude00")"), true},
      {"lone high surrogate", index(R"(,"originID":"\ud800")"), false},
      {"lone low surrogate", index(R"(,"originID":"\udc00")"), false},
      {"high surrogate before a letter", index(R"(,"originID":"\ud800\u0041")"), false},
      {"unknown escape", index(R"(,"originID":"\x")"), false},
      {"raw control character in a string", index(",\"originID\":\"a\tb\""), false},
      {"invalid UTF-8 in a string", index(",\"originID\":\"caf\xE9\""), false},
      {"invalid UTF-8 in an unknown key", index(",\"k\xFF\":1"), false},
      {"encoded surrogate", index(",\"originID\":\"\xED\xA0\x80\""), false},
      {"overlong encoding", index(",\"originID\":\"\xC0\xAF\""), false},
      {"byte-order mark", "\xEF\xBB\xBF" + good, true},
      {"white space around", " \t\r\n" + good + "\n\n", true},
      {"form feed around", "\f" + good, false},
      {"trailing garbage", good + "x", false},
      {"two documents", good + good, false},
      {"trailing comma", index(",\"x\":1,"), false},
      {"comment", "/* c */" + good, false},
      {"NUL byte after the document", good + std::string(1, '\0'), true},
      {"empty text", "", false},
      {"only white space", "  \n", false},
      {"truncated", good.substr(0, good.size() - 1), false},
      {"nesting at the limit", index(",\"x\":" + nested(json::maxParseDepth - 3)), true},
      {"nesting past the limit", index(",\"x\":" + nested(json::maxParseDepth - 2)), false},
      {"misspelled literal", index(R"(,"x":nul)"), false},
  };
}

// Adds nothing to the shared fixture; it gives these tests a suite name of their own along with
// the fixture's root and store.
class SkillLibraryIndexDecoderTest : public testing::SkillLibraryFixture {};

TEST_F(SkillLibraryIndexDecoderTest, DecodesExactlyWhatTheStrictDecodingDecodes) {
  std::vector<Case> cases = shapeCases();
  // The temporary vector lives until the loop ends, so its elements can be moved out instead of
  // copied.
  for (Case& text : textCases()) cases.push_back(std::move(text));
  for (const Case& example : cases) {
    SCOPED_TRACE(example.label);
    const std::optional<LibraryIndex> expected = reference(example.text);
    // An ASSERT, because once the reference itself disagrees with the intended outcome, comparing
    // the decoder with it proves nothing. It ends the whole test, so later cases do not run until
    // the disagreement is settled.
    ASSERT_EQ(expected.has_value(), example.accepted);
    // For a refused text both sides are nullopt; for an accepted one the complete indexes have to
    // be equal.
    EXPECT_EQ(decoded(example.text), expected);
  }
}

// A text the decoder refuses makes the library corrupt, whichever decoder refused it, and stays as it was.
TEST_F(SkillLibraryIndexDecoderTest, RefusedTextsMakeTheLibraryCorrupt) {
  for (const Case& example : textCases()) {
    // Accepted texts are skipped, since only a refusal has an error code to look at.
    if (example.accepted) continue;
    SCOPED_TRACE(example.label);
    writeFile(root / "index.json", example.text);
    EXPECT_EQ(codeThrownBy([&] { store.load(); }), "LIBRARY_CORRUPT");
    EXPECT_EQ(codeThrownBy([&] { store.restoreHidden(); }), "LIBRARY_CORRUPT");
    // Checked after both calls, byte for byte: neither of them may replace a refused file with an
    // index of its own, which would destroy what could still be recovered by hand.
    EXPECT_EQ(testing::readFile(root / "index.json"), example.text);
  }
}

// A large index as the library writes it reads back equal, field for field.
TEST_F(SkillLibraryIndexDecoderTest, LargeIndexRoundTrips) {
  LibraryIndex index;
  // Different divisors switch the optional parts on and off, so they occur in many combinations:
  // record 0 has all of them, record 1 none. The pattern repeats after 420 records, so 3000
  // records go through it about seven times.
  for (int i = 0; i < 3000; ++i) {
    const std::string slug = "skill-" + std::to_string(i) + (i % 7 == 0 ? "-caf\xC3\xA9" : "");
    const bool fromSource = i % 3 == 0;
    // fromSource holds only for multiples of 3, where i % 6 is 0 or 3, so the repeated letter is
    // "a" or "d" and the source records share two ids.
    const std::string sourceId = fromSource ? "source-" + std::string(64, 'a' + i % 6) : "personal";
    LibrarySkillRecord record;
    // Ids from a source contain a space, and some slugs a non-ASCII letter, so they have to
    // survive being written and read as well.
    record.entry = testing::makeEntry(fromSource ? sourceId + "/repo path/" + slug : "personal/" + slug, slug,
                                      sourceId, "packages/" + Uuid::random().string(), Sha256::hex(slug));
    // The line feed, the quotes and the tab must be escaped when written and restored when read; a
    // slip on either side shows up in the comparison.
    record.entry.description = "Line one\nline \"two\"\t/ " + std::to_string(i);
    if (i % 2 == 0) record.entry.declaredVersion = std::to_string(i) + ".0";
    record.entry.fileCount = i;
    // Record 1 takes the largest int64, to show that it survives the round trip. The others widen
    // i before multiplying, so the product is computed in 64 bits.
    record.entry.bytes = i == 1 ? std::numeric_limits<std::int64_t>::max() : std::int64_t{i} * 4096;
    // One issue has its first two fields and no third, the other only the third, so absent fields
    // have to come back absent and not as empty strings.
    if (i % 5 == 0)
      record.entry.issues = {{"a/b", "broken-or-cyclic-link", std::nullopt}, {{}, {}, "message"}};
    if (i % 4 == 0) record.entry.excludedPaths = {".git", "node_modules/x"};
    // Personal records leave originID and sourceOrigin unset, so the written index mixes records
    // with and without an origin.
    if (fromSource) {
      record.originID = "https://example.invalid/repo-" + std::to_string(i) + "#skills/" + slug;
      record.sourceOrigin = SourceSkillOrigin{"https://example.invalid/repo-" + std::to_string(i),
                                              std::string(40, 'c'),
                                              "skills/" + slug,
                                              Sha256::hex(slug),
                                              "MIT",
                                              {{"LICENSE", Sha256::hex("l")}, {"NOTICE", Sha256::hex("n")}}};
    }
    index.records.push_back(std::move(record));
  }
  for (int i = 0; i < 100; ++i) index.hiddenIDs.push_back("catalog/hidden-" + std::to_string(i));

  store.prepareRoot();
  store.write(index);
  // The same file is read in three ways: through the store, by the decoder alone and by the
  // reference. If only the first fails, the store is at fault; if the last fails too, look at the
  // writing.
  EXPECT_EQ(store.load(), index);
  const std::string text = testing::readFile(root / "index.json");
  EXPECT_EQ(decodeLibraryIndex(text), index);
  // Both sides are compared through an optional, so a text the reference refuses counts as unequal
  // and fails here.
  EXPECT_EQ(reference(text), index);
}

}  // namespace
}  // namespace lumarc
