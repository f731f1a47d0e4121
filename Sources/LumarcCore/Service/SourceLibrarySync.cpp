/*
 * Brings the skill library's index in line with the stored source previews. A run keeps the
 * records that do not come from sources and rebuilds the source-derived ones from the previews,
 * reusing a package whose content still matches its record and copying the others into new
 * folders. The index is written last, and a run that fails before that point removes the folders
 * it created. Removing a source hides its preview folder, runs the same synchronisation, and then
 * deletes the folder or puts it back.
 */
#include "LumarcCore/Library/SkillDocumentSize.hpp"
#include "LumarcCore/Service/SourceLibrarySync.hpp"

#include <set>
#include <utility>
#include <vector>

#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/Records/SourceSkillImportError.hpp"
#include "LumarcCore/SkillSources/SourcePreviewStore.hpp"
#include "LumarcCore/Support/DataRootLock.hpp"
#include "LumarcCore/Support/PathComponent.hpp"
#include "LumarcCore/Support/Sha256.hpp"

namespace lumarc {
namespace {

// Relies on the prefix that sourceIdentifier() gives. Records with it survive a run only if a
// preview yields them again.
bool isSourceDerived(const LibrarySkillRecord& record) { return record.entry.sourceId.starts_with("source-"); }

// Package folders a run has created; removed again unless the run finished.
class CreatedPackages {
 public:
  explicit CreatedPackages(const FileManager& fileManager) : fileManager_(fileManager) {}
  // Runs during unwinding as well, where an exception leaving the destructor would end the
  // program; hence the catch around each removal, which also lets the remaining folders be tried.
  ~CreatedPackages() {
    if (kept_) return;
    for (const Path& folder : folders_) {
      try {
        fileManager_.removeIfPresent(folder);
      } catch (...) {  // NOLINT(bugprone-empty-catch): the run's own error is what the caller sees
      }
    }
  }
  // A copy would carry its own kept_ flag and could delete folders that the original was told to
  // keep.
  CreatedPackages(const CreatedPackages&) = delete;
  CreatedPackages& operator=(const CreatedPackages&) = delete;

  void add(Path folder) { folders_.push_back(std::move(folder)); }
  void keep() noexcept { kept_ = true; }

