#pragma once

// Pinned version folders and managed skill links.
//
// A skill installed "by link" is a symbolic link in a host's skill folder whose target is a pinned version
// folder <versions root>/<content hash>: a content-addressed copy of one skill revision, written once and never
// changed. prepare() makes (or reuses) such a folder; hash() recognises managed links wherever the system meets
// a symbolic link among the targets of a plan or a transaction.
//
// Version folder states: a hidden temporary folder <root>/.<UUID> private to one preparation, then the
// published folder, reached by one no-replace move. Published folders are never changed or deleted here. A
// folder is published only under the name its own copy hashed to, and an existing one is reused only after
// its content was hashed again, so every folder prepare() returns holds exactly the content its name states.
//
// The link hash, which stands for a managed link's state in plans and journals, is the SHA-256 of
// "symlink|" + <standardised absolute target path> + "|" + <content hash>. It changes when the link points
// elsewhere; a folder whose content no longer matches its name never yields one.
//
// Errors:
//   FileTransactionError::unsafeDestination ("PATH_OUTSIDE_ROOT")  versions root reached through a symbolic
//       link (prepare, root path); a link checked without a versions root, or not pointing straight at a
//       64-digit folder directly inside an unlinked versions root (hash, entry path)
//   FileTransactionError::staleFile ("PLAN_STALE")  an existing version folder that is a link or whose content
//       does not match its name (prepare, folder path); a managed link whose folder was altered (hash, entry)
//   SourceSkillImportError::changed  the fresh copy hashes to something else than expected (prepare)
//   DeploymentError::skillSourceMissing, SkillAssetCopyError  from the copier's analysis or copy
//   PlatformError  creating the root, listing, reading, writing, moving (a second preparation of the same
//       content racing this one fails its move with EEXIST; the published folder is intact either way)
// On every failure of prepare() the temporary folder is removed; the root and published folders stay as
// they were.

#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>
#include <string>

#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

struct SkillAssetCollection;

struct ManagedSkillLink {
  // Returns <root>/<contentHash> (root standardised) holding a copy of `source` whose content hash is
  // `contentHash`; reuses an existing folder of that name after re-hashing it. `newID` names the temporary
  // folder.
  static Path prepare(const Path& source, const std::string& contentHash, const Path& root,
                      const FileManager& fileManager = FileManager(), const UuidGenerator& newID = Uuid::random);

  // Version folders prepared together: each is copied and checked under its temporary name as prepare() does,
  // and publish() syncs their file system once and only then gives them their names (never replacing one
  // that appeared meanwhile: EEXIST, as prepare()). Until then a folder's name is known but not there; a
  // batch dropped unpublished removes its temporary folders. The file manager must outlive the batch.
  class PendingVersions {
   public:
    PendingVersions();
    ~PendingVersions();
    PendingVersions(const PendingVersions&) = delete;
    PendingVersions& operator=(const PendingVersions&) = delete;

    // A version folder the caller found intact just before (isIntactVersion): prepare() checks again that it is
    // reached without links, but does not hash it again.
    void rememberIntact(const Path& versionFolder) { intact_.insert(FileManager::standardize(versionFolder).native()); }

   private:
    friend struct ManagedSkillLink;
    struct Folder;
    std::pair<Path, bool> lookUp(const Path& root, const std::string& contentHash,
                                 const FileManager& fileManager) const;
    std::vector<Folder> folders_;
    std::set<std::string> pendingNames_;  // of folders_
    std::set<std::string> intact_;
  };
  // Whether <root>/<contentHash> is a version folder reached without links whose content hash is its name.
  // Reads only (nothing is created); may run on several threads at once.
  static bool isIntactVersion(const Path& root, const std::string& contentHash, const FileManager& fileManager);
  // prepare() into `pending`: returns the name the folder will have once published (an existing folder is
  // re-hashed and returned as it is; one already pending is returned again).
  static Path prepare(const Path& source, const std::string& contentHash, const Path& root,
                      const FileManager& fileManager, PendingVersions& pending,
                      const UuidGenerator& newID = Uuid::random);
  // prepare() into `pending` from a folder already read: the copy is made from `collection`'s bytes by
  // `write`, which may run on any thread but must have run before publish(); it throws as the copy in
  // prepare() does. `write` is empty when the folder exists (re-hashed here) or is already pending. The
  // collection must outlive `write`.
  struct PendingVersion {
    Path name;
    std::function<void()> write;
  };
  static PendingVersion prepare(const SkillAssetCollection& collection, const std::string& contentHash,
                                const Path& root, const FileManager& fileManager, PendingVersions& pending,
                                const UuidGenerator& newID = Uuid::random);
  static void publish(PendingVersions& pending, const FileManager& fileManager);

  // The link hash when `entry` is a managed link; nothing when `entry` is not a symbolic link (or nothing is
  // there); throws for every other symbolic link. Without a versions root no symbolic link is accepted.
  static std::optional<std::string> hash(const Path& entry, const std::optional<Path>& versionsRoot,
                                         const FileManager& fileManager = FileManager());

  // SHA-256 of "symlink|<target>|<contentHash>", 64 lower-case hexadecimal digits.
  static std::string linkHash(const Path& target, const std::string& contentHash);
};

}  // namespace lumarc
