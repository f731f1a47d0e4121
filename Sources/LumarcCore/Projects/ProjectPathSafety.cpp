/*
 * Checks paths in a project before they are used and fingerprints skill folders. ensureSafeTarget
 * looks at the target's name, the target itself and the folders between it and the root;
 * directoryDigest reduces a folder to one hash. Both ask managedLinkHash whether a link is a
 * managed one, and that answer may come from pins remembered earlier, which are kept behind a
 * mutex.
 */
#include "LumarcCore/Projects/ProjectPathSafety.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "LumarcCore/Records/DeploymentError.hpp"
#include "LumarcCore/Records/TargetPathError.hpp"
#include "LumarcCore/Transactions/ManagedSkillLink.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Support/PathComponent.hpp"
#include "LumarcCore/Support/Text.hpp"
#include "LumarcCore/Support/TextSplitting.hpp"

namespace lumarc {

namespace {

std::string removingEvery(std::string text, const std::string& piece) {
  // An empty piece is found at every position and erasing it removes nothing, so the loop would
  // never end.
  if (piece.empty()) return text;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) {
    text.erase(at, piece.size());
  }
  return text;
}

}  // namespace

// Empty parts are dropped, so "owner/repo/pdf/" gives "pdf", while "" and "/" give an empty name.
std::string lockedSkillFolderName(std::string_view skillID) {
  std::vector<std::string> components = text::splitDroppingEmpty(skillID, '/');
  return components.empty() ? std::string() : std::move(components.back());
}

// Remembering the same pinned path again replaces its earlier hash.
void ProjectPathSafety::VerifiedPins::remember(std::string pinned, std::string contentHash) {
  const std::lock_guard lock(mutex_);
  pins_.insert_or_assign(std::move(pinned), std::move(contentHash));
}

bool ProjectPathSafety::VerifiedPins::empty() const {
  const std::lock_guard lock(mutex_);
  return pins_.empty();
}

// Returns a copy, so the caller's value stays good after the lock is released.
std::optional<std::string> ProjectPathSafety::VerifiedPins::contentHash(const std::string& pinned) const {
  const std::lock_guard lock(mutex_);
  const auto pin = pins_.find(pinned);
  if (pin == pins_.end()) return std::nullopt;
  return pin->second;
}

void ProjectPathSafety::rememberVerifiedPin(const Path& pinned, const std::string& contentHash) const {
  verifiedPins->remember(pinned.string(), contentHash);
}

// A link whose text equals a remembered pin gets its hash from the stored content hash; any other
// entry goes through the full check. The match is on the link's exact text, so another spelling of
// the same folder takes the slower way.
std::optional<std::string> ProjectPathSafety::managedLinkHash(const Path& entry) const {
  if (!verifiedPins->empty() && fileManager.typeOf(entry) == FileType::symlink) {
    const std::string pinned = fileManager.readLink(entry);
    if (const std::optional<std::string> contentHash = verifiedPins->contentHash(pinned)) {
      return ManagedSkillLink::linkHash(Path(pinned), *contentHash);
    }
  }
  return ManagedSkillLink::hash(entry, versionsRoot, fileManager);
}

Path ProjectPathSafety::validatedProjectRoot(const Path& projectURL) const {
  const Path canonical = FileManager::resolve(projectURL);
  if (fileManager.statInfo(canonical).type != FileType::directory) {
    throw DeploymentError::projectNotFound(canonical.string());
  }
  return canonical;
}

