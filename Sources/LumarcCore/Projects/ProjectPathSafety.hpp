#pragma once

// The three path checks every project plan goes through. All are read-only.
//
//   validatedProjectRoot  the project folder, canonical (symbolic links resolved, standardised); it must be an
//                         existing folder, else DeploymentError::projectNotFound(<canonical path>).
//   ensureSafeTarget      a target (root + relative path) the plan will write or remove must stay inside its
//                         root and must not be reached through a symbolic link, except a managed link (a link
//                         ManagedSkillLink::hash recognises) where the caller allows one:
//                           - pathOutsideRoot(target) when the target's path, with every occurrence of the
//                             root's path text (and then one leading "/") taken out, is not a relative path
//                             of plain components (empty, or with an empty, "." or ".." component; a name
//                             such as "notes..v2" is plain); the test is textual, so a state root spelled
//                             through a linked data root passes on the remainder;
//                           - symlinkDetected(target) for a link at the target that is not an allowed managed
//                             link (the link test's own errors end the check when links are allowed);
//                           - symlinkDetected(folder) for the first folder between the target and its root,
//                             walking upwards, that is a symbolic link; missing folders are passed over.
//   directoryDigest       one digest for what lies at a skill folder path: nothing when nothing is there, the
//                         link hash for a managed link, else the folder's content hash
//                         ("sha256:path-content-executable:v1", SkillAssetCopier::hashManifest of every
//                         regular file with its permission bits and SHA-256). Refuses with symlinkDetected
//                         (a link inside the folder, named by its path), invalidPlan (a plain file where the
//                         folder belongs, or an entry that is neither folder nor regular file, such as a
//                         named pipe, or whose name is not UTF-8 and so cannot be recorded). Never opens
//                         anything but regular files.
//
// Errors besides DeploymentError: FileTransactionError of the managed-link test (a link that is not a proper
// managed link, or a pinned folder whose content changed), PlatformError of the file system.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

struct ProjectPathSafety {
  FileManager fileManager;
  std::optional<Path> versionsRoot;  // where managed links point; without it no link is accepted
  // Pinned version folders that ManagedSkillLink::prepare has just verified during this planning run (folder
  // path -> content hash). A link whose text is exactly such a folder is recognised without hashing the folder
  // yet again; any other link goes through ManagedSkillLink::hash. Shared by the copies of one run, and by the
  // threads that read ahead while the run places skills.
  class VerifiedPins {
   public:
    void remember(std::string pinned, std::string contentHash);
    bool empty() const;
    std::optional<std::string> contentHash(const std::string& pinned) const;

   private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> pins_;
  };
  std::shared_ptr<VerifiedPins> verifiedPins = std::make_shared<VerifiedPins>();

  void rememberVerifiedPin(const Path& pinned, const std::string& contentHash) const;
  // ManagedSkillLink::hash with the memo above: nothing for a non-link, the link hash for a managed link,
  // the link test's error otherwise.
  std::optional<std::string> managedLinkHash(const Path& entry) const;

  Path validatedProjectRoot(const Path& projectURL) const;
  void ensureSafeTarget(const Path& target, const Path& root, bool allowManagedLink) const;
  std::optional<std::string> directoryDigest(const Path& url) const;
};

// The folder a skill recorded in a project lock occupies under a host's skills root: the last non-empty
// "/"-separated component of its identifier ("" when there is none). Inspection and the removal of deselected
// skills both find a locked skill's folder this way.
std::string lockedSkillFolderName(std::string_view skillID);

}  // namespace lumarc
