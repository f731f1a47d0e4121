/*
 * Pins down how catalog and source documents are decoded from JSON and written back, and how a
 * list of skills is searched. The JSON tests decode a literal, encode the result, and then break
 * copies of valid JSON one key or value at a time, so each failure points at a single cause. The
 * search tests build entries in memory and compare the ids found, including their order. A small
 * builder supplies entries with plain defaults that the tests override where a value matters.
 */
#include <gtest/gtest.h>

#include "LumarcCore/Records/Catalog.hpp"

namespace lumarc {
namespace {

// The single entry carries the awkward forms on purpose: a null declaredVersion, an unknown
// top-level key (generatedBy), and issues given as a bare string, an object and an empty object.
// The tests below compare against these exact values, so a change here must be carried over to
// them.
const char* const kCatalogText = R"({
  "schemaVersion": 3,
  "hashAlgorithm": "sha256:path-content-executable:v1",
  "generatedBy": "ignored",
  "entries": [
    {
      "id": "workspace/project-guide",
      "slug": "project-guide",
      "declaredName": "Project Guide",
      "description": "Explains the layout of a project",
      "declaredVersion": null,
      "metadataReview": "not-schema-validated",
      "sourceId": "workspace",
      "path": "skills/project-guide",
      "contentHash": "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
      "fileCount": 3,
      "bytes": 2048,
      "integrity": "snapshotted",
      "issues": ["large file skipped", {"path": "bin/tool", "reason": "broken-or-cyclic-link"}, {}],
      "licenseReview": "required",
      "excludedPaths": [".git"]
    }
  ]
})";

// Returns an entry with its text fields filled and declaredVersion, issues, fileCount and bytes
// left as SkillEntry sets them up. The id, slug, path, description and declared name take part in
// searches, so a search test must override these defaults or use queries that they do not contain.
SkillEntry entry(std::string id, std::string sourceId = "personal") {
  SkillEntry result;
  result.id = std::move(id);
  result.slug = "slug";
  result.declaredName = "Name";
  result.description = "description";
  result.metadataReview = "not-schema-validated";
  result.sourceId = std::move(sourceId);
  result.path = "path";
  result.contentHash = std::string(64, 'a');
  result.integrity = "snapshotted";
  result.licenseReview = "required";
  return result;
}

TEST(CatalogDocument, DecodesTheFileFormIncludingBareStringIssues) {
  const auto document = json::decode<CatalogDocument>(json::parse(kCatalogText));
  EXPECT_EQ(document.schemaVersion, 3);
  EXPECT_EQ(document.hashAlgorithm, "sha256:path-content-executable:v1");
  ASSERT_EQ(document.entries.size(), 1u);
  const SkillEntry& skill = document.entries[0];
  EXPECT_EQ(skill.declaredVersion, std::nullopt);
  EXPECT_EQ(skill.fileCount, 3);
  EXPECT_EQ(skill.bytes, 2048);
  ASSERT_EQ(skill.issues.size(), 3u);
  // The initialisers run path, reason, message. A bare string becomes the message alone, while the
  // empty object decodes to an issue with nothing set instead of being dropped or rejected.
  EXPECT_EQ(skill.issues[0], (CatalogIssue{std::nullopt, std::nullopt, "large file skipped"}));
  EXPECT_EQ(skill.issues[1], (CatalogIssue{"bin/tool", "broken-or-cyclic-link", std::nullopt}));
  EXPECT_EQ(skill.issues[2], CatalogIssue{});
  EXPECT_EQ(skill.excludedPaths, std::vector<std::string>{".git"});

  // Written back: issues as objects, absent optionals left out (never null).
  const Json encoded = document;
  EXPECT_EQ(json::writeCompactSorted(encoded["entries"][0]["issues"]),
            R"([{"message":"large file skipped"},{"path":"bin/tool","reason":"broken-or-cyclic-link"},{}])");
  // The input held null here. Null and a missing key decode to the same empty optional, which is
  // why the round trip below still compares equal although the written text differs from the
  // input.
  EXPECT_FALSE(encoded["entries"][0].contains("declaredVersion"));
  EXPECT_FALSE(encoded.contains("generatedBy"));
  EXPECT_EQ(json::decode<CatalogDocument>(encoded), document);
}

