#pragma once

// The skill library: the skills the system keeps itself under the data root's `skills` folder, one index file
// and one package folder per stored version.
//
//   <root>/index.json            LibraryIndex (pretty JSON, sorted keys, no final line feed)
//   <root>/packages/<UUID>/      one saved or imported version: SKILL.md and its attached files
//
// The store is a value: it caches nothing and every operation reads the disk afresh. It merges the library
// into a skill catalog, tells where any catalog entry's files are (a library package or a folder of the
// repository), reads an entry's SKILL.md, removes personal skills and hides or restores other entries.
// The same type offers the editing (save, PersonalSkillEditor.cpp), the import of source skills
// (importSource, SkillLibraryImport.cpp) and the attached-file operations (SkillPackageFile.cpp).
//
// Every mutating operation (remove, restoreHidden, save, importSource) loads and checks the whole index,
// builds the new one in memory and replaces index.json atomically as its last step, while holding the data
// root's lock from the load to the write, so two of them in different threads or processes cannot lose each
// other's change. They take that lock themselves: never call them while holding a DataRootLock of the same
// data root (the lock belongs to its open file, so a second holder in the same thread would wait forever).
// load(), prepareRoot() and write() take no lock; a caller that composes them into its own read-modify-write
// holds the DataRootLock around it. A failure leaves index.json as it was, and a failed save or import
// removes the package folder it had begun. No operation deletes a package folder that a record pointed to.
//
// Errors: SkillLibraryError (codes LIBRARY_*, PATH_OUTSIDE_ROOT), SkillPackageError, LumarcServiceError
// (REPOSITORY_NOT_FOUND) for a repository entry without a repository root, DeploymentError (SKILL_BLOCKED)
// for editing a blocked entry, SourceSkillImportError (SOURCE_IMPORT_CHANGED) for a changed candidate; errors
// of the copier (SkillAssetCopyError, DeploymentError), of the file system (PlatformError) and of JSON
// encoding pass through unchanged.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Records/Catalog.hpp"
#include "LumarcCore/Records/SourceSkillOrigin.hpp"
#include "LumarcCore/Library/SkillDocumentHeader.hpp"
#include "LumarcCore/Library/SkillLibraryError.hpp"
#include "LumarcCore/Library/SkillPackageFile.hpp"
#include "LumarcCore/Records/SourceSkillImportDraft.hpp"
#include "LumarcCore/Support/DataRootLock.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/Json.hpp"
#include "LumarcCore/Support/PathRemovalGuard.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

struct LibrarySkillRecord {
  SkillEntry entry;                     // entry.path is the package path "packages/<UUID>"
  std::optional<std::string> originID;  // where the skill came from; absent for a skill from scratch
  std::optional<SourceSkillOrigin> sourceOrigin;  // for skills taken from a source

  bool operator==(const LibrarySkillRecord&) const = default;
};

struct LibraryIndex {
  std::int64_t schemaVersion = 1;           // 1 is the only accepted value
  std::vector<LibrarySkillRecord> records;  // in the order written; a new or replaced record goes last
  std::vector<std::string> hiddenIDs;       // catalog entries removed from view, in the order added

  bool operator==(const LibraryIndex&) const = default;
};

// All keys required except originID and sourceOrigin, which are left out when absent.
void to_json(Json& json, const LibrarySkillRecord& record);
void from_json(const Json& json, LibrarySkillRecord& record);
void to_json(Json& json, const LibraryIndex& index);
void from_json(const Json& json, LibraryIndex& index);

// The state of the skill editor. `original` is the catalog entry the editor was opened on, absent for a new
// skill; it decides the kind of save (new skill, new version of a personal skill, personal copy).
struct SkillEditorDraft {
  Uuid id;
  std::string slug;
  std::string document;
  std::optional<SkillEntry> original;

  // Stores the three values unchanged and gives the draft a new random id; checks nothing.
  SkillEditorDraft(std::string slug, std::string document, std::optional<SkillEntry> original);
};

class SkillLibraryStore {
 public:
  // The sourceId of every skill the library writes itself.
  static constexpr std::string_view sourceID = "personal";
  // Largest attached file that previews as text (2 MiB).
  static constexpr std::uint64_t previewByteLimit = 2'097'152;

  // `rootURL` is standardised (links are not resolved); nothing is read or created. `makeID` names new
  // package folders (tests pass a fixed sequence).
  explicit SkillLibraryStore(const Path& rootURL, FileManager fileManager = FileManager(),
                             UuidGenerator makeID = Uuid::random);

  const Path& rootURL() const noexcept { return rootURL_; }
  const FileManager& fileManager() const noexcept { return fileManager_; }

  // ---- index ----
  // The index as stored; the empty index (schema 1) when index.json does not exist. Throws corrupt for an
  // unreadable, undecodable or invalid index, unsafePath for an unsafe location or package path.
  LibraryIndex load() const;
  // Replaces index.json atomically with `index`, unchanged and unchecked. Creates no folder.
  void write(const LibraryIndex& index) const;
  // Creates <root>/packages (and missing parents) after the containment check.
  void prepareRoot() const;

