// Reading, checking and writing the library's index.json.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Library/CanonicalIDKeys.hpp"
#include "LumarcCore/Library/SkillLibraryIndexDecoder.hpp"
#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/Support/PlatformError.hpp"

namespace lumarc {
namespace {

// Empty text passes, so the caller has to check the length itself.
bool isLowerHex(std::string_view text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Looser than isValidSlug: "Foo Bar" passes here, since only an empty slug, a slash and the two
// dot names are refused.
bool isValidRecordSlug(std::string_view slug) {
  return !slug.empty() && slug.find('/') == std::string_view::npos && slug != "." && slug != "..";
}

// A personal record is "personal/<slug>"; a source-derived one is "source-<64 hex>/.../<slug>".
bool hasValidKind(const SkillEntry& entry) {
  if (entry.sourceId == SkillLibraryStore::sourceID) {
    return entry.id == std::string(SkillLibraryStore::sourceID) + "/" + entry.slug;
  }
  const std::string_view sourceId = entry.sourceId;
  // "source-" is 7 characters, so with 64 hex digits the id is exactly 71 long; the size test runs
  // before substr(7) is read.
  if (!sourceId.starts_with("source-") || sourceId.size() != 7 + 64 || !isLowerHex(sourceId.substr(7))) {
    return false;
  }
  const std::string_view id = entry.id;
  const std::string suffix = "/" + entry.slug;
  // What lies between prefix and suffix is free, and the two may share one slash: both
  // "source-<hex>/a/b/foo" and "source-<hex>/foo" pass for slug "foo".
  return id.starts_with(std::string(sourceId) + "/") && id.ends_with(suffix);
}

}  // namespace

void to_json(Json& json, const LibrarySkillRecord& record) {
  json = Json::object();
  json["entry"] = record.entry;
  json::setOptional(json, "originID", record.originID);
  json::setOptional(json, "sourceOrigin", record.sourceOrigin);
}

void from_json(const Json& json, LibrarySkillRecord& record) {
  json::requireObject(json, "LibrarySkillRecord");
  record.entry = json::field<SkillEntry>(json, "entry");
  record.originID = json::optionalField<std::string>(json, "originID");
  record.sourceOrigin = json::optionalField<SourceSkillOrigin>(json, "sourceOrigin");
}

void to_json(Json& json, const LibraryIndex& index) {
  json = Json::object();
  json["schemaVersion"] = index.schemaVersion;
  json["records"] = index.records;
  json["hiddenIDs"] = index.hiddenIDs;
}

void from_json(const Json& json, LibraryIndex& index) {
  json::requireObject(json, "LibraryIndex");
  index.schemaVersion = json::field<std::int64_t>(json, "schemaVersion");
  index.records = json::field<std::vector<LibrarySkillRecord>>(json, "records");
  index.hiddenIDs = json::field<std::vector<std::string>>(json, "hiddenIDs");
}

// A missing index file is an empty library, not an error. An existing one is returned only after
// its version, ids, slugs and paths have passed, so callers can rely on these rules without
// checking again.
LibraryIndex SkillLibraryStore::load() const {
  const Path location = indexURL();
  checkPath(location, rootURL_);
  if (!fileManager_.exists(location)) return LibraryIndex{};

  LibraryIndex index;
  // A failed read and a failed decode both surface as corrupt, so callers have one case to handle.
  try {
    index = decodeLibraryIndex(fileManager_.readFile(location));
  } catch (const PlatformError&) {
    throw SkillLibraryError::corrupt();
  } catch (const JsonDecodeError&) {
    throw SkillLibraryError::corrupt();
  } catch (const Json::exception&) {
    throw SkillLibraryError::corrupt();
  }
  if (index.schemaVersion != 1) throw SkillLibraryError::corrupt();

  // Ids are compared in canonical form, so two that differ only in Unicode composition count as
  // duplicates. Sorting puts equal ones side by side for adjacent_find. The views must not outlive
  // canonical or the records.
  CanonicalIDKeys canonical;
  std::vector<std::string_view> ids;
  ids.reserve(index.records.size());
  for (const LibrarySkillRecord& record : index.records) ids.push_back(canonical(record.entry.id));
  std::sort(ids.begin(), ids.end());
  if (std::adjacent_find(ids.begin(), ids.end()) != ids.end()) throw SkillLibraryError::corrupt();

  // One locator serves the whole loop, so the packages folder is normally listed once instead of
  // each path being resolved. A bad path throws unsafePath, not corrupt; a package folder that
  // does not exist passes.
  const PackageLocator locator(*this);
  for (const LibrarySkillRecord& record : index.records) {
    if (!hasValidKind(record.entry) || !isValidRecordSlug(record.entry.slug)) {
      throw SkillLibraryError::corrupt();
    }
    locator.check(record.entry.path);
  }
  return index;
}

// Takes no lock: the caller holds lockIndex() from before its load(), and calls prepareRoot()
// first so that the folder exists. The atomic write replaces the index as a whole.
void SkillLibraryStore::write(const LibraryIndex& index) const {
  const Path location = indexURL();
  checkPath(location, rootURL_);
  const Json json = index;
  fileManager_.writeAtomically(location, json::writePrettySorted(json, false));
}

}  // namespace lumarc
