#include "LumarcCore/Library/SkillLibraryIndexDecoder.hpp"

#include <simdjson.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumarc {
namespace {

namespace dom = simdjson::dom;

// Raised inside the fast path for anything it does not take as is; the reference decoder then decides.
struct LeftToReference {};

void expect(simdjson::error_code error) {
  if (error != simdjson::SUCCESS) throw LeftToReference{};
}

std::string readString(dom::element value) {
  std::string_view text;
  expect(value.get(text));
  return std::string(text);
}

std::optional<std::string> readOptionalString(dom::element value) {
  if (value.is_null()) return std::nullopt;
  return readString(value);
}

// The reference takes an integer in the range of int64 and refuses every float, 1.0 included; simdjson gives
// exactly such integers the type INT64.
std::int64_t readInteger(dom::element value) {
  if (value.type() != dom::element_type::INT64) throw LeftToReference{};
  std::int64_t number = 0;
  expect(value.get(number));
  return number;
}

template <class Read>
auto readArray(dom::element value, Read&& readElement) {
  dom::array array;
  expect(value.get(array));
  std::vector<decltype(readElement(std::declval<dom::element>()))> result;
  result.reserve(array.size());
  for (dom::element element : array) result.push_back(readElement(element));
  return result;
}

// One key of a record: how its value is read into the record, and whether the key must be present.
template <class Record>
struct Member {
  std::string_view key;
  bool required;
  void (*read)(dom::element value, Record& record);
};

// Reads an object into a fresh record: members in document order, so a repeated key's last value is the one
// kept; unknown keys ignored; every required key present.
template <class Record, std::size_t count>
Record readRecord(dom::element value, const std::array<Member<Record>, count>& members) {
  dom::object object;
  expect(value.get(object));
  Record record{};
  std::bitset<count> seen;
  // Stored documents list their keys in one fixed order, so the search starts after the previous match.
  std::size_t next = 0;
  for (const dom::key_value_pair field : object) {
    for (std::size_t tried = 0; tried < count; ++tried) {
      const std::size_t index = (next + tried) % count;
      if (members[index].key != field.key) continue;
      members[index].read(field.value, record);
      seen.set(index);
      next = index + 1;
      break;
    }
  }
  for (std::size_t index = 0; index < count; ++index) {
    if (members[index].required && !seen.test(index)) throw LeftToReference{};
  }
  return record;
}

CatalogIssue readIssue(dom::element value);
SourceSkillOrigin readOrigin(dom::element value);
SkillEntry readEntry(dom::element value);

// Each table lists the record's keys in the order the index writer puts them (sorted), which is what makes
// the search in readRecord find the next key at once.
constexpr std::array<Member<CatalogIssue>, 3> issueMembers{{
    {"message", false, [](dom::element v, CatalogIssue& r) { r.message = readOptionalString(v); }},
    {"path", false, [](dom::element v, CatalogIssue& r) { r.path = readOptionalString(v); }},
    {"reason", false, [](dom::element v, CatalogIssue& r) { r.reason = readOptionalString(v); }},
}};

constexpr std::array<Member<SkillEntry>, 16> entryMembers{{
    {"bytes", true, [](dom::element v, SkillEntry& r) { r.bytes = readInteger(v); }},
    {"contentHash", true, [](dom::element v, SkillEntry& r) { r.contentHash = readString(v); }},
    {"declaredName", true, [](dom::element v, SkillEntry& r) { r.declaredName = readString(v); }},
    {"declaredVersion", false,
     [](dom::element v, SkillEntry& r) { r.declaredVersion = readOptionalString(v); }},
    {"description", true, [](dom::element v, SkillEntry& r) { r.description = readString(v); }},
    {"excludedPaths", true,
     [](dom::element v, SkillEntry& r) { r.excludedPaths = readArray(v, readString); }},
    {"fileCount", true, [](dom::element v, SkillEntry& r) { r.fileCount = readInteger(v); }},
    {"id", true, [](dom::element v, SkillEntry& r) { r.id = readString(v); }},
    {"integrity", true, [](dom::element v, SkillEntry& r) { r.integrity = readString(v); }},
    {"issues", true, [](dom::element v, SkillEntry& r) { r.issues = readArray(v, readIssue); }},
    {"licenseReview", true, [](dom::element v, SkillEntry& r) { r.licenseReview = readString(v); }},
    {"metadataReview", true, [](dom::element v, SkillEntry& r) { r.metadataReview = readString(v); }},
    {"notes", false, [](dom::element v, SkillEntry& r) { r.notes = readArray(v, readString); }},
    {"path", true, [](dom::element v, SkillEntry& r) { r.path = readString(v); }},
    {"slug", true, [](dom::element v, SkillEntry& r) { r.slug = readString(v); }},
    {"sourceId", true, [](dom::element v, SkillEntry& r) { r.sourceId = readString(v); }},
}};

void readLicenseHashes(dom::element value, SourceSkillOrigin& origin) {
  dom::object object;
  expect(value.get(object));
  origin.licenseHashes.clear();
  for (const dom::key_value_pair field : object) {
    origin.licenseHashes.insert_or_assign(std::string(field.key), readString(field.value));
  }
}

constexpr std::array<Member<SourceSkillOrigin>, 6> originMembers{{
    {"commit", true, [](dom::element v, SourceSkillOrigin& r) { r.commit = readString(v); }},
    {"contentHash", true, [](dom::element v, SourceSkillOrigin& r) { r.contentHash = readString(v); }},
    {"licenseEvidence", true,
     [](dom::element v, SourceSkillOrigin& r) { r.licenseEvidence = readString(v); }},
    {"licenseHashes", true, readLicenseHashes},
    {"path", true, [](dom::element v, SourceSkillOrigin& r) { r.path = readString(v); }},
    {"url", true, [](dom::element v, SourceSkillOrigin& r) { r.url = readString(v); }},
}};

constexpr std::array<Member<LibrarySkillRecord>, 3> recordMembers{{
    {"entry", true, [](dom::element v, LibrarySkillRecord& r) { r.entry = readEntry(v); }},
    {"originID", false, [](dom::element v, LibrarySkillRecord& r) { r.originID = readOptionalString(v); }},
    {"sourceOrigin", false,
     [](dom::element v, LibrarySkillRecord& r) {
       r.sourceOrigin = v.is_null() ? std::nullopt : std::optional(readOrigin(v));
     }},
}};

constexpr std::array<Member<LibraryIndex>, 3> indexMembers{{
    {"hiddenIDs", true, [](dom::element v, LibraryIndex& r) { r.hiddenIDs = readArray(v, readString); }},
    {"records", true,
     [](dom::element v, LibraryIndex& r) {
       r.records = readArray(v, [](dom::element e) { return readRecord(e, recordMembers); });
     }},
    {"schemaVersion", true, [](dom::element v, LibraryIndex& r) { r.schemaVersion = readInteger(v); }},
}};

// A catalog issue may also be a bare string, its message.
CatalogIssue readIssue(dom::element value) {
  if (value.is_string()) return CatalogIssue{std::nullopt, std::nullopt, readString(value)};
  return readRecord(value, issueMembers);
}

SourceSkillOrigin readOrigin(dom::element value) {
  return readRecord(value, originMembers);
}

SkillEntry readEntry(dom::element value) {
  return readRecord(value, entryMembers);
}

std::optional<LibraryIndex> decodeOnFastPath(std::string_view text) {
  dom::parser parser;
  // Nesting is limited exactly as json::parse limits it.
  if (parser.allocate(text.size(), json::maxParseDepth) != simdjson::SUCCESS) return std::nullopt;
  const simdjson::padded_string padded(text);
  dom::element root;
  if (parser.parse(padded).get(root) != simdjson::SUCCESS) return std::nullopt;
  try {
    return readRecord(root, indexMembers);
  } catch (const LeftToReference&) {
    return std::nullopt;
  }
}

}  // namespace

LibraryIndex decodeLibraryIndex(std::string_view text) {
  if (std::optional<LibraryIndex> index = decodeOnFastPath(text)) return std::move(*index);
  return json::parse(text).get<LibraryIndex>();
}

}  // namespace lumarc
