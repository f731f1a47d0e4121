/*
 * Keeps skills as folders named "packages/<UUID>" below one root, with an index.json that names
 * them. Reads go from an entry through sourceURL() to a checked location and then to a
 * size-limited, UTF-8-checked SKILL.md. Edits share one order: lockIndex(), load(), the change,
 * prepareRoot() and write(). A new package is claimed under a removal guard before it is filled,
 * and the guard is dismissed only after the index has been written. Locations are refused when
 * they leave their root or run through a symbolic link.
 */
#include "LumarcCore/Library/SkillLibraryStore.hpp"

#include <cerrno>
#include <utility>

#include "LumarcCore/Records/LumarcServiceError.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Support/DataRootFolders.hpp"
#include "LumarcCore/Support/PlatformError.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {
namespace {

// Entries of these sources live in the library's own packages folder; sourceURL() looks up all
// others in the repository.
bool isLibrarySourceID(std::string_view sourceId) {
  return sourceId == SkillLibraryStore::sourceID || sourceId.starts_with("source-");
}

}  // namespace

// The root is standardized once here, so paths built from it later start from the same form. An
// empty makeID falls back to random UUIDs.
SkillLibraryStore::SkillLibraryStore(const Path& rootURL, FileManager fileManager, UuidGenerator makeID)
    : rootURL_(FileManager::standardize(rootURL)),
      fileManager_(std::move(fileManager)),
      makeID_(makeID ? std::move(makeID) : UuidGenerator(Uuid::random)) {}

// A path that differs from its resolved form runs through a link. The root is held to this rule
// too, and the root itself is not an accepted location. Inside "/d/skills", the path
// "/d/skills/../x" standardizes to "/d/x" and is refused before it is resolved.
void SkillLibraryStore::checkPath(const Path& url, const Path& inside) const {
  const Path root = FileManager::standardize(inside);
  if (FileManager::resolve(root) != root) throw SkillLibraryError::unsafePath();
  const Path location = FileManager::standardize(url);
  if (!FileManager::isStrictlyInside(location, root)) throw SkillLibraryError::unsafePath();
  if (FileManager::resolve(location) != location) throw SkillLibraryError::unsafePath();
}

// Accepts exactly two components: "packages/<UUID>" passes, while "packages/<UUID>/x" fails
// because the second part still holds a slash.
bool SkillLibraryStore::isPackagePath(std::string_view path) {
  const std::size_t slash = path.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view second = path.substr(slash + 1);
  return path.substr(0, slash) == "packages" && second.find('/') == std::string_view::npos &&
         Uuid::parse(second).has_value();
}

Path SkillLibraryStore::packageURL(std::string_view path) const {
  if (!isPackagePath(path)) throw SkillLibraryError::unsafePath();
  const Path location = rootURL_ / std::string(path);
  checkPath(location, rootURL_);
  return location;
}

// Gathers once what check() needs for many paths: the type of "packages", taken without following
// a link, and the names of the links inside it. It describes the folder at construction, so each
// pass over the index builds its own locator.
SkillLibraryStore::PackageLocator::PackageLocator(const SkillLibraryStore& store)
    : store_(store), packagesType_(store.fileManager_.lstatInfo(store.rootURL_ / "packages").type) {
  // The root itself is checked here once; what checkPath would find below it is then only a link at
  // "packages" or at the package folder, since a package path is exactly those two plain components.
  const Path root = FileManager::standardize(store.rootURL_);
  if (FileManager::resolve(root) != root) throw SkillLibraryError::unsafePath();
  // A missing folder leaves nothing to list and a link must not be followed; check() handles both
  // through packagesType_.
  if (packagesType_ != FileType::directory) return;
  try {
    std::set<std::string, std::less<>> links;
    for (DirectoryEntry& entry : store.fileManager_.listEntries(store.rootURL_ / "packages")) {
      if (entry.type == FileType::symlink) links.insert(std::move(entry.name));
    }
    // Assigned only after the whole listing succeeded, so a failure midway leaves linkNames_ unset
    // and isLink() asks for each package separately.
    linkNames_ = std::move(links);
  } catch (const PlatformError&) {
    // A folder that can be searched but not read: look at each package instead, as packageURL would.
  }
}

// A missing "packages" folder passes, since there is no link below it to find. The slash searched
// for here exists because isPackagePath() has already accepted the path.
void SkillLibraryStore::PackageLocator::check(std::string_view path) const {
  if (!isPackagePath(path)) throw SkillLibraryError::unsafePath();
  if (packagesType_ == FileType::symlink) throw SkillLibraryError::unsafePath();
  if (packagesType_ == FileType::directory && isLink(path.substr(path.find('/') + 1))) {
    throw SkillLibraryError::unsafePath();
  }
}

Path SkillLibraryStore::PackageLocator::operator()(std::string_view path) const {
  check(path);
  return store_.rootURL_ / std::string(path);
}

bool SkillLibraryStore::PackageLocator::isLink(std::string_view packageName) const {
  if (linkNames_) return linkNames_->contains(packageName);
  return store_.fileManager_.lstatInfo(store_.rootURL_ / "packages" / std::string(packageName)).type ==
         FileType::symlink;
}

