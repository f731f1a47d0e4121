// Saving the skill editor's draft into the personal part of the library: a new skill, a new version of a
// personal skill, or a personal copy of any other catalog entry. Every save writes a new package folder.

#include <algorithm>
#include <utility>

#include "LumarcCore/Records/DeploymentError.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {
namespace {

// Compares composed forms, so two spellings of the same id match. The result points into
// index.records and is valid only until that vector changes; null means no such record.
const LibrarySkillRecord* findRecord(const LibraryIndex& index, std::string_view id) {
  const std::string wanted = text::nfc(id);
  for (const LibrarySkillRecord& record : index.records) {
    if (text::nfc(record.entry.id) == wanted) return &record;
  }
  return nullptr;
}

}  // namespace

SkillEditorDraft::SkillEditorDraft(std::string slug, std::string document, std::optional<SkillEntry> original)
    : id(Uuid::random()),
      slug(std::move(slug)),
      document(std::move(document)),
      original(std::move(original)) {}

// Checks everything first, then builds the new package folder, and writes the index last, so that
// the index never names a package that is not finished.
SkillEntry SkillLibraryStore::save(const SkillEditorDraft& draft,
                                   const std::optional<Path>& repositoryRoot) const {
  if (!isValidSlug(draft.slug)) throw SkillLibraryError::invalidSlug();
  const SkillDocumentHeader header = metadata(draft.document);

  // Held until the function returns, so the index loaded here is the one the final write replaces.
  const auto lock = lockIndex();
  LibraryIndex index = load();
  const std::string newID = std::string(sourceID) + "/" + draft.slug;
  const std::optional<SkillEntry>& original = draft.original;
  const bool editsPersonal = original && original->sourceId == sourceID;

  const LibrarySkillRecord* existing = findRecord(index, newID);
  const LibrarySkillRecord* opened = original ? findRecord(index, original->id) : nullptr;
  // An id already in use is accepted only when the draft edits that same personal entry. A new
  // skill or a copy of another entry with a taken slug is a duplicate.
  if (existing && !(editsPersonal && text::canonicallyEqual(original->id, newID))) {
    throw SkillLibraryError::duplicate();
  }
  // A personal skill keeps its slug across versions, and its record must still have the content
  // hash the editor opened; otherwise another save came in between.
  if (editsPersonal) {
    if (!text::canonicallyEqual(original->id, newID)) throw SkillLibraryError::stale();
    if (!opened || opened->entry.contentHash != original->contentHash) throw SkillLibraryError::stale();
  }
  std::optional<Path> originalFolder;
  if (original) {
    if (original->integrity == "blocked") throw DeploymentError::skillBlocked(original->id);
    originalFolder = sourceURL(*original, repositoryRoot);
    // The folder itself is hashed too, since files can change without the index knowing.
    if (SkillAssetCopier::analyze(*originalFolder, fileManager_).contentHash != original->contentHash) {
      throw SkillLibraryError::stale();
    }
  }
  prepareRoot();

  const std::string packagePath = newPackagePath();
  const Path package = packageURL(packagePath);
  // Until it is dismissed, the guard removes the package folder if anything below throws.
  PathRemovalGuard guard = claimPackage(package);
  if (originalFolder) {
    SkillAssetCopier::copy(*originalFolder, package, fileManager_);
  } else {
    fileManager_.createDirectories(package);
  }
  // Replaces the SKILL.md copied from the original; its other files are kept.
  fileManager_.writeAtomically(package / "SKILL.md", draft.document);
  const SkillEntry entry = newPackageEntry(draft.slug, header, packagePath, package,
                                           original ? original->licenseReview : "required");

  LibrarySkillRecord record;
  record.entry = entry;
  // A new version inherits the origin of the one it replaces, while a copy names the entry it was
  // made from. Both pointers into the index must be read before the erase below invalidates them.
  if (editsPersonal) {
    if (existing) record.originID = existing->originID;
  } else if (original) {
    record.originID = original->id;
  }
  if (opened) record.sourceOrigin = opened->sourceOrigin;

  std::erase_if(index.records, [&](const LibrarySkillRecord& candidate) {
    return text::canonicallyEqual(candidate.entry.id, newID);
  });
  index.records.push_back(std::move(record));
  write(index);
  guard.dismiss();
  return entry;
}

}  // namespace lumarc