  // ---- catalog ----
  // The base entries and the library entries that are not hidden, stably sorted by id (base first on ties).
  CatalogDocument catalog(const CatalogDocument& merging) const;
  std::int64_t hiddenCount() const;
  std::map<std::string, SourceSkillOrigin> sourceOrigins() const;
  std::map<std::string, Path> sourceURLs() const;
  // Whether a source's address is one of the installed-skill scan's imports, a folder right inside
  // `localImportsRoot`: the user's own skills, copied from the hosts' skill folders.
  static bool isInstalledSkillImport(const std::string& url, const Path& localImportsRoot);
  // The library's skills taken from such an import.
  std::set<std::string> installedSkillIDs(const Path& localImportsRoot) const;

  // ---- locations ----
  // The folder of "packages/<UUID>" (UUID in either case); unsafePath for anything else.
  Path packageURL(std::string_view path) const;
  // A library entry's package folder, or a repository entry's folder under `repositoryRoot`.
  Path sourceURL(const SkillEntry& entry, const std::optional<Path>& repositoryRoot) const;
  // The entry's SKILL.md text; invalidDocument when it is over 2 MiB.
  std::string document(const SkillEntry& entry, const std::optional<Path>& repositoryRoot) const;
  // Succeeds when `url` lies strictly inside `root` and neither the root nor the way to `url` runs through a
  // symbolic link; throws SkillLibraryError::unsafePath otherwise.
  void checkPath(const Path& url, const Path& inside) const;

  // ---- removal and hiding ----
  // A personal entry loses its record (stale when the record or the package content changed); any other
  // entry is hidden.
  void remove(const SkillEntry& entry) const;
  void restoreHidden() const;

  // ---- personal skills (PersonalSkillEditor.cpp) ----
  SkillEntry save(const SkillEditorDraft& draft, const std::optional<Path>& repositoryRoot) const;
  // True when the slug matches ^[a-z0-9]+(?:-[a-z0-9]+)*$ and has at most 80 characters.
  static bool isValidSlug(std::string_view slug);

  // ---- source import (SkillLibraryImport.cpp) ----
  // `licenses` maps plain file names (no "/", no NUL, not "." or "..") to their bytes.
  SkillEntry importSource(const SourceSkillImportDraft& draft, const Path& source,
                          const std::map<std::string, std::string>& licenses) const;

  // ---- attached files (SkillPackageFile.cpp) ----
  std::vector<SkillPackageFile> attachedFiles(const SkillEntry& entry,
                                              const std::optional<Path>& repositoryRoot) const;
  Path attachedFileURL(std::string_view relativePath, const SkillEntry& entry,
                       const std::optional<Path>& repositoryRoot) const;
  SkillFilePreview previewAttachedFile(std::string_view relativePath, const SkillEntry& entry,
                                       const std::optional<Path>& repositoryRoot) const;

 private:
  static SkillDocumentHeader metadata(std::string_view document);
  bool isExcluded(std::string_view relativePath, const SkillEntry& entry) const;
  Path indexURL() const;
  // "packages/" followed by one UUID in the 8-4-4-4-12 form, either case.
  static bool isPackagePath(std::string_view path);
  // packageURL for many records at once: the same checks, with the root examined once and the package
  // folders found by one listing of packages/ instead of one lstat per path.
  class PackageLocator {
   public:
    explicit PackageLocator(const SkillLibraryStore& store);
    // The checks alone, for callers that need no location.
    void check(std::string_view path) const;
    Path operator()(std::string_view path) const;

   private:
    bool isLink(std::string_view packageName) const;

    const SkillLibraryStore& store_;
    FileType packagesType_;
    // The names in packages/ that are symbolic links; absent when packages/ is no folder or cannot be listed,
    // and then each package is examined on its own.
    std::optional<std::set<std::string, std::less<>>> linkNames_;
  };
  // A fresh "packages/<UUID>" path, upper-case.
  std::string newPackagePath() const;
  // The entry "personal/<slug>" for a package folder whose files are all written: the header's name,
  // description and version, and the content hash, file count and size of the folder as it now is (the
  // copier's errors pass through). Snapshotted, with no issues, exclusions or schema check yet.
  SkillEntry newPackageEntry(std::string_view slug, const SkillDocumentHeader& header,
                             const std::string& packagePath, const Path& package,
                             std::string licenseReview) const;
  // Reads a SKILL.md of at most 2 MiB as UTF-8 text (invalidDocument when larger; platform errors else).
  std::string readSkillDocument(const Path& file) const;
  // Refuses a package folder that already exists, else returns the guard that removes it on failure.
  PathRemovalGuard claimPackage(const Path& package) const;
  // Holds the data root's lock for one read-modify-write of index.json.
  DataRootLock lockIndex() const;

  Path rootURL_;
  FileManager fileManager_;
  UuidGenerator makeID_;
};

}  // namespace lumarc