void ProjectPathSafety::ensureSafeTarget(const Path& target, const Path& root, bool allowManagedLink) const {
  const std::string targetText = target.string();
  const std::string rootText = root.string();
  // What lies below the root must be named by plain components: a ".." (or "." or empty) component could
  // lead out of it, while a name that merely contains two dots ("notes..v2") cannot.
  const std::string outsideRoot = removingEvery(targetText, rootText);
  std::string_view remainder = outsideRoot;
  if (remainder.starts_with('/')) remainder.remove_prefix(1);
  if (!hasOnlyPlainComponents(remainder)) throw DeploymentError::pathOutsideRoot(targetText);

  if (fileManager.typeOf(target) == FileType::symlink) {
    // A link at the target passes only when the caller allows it and managedLinkHash recognises
    // it; links in the folders above get no such exception.
    if (!allowManagedLink || !managedLinkHash(target)) {
      throw DeploymentError::symlinkDetected(targetText);
    }
  }

  // The closing slash keeps "/work/app2" from counting as below "/work/app"; a root of "/" already
  // ends in one and must not become "//".
  const std::string rootPrefix = rootText.ends_with('/') ? rootText : rootText + "/";
  // Walks upwards and stops at the root, which is not itself checked. Folders that do not exist
  // yet are accepted.
  for (Path folder = target.parent_path();; folder = folder.parent_path()) {
    const std::string folderText = folder.string();
    if (folderText == rootText || !folderText.starts_with(rootPrefix)) break;
    const FileType type = fileManager.typeOf(folder);
    if (type == FileType::symlink) throw DeploymentError::symlinkDetected(folderText);
    // A file of the user's where a folder above the target belongs: named, never written through or around.
    if (type == FileType::regular || type == FileType::other) {
      throw TargetPathError::fileInsteadOfFolderAbove(folderText, targetText);
    }
    // The top of the file system is its own parent, so without this the walk could repeat forever.
    if (folder == folder.parent_path()) break;
  }
}

// Gives nothing when there is no entry, and throws when there is one that cannot be fingerprinted.
// Managed links must be asked about first, since the code below refuses every link that leads
// somewhere.
std::optional<std::string> ProjectPathSafety::directoryDigest(const Path& url) const {
  if (std::optional<std::string> linkHash = managedLinkHash(url)) {
    return linkHash;
  }
  const FileInfo top = fileManager.lstatInfo(url);
  if (top.type == FileType::missing) return std::nullopt;
  if (top.type == FileType::symlink) {
    if (fileManager.statInfo(url).type == FileType::missing) return std::nullopt;
    throw DeploymentError::symlinkDetected(url.string());
  }
  if (top.type != FileType::directory) throw TargetPathError::fileInsteadOfFolder(url.string());

  // Every path below the folder is listed first and then judged in ascending order, so the first refusal
  // does not depend on the order in which the file system lists entries. Links are never followed.
  std::vector<std::pair<std::string, FileInfo>> found;
  // Folders still to list, relative to url; the empty string stands for url itself.
  std::vector<std::string> pending = {""};
  while (!pending.empty()) {
    const std::string relativeFolder = std::move(pending.back());
    pending.pop_back();
    for (const std::string& name : fileManager.listNames(relativeFolder.empty() ? url : url / relativeFolder)) {
      if (!text::isValidUtf8(name)) throw DeploymentError::invalidPlan();
      const std::string relative = relativeFolder.empty() ? name : relativeFolder + "/" + name;
      const FileInfo info = fileManager.lstatInfo(url / relative);
      if (info.type == FileType::directory) pending.push_back(relative);
      found.emplace_back(relative, info);
    }
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return text::less(a.first, b.first); });

  std::vector<SkillAssetHashEntry> entries;
  entries.reserve(found.size());
  for (const auto& [relative, info] : found) {
    const Path entry = url / relative;
    switch (info.type) {
      case FileType::symlink: throw DeploymentError::symlinkDetected(entry.string());
      case FileType::missing:  // vanished while listing
      // Folders add no entry of their own, so adding an empty one leaves the digest unchanged.
      case FileType::directory: break;
      case FileType::regular:
        // Only the nine read, write and execute bits are kept: 04755 is recorded as 0755.
        entries.push_back({relative, static_cast<std::uint16_t>(info.permissions & 0777),
                           fileManager.sha256OfFile(entry)});
        break;
      case FileType::other: throw DeploymentError::invalidPlan();
    }
  }
  return SkillAssetCopier::hashManifest(std::move(entries));
}

}  // namespace lumarc
