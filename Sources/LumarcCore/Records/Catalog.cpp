/*
 * Converts the catalog and source-list records to and from JSON, and picks the skills that match a
 * typed query. Each record has a to_json and from_json pair that must agree on its keys. Decoding
 * a document works from the outside in: reading "entries" as a vector runs the SkillEntry decoder
 * for each element, and that one runs the CatalogIssue decoder for its issues. Decoders assign
 * field by field, so one that throws leaves its target partly filled. The search works on decoded
 * entries alone and keeps no state between calls.
 */
#include "LumarcCore/Records/Catalog.hpp"

#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

// ---- CatalogIssue ----

std::string CatalogIssue::summary() const {
  if (message) return *message;
  // The test for both parts has to come before the single ones, or the reason would be dropped
  // whenever a path is present. Path "docs/a.md" with reason "broken-or-cyclic-link" gives
  // "docs/a.md：broken-or-cyclic-link".
  if (path && reason) return *path + "：" + *reason;
  if (path) return *path;
  if (reason) return *reason;
  return "未说明的问题";
}

// An issue that was read from a bare string is written back as an object holding just "message".
// The text form changes, but decoding it again gives an equal value.
void to_json(Json& json, const CatalogIssue& issue) {
  json = Json::object();
  json::setOptional(json, "path", issue.path);
  json::setOptional(json, "reason", issue.reason);
  json::setOptional(json, "message", issue.message);
}

void from_json(const Json& json, CatalogIssue& issue) {
  // The string form is handled before requireObject, which would reject it. Assigning a whole new
  // CatalogIssue also clears any path or reason the target held before.
  if (json.is_string()) {
    issue = CatalogIssue{std::nullopt, std::nullopt, json.get<std::string>()};
    return;
  }
  json::requireObject(json, "CatalogIssue");
  issue.path = json::optionalField<std::string>(json, "path");
  issue.reason = json::optionalField<std::string>(json, "reason");
  issue.message = json::optionalField<std::string>(json, "message");
}

// ---- SkillEntry ----

bool SkillEntry::isBlocked() const {
  // Any other value counts as not blocked, including "Blocked" and an empty string.
  return integrity == "blocked";
}

std::string SkillEntry::shortHash() const {
  // Counted in characters, not bytes, so a malformed hash is never cut inside a UTF-8 sequence.
  const std::u32string scalars = text::decode(contentHash);
  // A short hash is returned as stored, without the round trip through decode and encode. At
  // exactly 10 characters there is nothing to cut, so that length belongs here too.
  if (scalars.size() <= 10) return contentHash;
  return text::encode(std::u32string_view(scalars).substr(0, 10));
}

std::string SkillEntry::licenceNote() const {
  return id + " 仍处于 " + integrity + "；许可审查为 " + licenseReview + "。";
}

// The keys written without a condition are the ones from_json reads with json::field. Making one
// of them conditional here would produce entries that the decoder refuses.
void to_json(Json& json, const SkillEntry& entry) {
  json = Json::object();
  json["id"] = entry.id;
  json["slug"] = entry.slug;
  json["declaredName"] = entry.declaredName;
  json["description"] = entry.description;
  json::setOptional(json, "declaredVersion", entry.declaredVersion);
  json["metadataReview"] = entry.metadataReview;
  json["sourceId"] = entry.sourceId;
  json["path"] = entry.path;
  json["contentHash"] = entry.contentHash;
  json["fileCount"] = entry.fileCount;
  json["bytes"] = entry.bytes;
  json["integrity"] = entry.integrity;
  // Written even when empty, as an empty array, because the decoder requires the key;
  // excludedPaths below follows the same rule.
  json["issues"] = entry.issues;
  json["licenseReview"] = entry.licenseReview;
  json["excludedPaths"] = entry.excludedPaths;
  // Leaving the key out loses nothing: from_json turns a missing key back into an empty list, so
  // the entry still compares equal after a round trip.
  if (!entry.notes.empty()) json["notes"] = entry.notes;
}

void from_json(const Json& json, SkillEntry& entry) {
  json::requireObject(json, "SkillEntry");
  entry.id = json::field<std::string>(json, "id");
  entry.slug = json::field<std::string>(json, "slug");
  entry.declaredName = json::field<std::string>(json, "declaredName");
  entry.description = json::field<std::string>(json, "description");
  entry.declaredVersion = json::optionalField<std::string>(json, "declaredVersion");
  entry.metadataReview = json::field<std::string>(json, "metadataReview");
  entry.sourceId = json::field<std::string>(json, "sourceId");
  entry.path = json::field<std::string>(json, "path");
  entry.contentHash = json::field<std::string>(json, "contentHash");
  entry.fileCount = json::field<std::int64_t>(json, "fileCount");
  entry.bytes = json::field<std::int64_t>(json, "bytes");
  entry.integrity = json::field<std::string>(json, "integrity");
  entry.issues = json::field<std::vector<CatalogIssue>>(json, "issues");
  entry.licenseReview = json::field<std::string>(json, "licenseReview");
  entry.excludedPaths = json::field<std::vector<std::string>>(json, "excludedPaths");
  // A missing or null key yields an empty list, and the assignment replaces whatever the target
  // held, so a reused entry does not keep old notes.
  entry.notes = json::optionalField<std::vector<std::string>>(json, "notes").value_or(std::vector<std::string>{});
}

// ---- CatalogDocument ----