// A repository entry needs a root, and its path must stay below it: an entry path of "../x" throws
// unsafePath.
Path SkillLibraryStore::sourceURL(const SkillEntry& entry, const std::optional<Path>& repositoryRoot) const {
  if (isLibrarySourceID(entry.sourceId)) return packageURL(entry.path);
  if (!repositoryRoot) throw LumarcServiceError::repositoryNotFound();
  const Path location = FileManager::standardize(*repositoryRoot / entry.path);
  checkPath(location, *repositoryRoot);
  return location;
}

std::string SkillLibraryStore::document(const SkillEntry& entry,
                                        const std::optional<Path>& repositoryRoot) const {
  const Path folder = sourceURL(entry, repositoryRoot);
  const Path file = folder / "SKILL.md";
  // sourceURL() has checked the folder only; this also refuses a SKILL.md that is itself a
  // symbolic link.
  checkPath(file, folder);
  return readSkillDocument(file);
}

// Too large a document throws invalidDocument; a missing file, another read failure or bad UTF-8
// throws PlatformError, so callers must expect both types.
std::string SkillLibraryStore::readSkillDocument(const Path& file) const {
  const FileInfo info = fileManager_.statInfo(file);
  if (info.type == FileType::missing) throw PlatformError("stat", file, ENOENT);
  if (info.size > static_cast<std::int64_t>(skillDocumentByteLimit))
    throw SkillLibraryError::invalidDocument();
  // Bounded even when the file grows between the size check and the read.
  std::string text;
  try {
    text = fileManager_.readFile(file, skillDocumentByteLimit);
  } catch (const PlatformError& error) {
    // The bounded read reports an oversized file as EFBIG, which becomes the same error as the
    // size check above; other errors pass through unchanged.
    if (error.errorNumber() == EFBIG) throw SkillLibraryError::invalidDocument();
    throw;
  }
  if (!text::isValidUtf8(text)) throw PlatformError("read UTF-8 text", file, EILSEQ);
  return text;
}

// The guard is armed before the folder is created, so a copy that fails halfway is cleaned up too.
// The caller must dismiss it once the index refers to the package.
PathRemovalGuard SkillLibraryStore::claimPackage(const Path& package) const {
  // A fresh UUID never names an existing folder; should it, that folder belongs to someone else and must
  // neither be written into nor removed on failure.
  if (fileManager_.exists(package)) throw PlatformError("create package folder", package, EEXIST);
  return PathRemovalGuard(fileManager_, package);
}

// The path is checked before anything is created, so no folder is made through a link.
void SkillLibraryStore::prepareRoot() const {
  const Path packages = rootURL_ / "packages";
  checkPath(packages, rootURL_);
  // The library root is the data root's `skills` folder.
  createFoldersInDataRoot(fileManager_, rootURL_.parent_path(), packages);
}

// The returned lock has to be kept in a variable for the whole edit; a discarded one would be
// released at once.
DataRootLock SkillLibraryStore::lockIndex() const {
  // The library root is the data root's `skills` folder; the lock lives in the data root.
  return DataRootLock(rootURL_.parent_path());
}

Path SkillLibraryStore::indexURL() const {
  return rootURL_ / "index.json";
}

std::string SkillLibraryStore::newPackagePath() const {
  return "packages/" + makeID_().string();
}

// Call this only when the package's files are final, since hash, count and size are taken from
// disk here and remove() later compares that hash. The slug and its uniqueness are the caller's to
// check.
SkillEntry SkillLibraryStore::newPackageEntry(std::string_view slug, const SkillDocumentHeader& header,
                                              const std::string& packagePath, const Path& package,
                                              std::string licenseReview) const {
  const SkillAssetCopyResult analysis = SkillAssetCopier::analyze(package, fileManager_);
  SkillEntry entry;
  entry.id = std::string(sourceID) + "/" + std::string(slug);
  entry.slug = std::string(slug);
  entry.declaredName = header.name;
  entry.description = header.description;
  entry.declaredVersion = header.version;
  entry.metadataReview = "not-schema-validated";
  entry.sourceId = std::string(sourceID);
  entry.path = packagePath;
  entry.contentHash = analysis.contentHash;
  entry.fileCount = static_cast<std::int64_t>(analysis.fileManifest.size());
  entry.bytes = analysis.bytes;
  entry.integrity = "snapshotted";
  entry.issues = {};
  entry.licenseReview = std::move(licenseReview);
  entry.excludedPaths = {};
  entry.notes = header.notes;
  return entry;
}

SkillDocumentHeader SkillLibraryStore::metadata(std::string_view document) {
  return parseSkillDocumentHeader(document);
}

bool SkillLibraryStore::isValidSlug(std::string_view slug) {
  if (slug.empty() || slug.size() > 80) return false;
  // Starting as if after a hyphen refuses "-a", the same flag refuses "a--b", and the final return
  // refuses "a-"; "a-b2" passes.
  bool afterHyphen = true;  // a slug may not begin with a hyphen
  for (char c : slug) {
    if (c == '-') {
      if (afterHyphen) return false;
      afterHyphen = true;
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      afterHyphen = false;
    } else {
      return false;
    }
  }
  return !afterHyphen;
}

}  // namespace lumarc
