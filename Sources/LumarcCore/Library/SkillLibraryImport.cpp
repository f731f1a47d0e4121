// Importing a previewed source skill into the library as a personal skill with its origin and licence files.

#include <utility>

#include "LumarcCore/Library/SkillDocumentSize.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/Records/SourceSkillImportError.hpp"
#include "LumarcCore/Support/PathComponent.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

// The cheap checks run before the lock is taken. The index is written last, so a failure at any
// earlier step leaves it as it was.
SkillEntry SkillLibraryStore::importSource(const SourceSkillImportDraft& draft, const Path& source,
                                           const std::map<std::string, std::string>& licenses) const {
  if (!isValidSlug(draft.slug)) throw SkillLibraryError::invalidSlug();
  // Licence names become file names inside the package: only a plain name is accepted.
  for (const auto& license : licenses) {
    if (!isPlainPathComponent(license.first)) throw SkillLibraryError::unsafePath();
  }

  requireReadableSkillDocument(source, draft.slug, fileManager_);

  // Held from before load() until the method returns, so two imports cannot both pass the
  // duplicate check or overwrite each other's record.
  const auto lock = lockIndex();
  LibraryIndex index = load();
  const std::string newID = std::string(sourceID) + "/" + draft.slug;
  for (const LibrarySkillRecord& record : index.records) {
    if (text::canonicallyEqual(record.entry.id, newID)) throw SkillLibraryError::duplicate();
  }
  prepareRoot();

  const std::string packagePath = newPackagePath();
  const Path package = packageURL(packagePath);
  PathRemovalGuard guard = claimPackage(package);

  const SkillAssetCopyResult copy = SkillAssetCopier::copy(source, package, fileManager_);
  // The copied bytes must still be the ones the draft was made from; if the source changed since,
  // the guard removes the copy.
  if (copy.contentHash != draft.origin.contentHash) throw SourceSkillImportError::changed();

  const std::string document = readSkillDocument(package / "SKILL.md");
  const SkillDocumentHeader header = metadata(document);

  fileManager_.removeIfPresent(package / ".git");

  if (!licenses.empty()) {
    // When the package already holds "_source_licenses", the name becomes "_source_licenses_", so
    // no file of the skill is overwritten.
    std::string folderName = "_source_licenses";
    while (fileManager_.exists(package / folderName)) folderName += "_";
    const Path folder = package / folderName;
    fileManager_.createDirectories(folder);
    for (const auto& [name, bytes] : licenses) fileManager_.writeAtomically(folder / name, bytes);
  }

  // Described only after ".git" is gone and the licences are in, so the entry's hash, file count
  // and size match the final package, while draft.origin.contentHash stays that of the copied
  // source.
  const SkillEntry entry = newPackageEntry(draft.slug, header, packagePath, package, "required");

  LibrarySkillRecord record;
  record.entry = entry;
  record.originID = draft.origin.url + "#" + draft.origin.path;
  record.sourceOrigin = draft.origin;
  index.records.push_back(std::move(record));
  write(index);
  // The guard lets go only once the index names the package; a throw from write() still removes
  // the folder.
  guard.dismiss();
  return entry;
}

}  // namespace lumarc