void to_json(Json& json, const CatalogDocument& document) {
  json = Json::object();
  json["schemaVersion"] = document.schemaVersion;
  json["hashAlgorithm"] = document.hashAlgorithm;
  json["entries"] = document.entries;
}

void from_json(const Json& json, CatalogDocument& document) {
  json::requireObject(json, "CatalogDocument");
  // Neither the version nor the algorithm name is compared with a known value here; decoding
  // succeeds for whatever integer and string the document holds.
  document.schemaVersion = json::field<std::int64_t>(json, "schemaVersion");
  document.hashAlgorithm = json::field<std::string>(json, "hashAlgorithm");
  document.entries = json::field<std::vector<SkillEntry>>(json, "entries");
}

// ---- source list ----

void to_json(Json& json, const SourceRecord& record) {
  json = Json::object();
  json["id"] = record.id;
  json["kind"] = record.kind;
  json["title"] = record.title;
  json::setOptional(json, "path", record.path);
  json["origin"] = record.origin;
  json::setOptional(json, "importedFrom", record.importedFrom);
  json::setOptional(json, "sourceCommit", record.sourceCommit);
  json::setOptional(json, "sourceDirty", record.sourceDirty);
  json::setOptional(json, "snapshotPath", record.snapshotPath);
  json::setOptional(json, "report", record.report);
  json["licenseReview"] = record.licenseReview;
  json["trust"] = record.trust;
}

void from_json(const Json& json, SourceRecord& record) {
  json::requireObject(json, "SourceRecord");
  record.id = json::field<std::string>(json, "id");
  record.kind = json::field<std::string>(json, "kind");
  record.title = json::field<std::string>(json, "title");
  record.path = json::optionalField<std::string>(json, "path");
  record.origin = json::field<std::string>(json, "origin");
  record.importedFrom = json::optionalField<std::string>(json, "importedFrom");
  record.sourceCommit = json::optionalField<std::string>(json, "sourceCommit");
  // Three states survive decoding: true, false, and absent when the document does not say. Reading
  // it as a plain bool would merge the last two.
  record.sourceDirty = json::optionalField<bool>(json, "sourceDirty");
  record.snapshotPath = json::optionalField<std::string>(json, "snapshotPath");
  record.report = json::optionalField<std::string>(json, "report");
  record.licenseReview = json::field<std::string>(json, "licenseReview");
  record.trust = json::field<std::string>(json, "trust");
}

void to_json(Json& json, const ResearchSource& source) {
  json = Json::object();
  json["id"] = source.id;
  json["url"] = source.url;
  json["commit"] = source.commit;
  json["imported"] = source.imported;
  json["note"] = source.note;
}

void from_json(const Json& json, ResearchSource& source) {
  json::requireObject(json, "ResearchSource");
  source.id = json::field<std::string>(json, "id");
  source.url = json::field<std::string>(json, "url");
  source.commit = json::field<std::string>(json, "commit");
  source.imported = json::field<bool>(json, "imported");
  source.note = json::field<std::string>(json, "note");
}

void to_json(Json& json, const SourceDocument& document) {
  json = Json::object();
  json["schemaVersion"] = document.schemaVersion;
  json["capturedOn"] = document.capturedOn;
  json["sources"] = document.sources;
  json["researchOnly"] = document.researchOnly;
}

void from_json(const Json& json, SourceDocument& document) {
  json::requireObject(json, "SourceDocument");
  document.schemaVersion = json::field<std::int64_t>(json, "schemaVersion");
  document.capturedOn = json::field<std::string>(json, "capturedOn");
  document.sources = json::field<std::vector<SourceRecord>>(json, "sources");
  // Both lists are required, so a document without research references still needs "researchOnly"
  // as an empty array.
  document.researchOnly = json::field<std::vector<ResearchSource>>(json, "researchOnly");
}

// ---- search ----

std::vector<SkillEntry> matchingSkills(const std::vector<SkillEntry>& entries, std::string_view query,
                                       const std::optional<std::string>& sourceID,
                                       const std::map<std::string, SourceSkillOrigin>& sourceOrigins) {
  // Prepared once for all entries and lower-cased by the same function as the searched text, so
  // that both sides fold case alike. "  STC " becomes "stc".
  const std::string needle = text::lowercased(text::trimWhitespaceAndNewlines(query));
  std::vector<SkillEntry> result;
  for (const auto& entry : entries) {
    // Runs before the search text is built, which spares that work for entries of other sources. A
    // sourceID that is present but empty still filters: it keeps just the entries whose sourceId
    // is empty.
    if (sourceID && entry.sourceId != *sourceID) continue;
    if (!needle.empty()) {
      // Origins are keyed by the entry's id, not by its sourceId. An entry without one is still
      // searched through its own fields.
      const auto origin = sourceOrigins.find(entry.id);
      const std::string originURL = origin == sourceOrigins.end() ? std::string() : origin->second.url;
      const std::string originPath = origin == sourceOrigins.end() ? std::string() : origin->second.path;
      // Because the fields are joined into one text, a query with a space can match across a field
      // border. Id "workspace/stc", slug "stc" and path "workspace/stc" give "workspace/stc stc
      // workspace/stc ...", which contains "stc workspace".
      const std::string haystack =
          text::lowercased(entry.id + " " + entry.slug + " " + entry.path + " " + entry.description + " " +
                           entry.declaredName + " " + originURL + " " + originPath);
      if (haystack.find(needle) == std::string::npos) continue;
    }
    // Stores a copy, so the result stays valid after the caller's entries change or go away.
    result.push_back(entry);
  }
  return result;
}

}  // namespace lumarc
