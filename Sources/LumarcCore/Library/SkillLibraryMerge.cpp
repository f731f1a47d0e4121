// Merging the library into a catalog, the maps the planners and the search use, removal and hiding.

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LumarcCore/Library/CanonicalIDKeys.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

// Hidden ids filter the base entries and the library's own alike. Nothing is written back, so the
// loaded index is free to be taken apart.
CatalogDocument SkillLibraryStore::catalog(const CatalogDocument& merging) const {
  LibraryIndex index = load();
  std::set<std::string, std::less<>> hidden;
  // Stored ids may be in any composition, so they are composed here to match the canonical keys;
  // std::less<> lets those views be looked up without building strings.
  for (const std::string& id : index.hiddenIDs) hidden.insert(text::nfc(id));

  // Sort keys are the composed forms, made once (views of the ids themselves where those are ASCII); byte
  // order of UTF-8 is scalar order. Library entries are moved out of the loaded index, base entries copied.
  struct Item {
    // Exactly one of base and library is set, which tells the final loop whether to copy or to
    // move.
    std::string_view key;
    const SkillEntry* base;
    SkillEntry* library;
  };
  CanonicalIDKeys canonical;
  std::vector<Item> items;
  items.reserve(merging.entries.size() + index.records.size());
  for (const SkillEntry& entry : merging.entries) {
    const std::string_view key = canonical(entry.id);
    if (!hidden.contains(key)) items.push_back({key, &entry, nullptr});
  }
  for (LibrarySkillRecord& record : index.records) {
    const std::string_view key = canonical(record.entry.id);
    if (!hidden.contains(key)) items.push_back({key, nullptr, &record.entry});
  }
  // Entries with equal keys are both kept. Base entries were added first and the sort is stable,
  // so the base one comes before the library one.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.key < b.key; });

  CatalogDocument merged;
  merged.schemaVersion = merging.schemaVersion;
  merged.hashAlgorithm = merging.hashAlgorithm;
  merged.entries.reserve(items.size());
  // A library entry's key views its id, so it is moved only here, after the sort.
  for (const Item& item : items) {
    if (item.base != nullptr) {
      merged.entries.push_back(*item.base);
    } else {
      merged.entries.push_back(std::move(*item.library));
    }
  }
  return merged;
}

// Counts the stored ids, including any that match no entry of the current catalog.
std::int64_t SkillLibraryStore::hiddenCount() const {
  return static_cast<std::int64_t>(load().hiddenIDs.size());
}

std::map<std::string, SourceSkillOrigin> SkillLibraryStore::sourceOrigins() const {
  std::map<std::string, SourceSkillOrigin> origins;
  // The loop binds to a member of the temporary index, which keeps the whole index alive until the
  // loop ends.
  for (const LibrarySkillRecord& record : load().records) {
    if (record.sourceOrigin) origins.insert_or_assign(record.entry.id, *record.sourceOrigin);
  }
  return origins;
}

// True only for an absolute path directly below the imports root: with root "/d/imports",
// "/d/imports/foo" matches, while "/d/imports/foo/bar" and an https address do not.
bool SkillLibraryStore::isInstalledSkillImport(const std::string& url, const Path& localImportsRoot) {
  return url.starts_with('/') &&
         FileManager::standardize(Path(url)).parent_path() == FileManager::standardize(localImportsRoot);
}

std::set<std::string> SkillLibraryStore::installedSkillIDs(const Path& localImportsRoot) const {
  std::set<std::string> ids;
  for (const LibrarySkillRecord& record : load().records) {
    if (record.sourceOrigin && isInstalledSkillImport(record.sourceOrigin->url, localImportsRoot)) {
      ids.insert(record.entry.id);
    }
  }
  return ids;
}

// Covers library records only. The locator checks each path again while building it, so a link
// found at a package throws unsafePath instead of yielding a location.
std::map<std::string, Path> SkillLibraryStore::sourceURLs() const {
  std::map<std::string, Path> urls;
  const LibraryIndex index = load();
  const PackageLocator locate(*this);
  for (const LibrarySkillRecord& record : index.records) {
    urls.insert_or_assign(record.entry.id, locate(record.entry.path));
  }
  return urls;
}

// Only an entry whose source is sourceID loses its record. Any other, including a "source-" entry
// held in the library, is just added to the hidden ids, which restoreHidden() can undo.
void SkillLibraryStore::remove(const SkillEntry& entry) const {
  const auto lock = lockIndex();
  LibraryIndex index = load();
  const std::string id = text::nfc(entry.id);

  if (entry.sourceId == sourceID) {
    const auto record = std::find_if(index.records.begin(), index.records.end(), [&](const auto& candidate) {
      // The hash must match as well as the id, so a caller holding an entry from before the skill
      // was replaced gets stale.
      return text::nfc(candidate.entry.id) == id && candidate.entry.contentHash == entry.contentHash;
    });
    if (record == index.records.end()) throw SkillLibraryError::stale();
    // The files are hashed again because they may have been edited on disk while the index stayed
    // the same; in that case nothing is removed.
    const SkillAssetCopyResult analysis = SkillAssetCopier::analyze(packageURL(entry.path), fileManager_);
    if (analysis.contentHash != entry.contentHash) throw SkillLibraryError::stale();
    // Only the index record goes; the package folder is left on disk.
    std::erase_if(index.records, [&](const auto& candidate) { return text::nfc(candidate.entry.id) == id; });
  } else {
    const bool alreadyHidden =
        std::any_of(index.hiddenIDs.begin(), index.hiddenIDs.end(),
                    [&](const std::string& hidden) { return text::nfc(hidden) == id; });
    // The id is stored as given, not composed, so readers compose it before comparing. Skipping
    // one already hidden keeps hiddenCount() from counting it twice.
    if (!alreadyHidden) index.hiddenIDs.push_back(entry.id);
  }
  prepareRoot();
  write(index);
}

// Brings back everything hidden, but not personal records that remove() took out of the index.
void SkillLibraryStore::restoreHidden() const {
  const auto lock = lockIndex();
  LibraryIndex index = load();
  index.hiddenIDs.clear();
  prepareRoot();
  write(index);
}

}  // namespace lumarc