TEST(CatalogDocument, EveryRequiredKeyOfAnEntryFailsTheWholeCatalog) {
  const Json catalog = json::parse(kCatalogText);
  // declaredVersion is left out of this list because it is optional. One bad entry makes the
  // decoding of the whole document throw; it is not skipped.
  for (const char* key :
       {"id", "slug", "declaredName", "description", "metadataReview", "sourceId", "path", "contentHash",
        "fileCount", "bytes", "integrity", "issues", "licenseReview", "excludedPaths"}) {
    // A fresh copy for each key keeps exactly one key missing at a time; erasing from a shared
    // object would let an earlier removal cause the later throws.
    Json broken = catalog;
    broken["entries"][0].erase(key);
    EXPECT_THROW(json::decode<CatalogDocument>(broken), JsonDecodeError) << key;
  }
  for (const char* key : {"schemaVersion", "hashAlgorithm", "entries"}) {
    Json broken = catalog;
    broken.erase(key);
    EXPECT_THROW(json::decode<CatalogDocument>(broken), JsonDecodeError) << key;
  }
  // A fractional count is an error and is not cut down to 3.
  Json floatCount = catalog;
  floatCount["entries"][0]["fileCount"] = 3.5;
  EXPECT_THROW(json::decode<CatalogDocument>(floatCount), JsonDecodeError);
  // An issue may be a string or an object; a number is neither, so it throws.
  Json numberIssue = catalog;
  numberIssue["entries"][0]["issues"] = Json::array({7});
  EXPECT_THROW(json::decode<CatalogDocument>(numberIssue), JsonDecodeError);
  Json withVersion = catalog;
  withVersion["entries"][0]["declaredVersion"] = "1.2.0";
  EXPECT_EQ(json::decode<CatalogDocument>(withVersion).entries[0].declaredVersion, "1.2.0");
}

TEST(CatalogIssue, SummaryRules) {
  // A message wins whenever it is present, even when empty, so the second case yields an empty
  // summary and does not fall back to the path. Without a message, path and reason are joined by a
  // full-width colon, or the one that exists stands alone. With nothing set, a fixed text is
  // returned.
  const std::vector<std::pair<CatalogIssue, std::string>> cases = {
      {{"a/b", "broken-or-cyclic-link", "explained"}, "explained"},
      {{"a/b", "broken-or-cyclic-link", ""}, ""},
      {{"a/b", "broken-or-cyclic-link", std::nullopt}, "a/b：broken-or-cyclic-link"},
      {{"a/b", std::nullopt, std::nullopt}, "a/b"},
      {{std::nullopt, "unsafe", std::nullopt}, "unsafe"},
      {{}, "未说明的问题"},
  };
  for (const auto& [issue, summary] : cases) EXPECT_EQ(issue.summary(), summary);
}

TEST(SkillEntry, BlockedAndShortHash) {
  SkillEntry skill = entry("a");
  // The comparison is exact: a capital letter or a trailing space already makes the entry count as
  // not blocked.
  for (const auto& [integrity, blocked] : std::vector<std::pair<std::string, bool>>{
           {"blocked", true}, {"Blocked", false}, {"blocked ", false}, {"snapshotted", false}}) {
    skill.integrity = integrity;
    EXPECT_EQ(skill.isBlocked(), blocked) << integrity;
  }
  skill.contentHash = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  // The short form is the first ten characters; shorter hashes, the empty one included, come back
  // whole.
  EXPECT_EQ(skill.shortHash(), "0123456789");
  skill.contentHash = "abc";
  EXPECT_EQ(skill.shortHash(), "abc");
  skill.contentHash = "";
  EXPECT_EQ(skill.shortHash(), "");
}