 private:
  // Held by reference, so the file manager must outlive this object.
  const FileManager& fileManager_;
  std::vector<Path> folders_;
  bool kept_ = false;
};

// The record kept from the loaded index when its package still holds what it recorded.
const LibrarySkillRecord* reusableRecord(const LibraryIndex& index, const std::string& id,
                                         const SourceSkillOrigin& origin, const SkillLibraryStore& store) {
  // Both identifier and origin must match. The first such record settles the answer: if its
  // package fails the check, no later record is tried. The returned pointer points into the index
  // and is valid only as long as that is.
  for (const LibrarySkillRecord& record : index.records) {
    if (record.entry.id != id || record.sourceOrigin != origin) continue;
    try {
      // The hash is worked out again from the files on disk, so a package edited or damaged since
      // its import is not reused.
      const SkillAssetCopyResult analysis = SkillAssetCopier::analyze(store.packageURL(record.entry.path), store.fileManager());
      return analysis.contentHash == record.entry.contentHash ? &record : nullptr;
    } catch (const std::exception&) {
      return nullptr;  // gone, unsafe or unreadable: copied afresh
    }
  }
  return nullptr;
}

void writeLicenses(const std::map<std::string, std::string>& licenses, const Path& package,
                   const FileManager& fileManager) {
  if (licenses.empty()) return;
  // All names are checked before the folder is made, so a bad name leaves no licence files behind.
  for (const auto& [name, bytes] : licenses) {
    if (!isPlainPathComponent(name)) throw SourceSkillImportError::unsafePath();
  }
  // A package may already hold an entry of this name. Underscores are added until the name is
  // free, so licences never mix with the skill's own files.
  std::string folderName(SourceLibrarySync::licenseFolderName);
  while (fileManager.exists(package / folderName)) folderName += "_";
  fileManager.createDirectories(package / folderName);
  for (const auto& [name, bytes] : licenses) fileManager.writeNewFile(package / folderName / name, bytes);
}

LibrarySkillRecord newRecord(const std::string& id, const std::string& sourceID, const std::string& packagePath,
                             const SourcePreviewRecord& preview, const SourceImportCandidate& found,
                             const SkillAssetCopyResult& analysis) {
  LibrarySkillRecord record;
  SkillEntry& entry = record.entry;
  entry.id = id;
  entry.slug = found.candidate.slug;
  entry.declaredName = found.candidate.declaredName;
  entry.description = found.candidate.description;
  entry.notes = found.candidate.notes;
  entry.metadataReview = "not-schema-validated";
  entry.sourceId = sourceID;
  entry.path = packagePath;
  // Hash, count and size describe the finished package, licences included, so the hash may differ
  // from the preview candidate's.
  entry.contentHash = analysis.contentHash;
  entry.fileCount = static_cast<std::int64_t>(analysis.fileManifest.size());
  entry.bytes = analysis.bytes;
  entry.integrity = "snapshotted";
  entry.licenseReview = "required";
  record.originID = preview.canonicalURL + "#" + found.candidate.path;
  record.sourceOrigin = found.origin;
  return record;
}

}  // namespace

SourceLibrarySync::SourceLibrarySync(LumarcRuntimePaths paths, CandidateSource sourceForImport, FileManager fileManager,
                                     UuidGenerator makeID)
    : paths_(std::move(paths)),
      sourceForImport_(std::move(sourceForImport)),
      fileManager_(std::move(fileManager)),
      makeID_(std::move(makeID)) {}

std::string SourceLibrarySync::sourceIdentifier(const std::string& canonicalURL) {
  return "source-" + Sha256::hex(canonicalURL);
}

std::string SourceLibrarySync::recordIdentifier(const std::string& sourceID, const std::string& candidatePath,
                                                const std::string& slug) {
  // The 12 hexadecimal digits of the path's hash keep apart two candidates of one source that
  // share a slug. The result depends only on address, path and slug, which lets a later run find
  // the same record again.
  return sourceID + "/" + Sha256::hex(candidatePath).substr(0, 12) + "/" + slug;
}

void SourceLibrarySync::synchronize(const std::optional<Uuid>& excluding) const {
  // Held from loading the index to writing it. The lock is not re-entrant, so callers must not
  // hold it already.
  const DataRootLock held(paths_.applicationSupportRoot());
  const SkillLibraryStore store(FileManager::standardize(paths_.libraryRoot()), fileManager_);
  const LibraryIndex loaded = store.load();
  LibraryIndex next{loaded.schemaVersion, {}, loaded.hiddenIDs};
  for (const LibrarySkillRecord& record : loaded.records) {
    if (!isSourceDerived(record)) next.records.push_back(record);
  }
  CreatedPackages created(fileManager_);
  std::set<std::string> addresses;
  for (const SourcePreviewRecord& preview : SourcePreviewStore(paths_.previewsRoot(), fileManager_).list()) {
    // The exclusion is tested first, so an excluded preview does not claim its address and another
    // preview of the same address can stand in. Otherwise the first one listed wins. With no
    // exclusion the comparison is false for each preview.
    if (preview.id == excluding || !addresses.insert(preview.canonicalURL).second) continue;
    const std::string sourceID = sourceIdentifier(preview.canonicalURL);
    for (const SourceSkillCandidate& candidate : preview.candidates) {
      // A candidate without a hash is left out because the copy made below could not be checked
      // against anything.
      if (!candidate.issues.empty() || candidate.contentHash.empty()) continue;
      std::optional<SourceImportCandidate> candidateFound;
      try {
        // Any error other than an oversized document ends the whole run, leaving the index
        // unwritten.
        candidateFound = sourceForImport_(preview.id, candidate.path);
      } catch (const SkillDocumentTooLarge&) {
        // A preview made before such candidates were marked: the skill stays out, as a marked one does.
        continue;
      }
      const SourceImportCandidate& found = *candidateFound;
      const std::string id = recordIdentifier(sourceID, candidate.path, candidate.slug);
      if (const LibrarySkillRecord* kept = reusableRecord(loaded, id, found.origin, store)) {
        next.records.push_back(*kept);
        continue;
      }
      store.prepareRoot();
      // A new folder for each copy means that no package named by the current index is
      // overwritten, so undoing a failed run leaves that index valid.
      const std::string packagePath = "packages/" + makeID_().string();
      const Path package = store.packageURL(packagePath);
      // Registered before the copy starts, so that a half-copied package is removed too.
      created.add(package);
      // Compares the copy with what the preview recorded. This has to come before the steps below,
      // which alter the package.
      if (SkillAssetCopier::copy(found.source, package, fileManager_).contentHash != candidate.contentHash) {
        throw SourceSkillImportError::changed();
      }
      fileManager_.removeIfPresent(package / ".git");
      writeLicenses(found.licenses, package, fileManager_);
      // Analysed a second time because the package has changed since the copy; reusableRecord()
      // will compute this same hash in later runs.
      const SkillAssetCopyResult analysis = SkillAssetCopier::analyze(package, fileManager_);
      next.records.push_back(newRecord(id, sourceID, packagePath, preview, found, analysis));
    }
  }
  store.prepareRoot();
  // Start-up runs this with nothing changed; rewriting (and syncing) an identical index then is pure cost.
  if (next != loaded || !fileManager_.exists(store.rootURL() / "index.json")) store.write(next);
  // Must follow the write: from then on the index names these folders, and removing them would
  // leave records without packages.
  created.keep();
}

void SourceLibrarySync::removeSource(const Uuid& previewID) const {
  const SourcePreviewStore previews(paths_.previewsRoot(), fileManager_);
  // The result is dropped; the read is there for its errors, which surface before anything has
  // been moved.
  SourcePreviewStore::readRecord(previews.recordURL(previewID), fileManager_);
  const Path folder = previews.previewFolder(previewID);
  const Path pending = paths_.previewsRoot() / (".pending-remove-" + previewID.string());
  fileManager_.moveNoReplace(folder, pending);
  try {
    // Nothing needs excluding, since the preview has already left its place. This call takes the
    // data-root lock itself.
    synchronize(std::nullopt);
  } catch (...) {
    fileManager_.moveNoReplace(pending, folder);  // its failure is the one reported then
    throw;
  }
  try {
    // The index no longer holds the source by now, so a failed deletion does not make the removal
    // fail.
    fileManager_.removeItem(pending);
  } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): left under its pending name, never listed
  }
}

}  // namespace lumarc
