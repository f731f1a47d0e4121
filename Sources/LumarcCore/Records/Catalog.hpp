#pragma once

// The skill catalog and the source list, as read from catalog.json / sources.json (the repository's or the
// built-in copies) and as produced by the skill library, plus the skill search used by the library page,
// the preset editor, the user-level page and the service facade.
//
//   CatalogDocument   schema version, content-hash scheme, entries (SkillEntry) in file order.
//   CatalogIssue      one problem noted on an entry; decodes from an object or from a bare string.
//   SourceDocument    the source list: SourceRecord and ResearchSource, carried unchanged.
//
// JSON: keys equal the field names; unknown keys are ignored; a missing required key or a value of the wrong
// type throws JsonDecodeError and fails the whole document (there are no defaults for required keys); an
// optional field is absent when its key is missing or null and is never written as null. The system never
// writes catalog.json or sources.json; the library writes SkillEntry values inside its own index.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Records/SourceSkillOrigin.hpp"
#include "LumarcCore/Support/Json.hpp"

namespace lumarc {

struct CatalogIssue {
  std::optional<std::string> path;     // inside the skill folder
  std::optional<std::string> reason;   // machine-readable, such as "broken-or-cyclic-link"
  std::optional<std::string> message;  // human-readable

  // message when present (even empty); else "path：reason"; else path; else reason; else "未说明的问题".
  std::string summary() const;

  bool operator==(const CatalogIssue&) const = default;
};

// Always written as an object; read from an object (all keys optional) or a bare string (the message).
void to_json(Json& json, const CatalogIssue& issue);
void from_json(const Json& json, CatalogIssue& issue);

struct SkillEntry {
  std::string id;  // unique within a catalog
  std::string slug;
  std::string declaredName;
  std::string description;
  std::optional<std::string> declaredVersion;
  std::string metadataReview;
  std::string sourceId;
  std::string path;         // relative to the catalog's root
  std::string contentHash;  // 64 lower-case hex digits
  std::int64_t fileCount = 0;
  std::int64_t bytes = 0;
  std::string integrity;  // "blocked" marks a skill nothing may use
  std::vector<CatalogIssue> issues;
  std::string licenseReview;
  std::vector<std::string> excludedPaths;
  // Notes that do not block the skill, such as "头部无法读取" for a header the hosts may read otherwise; the key
  // is left out when there are none, so documents without it read as before.
  std::vector<std::string> notes;

  // integrity is exactly "blocked" (case-sensitive, untrimmed).
  bool isBlocked() const;
  // The first 10 characters of contentHash, or all of it when shorter.
  std::string shortHash() const;
  // The note a plan carries for each skill it places, so that the reviewer weighs the skill's licence:
  // "<id> 仍处于 <integrity>；许可审查为 <licenseReview>。"
  std::string licenceNote() const;

  bool operator==(const SkillEntry&) const = default;
};

void to_json(Json& json, const SkillEntry& entry);
void from_json(const Json& json, SkillEntry& entry);

struct CatalogDocument {
  std::int64_t schemaVersion = 1;
  std::string hashAlgorithm;  // "sha256:path-content-executable:v1" for catalogs the system makes
  std::vector<SkillEntry> entries;

  bool operator==(const CatalogDocument&) const = default;
};

void to_json(Json& json, const CatalogDocument& document);
void from_json(const Json& json, CatalogDocument& document);

struct SourceRecord {
  std::string id;
  std::string kind;
  std::string title;
  std::optional<std::string> path;
  std::string origin;
  std::optional<std::string> importedFrom;
  std::optional<std::string> sourceCommit;
  std::optional<bool> sourceDirty;
  std::optional<std::string> snapshotPath;
  std::optional<std::string> report;
  std::string licenseReview;
  std::string trust;

  bool operator==(const SourceRecord&) const = default;
};

void to_json(Json& json, const SourceRecord& record);
void from_json(const Json& json, SourceRecord& record);

// A reference that was looked at but not imported.
struct ResearchSource {
  std::string id;
  std::string url;
  std::string commit;
  bool imported = false;
  std::string note;

  bool operator==(const ResearchSource&) const = default;
};

void to_json(Json& json, const ResearchSource& source);
void from_json(const Json& json, ResearchSource& source);

struct SourceDocument {
  std::int64_t schemaVersion = 1;
  std::string capturedOn;  // as written in the file; never parsed as a date
  std::vector<SourceRecord> sources;
  std::vector<ResearchSource> researchOnly;

  bool operator==(const SourceDocument&) const = default;
};

void to_json(Json& json, const SourceDocument& document);
void from_json(const Json& json, SourceDocument& document);

// The entries, in their given order, that match a typed query and (when given) belong to sourceID.
// The query is trimmed of white space and line breaks and lower-cased; an empty query keeps every entry.
// Otherwise an entry stays when the lower-cased text "id slug path description declaredName originURL
// originPath" (single spaces; the origin parts are empty when sourceOrigins holds nothing for the entry's
// id) contains the query as one contiguous substring. sourceID is compared exactly with sourceId. Blocked
// entries are not filtered here. Never fails.
std::vector<SkillEntry> matchingSkills(const std::vector<SkillEntry>& entries, std::string_view query,
                                       const std::optional<std::string>& sourceID = std::nullopt,
                                       const std::map<std::string, SourceSkillOrigin>& sourceOrigins = {});

}  // namespace lumarc