TEST(SourceDocument, DecodesOptionalsAndWritesNoNulls) {
  const char* text = R"({
    "schemaVersion": 1, "capturedOn": "2026-01-05",
    "sources": [
      {"id": "workspace", "kind": "folder", "title": "Workspace", "path": "skills", "origin": "local",
       "importedFrom": null, "sourceDirty": false, "licenseReview": "required", "trust": "own"}
    ],
    "researchOnly": [
      {"id": "r1", "url": "https://example.com/r1.git", "commit": "abc", "imported": false, "note": "looked at"}
    ]
  })";
  const auto document = json::decode<SourceDocument>(json::parse(text));
  ASSERT_EQ(document.sources.size(), 1u);
  EXPECT_EQ(document.sources[0].path, "skills");
  EXPECT_EQ(document.sources[0].importedFrom, std::nullopt);
  EXPECT_EQ(document.sources[0].sourceDirty, false);
  EXPECT_EQ(document.researchOnly[0].imported, false);
  const Json encoded = document;
  // importedFrom was null in the input and is absent here, while sourceDirty is written although
  // it is false: an optional is left out for having no value, not for holding a false one.
  EXPECT_EQ(
      json::writeCompactSorted(encoded["sources"][0]),
      R"({"id":"workspace","kind":"folder","licenseReview":"required","origin":"local","path":"skills",)"
      R"("sourceDirty":false,"title":"Workspace","trust":"own"})");
  EXPECT_EQ(json::decode<SourceDocument>(encoded), document);

  // importedFrom needs no place in this list: the encoded form already lacks it and has just
  // decoded.
  for (const char* key : {"id", "kind", "title", "origin", "licenseReview", "trust"}) {
    Json broken = encoded;
    broken["sources"][0].erase(key);
    EXPECT_THROW(json::decode<SourceDocument>(broken), JsonDecodeError) << key;
  }
  for (const char* key : {"id", "url", "commit", "imported", "note"}) {
    Json broken = encoded;
    broken["researchOnly"][0].erase(key);
    EXPECT_THROW(json::decode<SourceDocument>(broken), JsonDecodeError) << key;
  }
  for (const char* key : {"schemaVersion", "capturedOn", "sources", "researchOnly"}) {
    Json broken = encoded;
    broken.erase(key);
    EXPECT_THROW(json::decode<SourceDocument>(broken), JsonDecodeError) << key;
  }
  // A value of the wrong type is not converted or treated as absent; it throws.
  Json wrongType = encoded;
  wrongType["sources"][0]["sourceDirty"] = "no";
  EXPECT_THROW(json::decode<SourceDocument>(wrongType), JsonDecodeError);
}

// Keeps order and duplicates, so comparing ids also checks that a search preserves both.
std::vector<std::string> ids(const std::vector<SkillEntry>& entries) {
  std::vector<std::string> result;
  for (const auto& e : entries) result.push_back(e.id);
  return result;
}

TEST(MatchingSkills, SearchesTheJoinedFieldsAndTheOrigin) {
  SkillEntry guide = entry("workspace/guide", "workspace");
  guide.slug = "project-guide";
  guide.path = "skills/project-guide";
  guide.description = "Explains the LAYOUT of a project";
  guide.declaredName = "Guide";
  // This version and the hash below hold text found in no other field, so a query for either could
  // match only if that field were searched.
  guide.declaredVersion = "9.9.9-unique";
  guide.contentHash = "feedfacecafe" + std::string(52, '0');

  SkillEntry imported = entry("personal/imported", "personal");
  imported.slug = "cutter";
  imported.path = "packages/x";
  imported.description = "Cuts things";
  imported.declaredName = "Cutter";

  // Blocked skills stay in the results; the search does not filter on integrity.
  SkillEntry blocked = entry("personal/blocked", "personal");
  blocked.integrity = "blocked";
  blocked.description = "cuts too";

  SkillEntry noSource = entry("loose", "");

  // guide appears twice to show that equal entries are not merged.
  const std::vector<SkillEntry> all = {guide, imported, blocked, noSource, guide};
  // Keyed by entry id. The address and path here share no searched text with the entry's own path,
  // so "team/tools" and "tools/cutter" can match only through this map.
  const std::map<std::string, SourceSkillOrigin> origins = {
      {"personal/imported",
       {"https://git.example.org/Team/Tools.git", "c0ffee", "tools/cutter", "h", "MIT", {}}}};

  struct Case {
    std::string label;
    std::string query;
    // No value means all sources, whereas an empty string is a real filter that keeps only entries
    // whose sourceId is empty.
    std::optional<std::string> source;
    bool withOrigins;
    std::vector<std::string> expected;
  };
  // Queries are trimmed, compared without regard to case and looked up as one piece of text, not
  // word by word. "guide skills/" matches because slug and path are joined as "project-guide
  // skills/project-guide", while "explains layout" fails because "the" stands between the words.
  const std::vector<Case> cases = {
      {"blank query keeps all, duplicates too",
       " \n\t ",
       std::nullopt,
       true,
       {"workspace/guide", "personal/imported", "personal/blocked", "loose", "workspace/guide"}},
      {"blank query, one source", "", "personal", false, {"personal/imported", "personal/blocked"}},
      {"empty source id keeps only empty sourceId", "", "", false, {"loose"}},
      {"capital query finds small letters",
       "CUTS",
       std::nullopt,
       false,
       {"personal/imported", "personal/blocked"}},
      {"small query finds capitals", "layout", std::nullopt, false, {"workspace/guide", "workspace/guide"}},
      {"words side by side", "the layout", std::nullopt, false, {"workspace/guide", "workspace/guide"}},
      {"words apart do not match", "explains layout", std::nullopt, false, {}},
      {"slug end joined to path start",
       "guide skills/",
       std::nullopt,
       false,
       {"workspace/guide", "workspace/guide"}},
      {"content hash is not searched", "feedface", std::nullopt, true, {}},
      {"declared version is not searched", "9.9.9-unique", std::nullopt, true, {}},
      {"origin address with origin map", "team/tools", std::nullopt, true, {"personal/imported"}},
      {"origin address without origin map", "team/tools", std::nullopt, false, {}},
      {"origin path", "tools/cutter", "personal", true, {"personal/imported"}},
      {"source filter applies to matches", "cut", "workspace", true, {}},
      {"trimmed query", "  Cutter\n", std::nullopt, false, {"personal/imported"}},
  };
  for (const auto& c : cases) {
    const auto result = matchingSkills(all, c.query, c.source,
                                       c.withOrigins ? origins : std::map<std::string, SourceSkillOrigin>{});
    EXPECT_EQ(ids(result), c.expected) << c.label;
  }
  EXPECT_TRUE(matchingSkills({}, "", std::nullopt, origins).empty());
}

TEST(MatchingSkills, FieldsAreJoinedBySingleSpacesInOrder) {
  SkillEntry skill = entry("id");
  skill.slug = "slug";
  skill.path = "path";
  skill.description = "description";
  skill.declaredName = "name";
  // The searched text is "id slug path description name", so the same words in another order find
  // nothing.
  EXPECT_EQ(matchingSkills({skill}, "id slug path description name").size(), 1u);
  EXPECT_EQ(matchingSkills({skill}, "name description").size(), 0u);
  // The origin's address and path follow the declared name directly; the commit "c" and the hash
  // "h" are not placed between them, or this query would fail.
  const std::map<std::string, SourceSkillOrigin> origins = {{"id", {"url", "c", "origin-path", "h", "", {}}}};
  EXPECT_EQ(matchingSkills({skill}, "name url origin-path", std::nullopt, origins).size(), 1u);
}

TEST(SourceSkillOrigin, JsonRequiresEveryKey) {
  const SourceSkillOrigin origin{
      "https://example.com/repo.git", "abc123",        "skills/x",
      std::string(64, 'e'),           "LICENSE (MIT)", {{"LICENSE", std::string(64, '1')}}};
  const Json encoded = origin;
  EXPECT_EQ(json::decode<SourceSkillOrigin>(encoded), origin);
  for (const char* key : {"url", "commit", "path", "contentHash", "licenseEvidence", "licenseHashes"}) {
    Json broken = encoded;
    broken.erase(key);
    EXPECT_THROW(json::decode<SourceSkillOrigin>(broken), JsonDecodeError) << key;
  }
  // Unknown keys are ignored, so an origin stored with extra fields still decodes to an equal
  // value.
  Json extra = encoded;
  extra["schemaVersion"] = 1;
  EXPECT_EQ(json::decode<SourceSkillOrigin>(extra), origin);
}

}  // namespace
}  // namespace lumarc
