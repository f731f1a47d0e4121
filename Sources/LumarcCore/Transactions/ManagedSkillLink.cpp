#include "LumarcCore/Transactions/ManagedSkillLink.hpp"

#include <algorithm>
#include <memory>
#include <set>

#include "LumarcCore/Transactions/FileTransactionJournal.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Records/SourceSkillImportError.hpp"
#include "LumarcCore/Support/Concat.hpp"
#include "LumarcCore/Support/DataRootFolders.hpp"
#include "LumarcCore/Support/PathRemovalGuard.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {
namespace {

bool samePath(const Path& a, const Path& b) { return text::canonicallyEqual(a.string(), b.string()); }

// True when no symbolic link lies on the way to `standardized`.
bool reachedWithoutLinks(const Path& standardized) {
  return samePath(FileManager::resolve(standardized), standardized);
}

}  // namespace

std::string ManagedSkillLink::linkHash(const Path& target, const std::string& contentHash) {
  Sha256 hasher;
  hasher.update("symlink|");
  hasher.update(target.string());
  hasher.update("|");
  hasher.update(contentHash);
  return hasher.finishHex();
}

struct ManagedSkillLink::PendingVersions::Folder {
  std::unique_ptr<PathRemovalGuard> temporary;
  Path name;
};

ManagedSkillLink::PendingVersions::PendingVersions() = default;
ManagedSkillLink::PendingVersions::~PendingVersions() = default;

namespace {

// The versions root, ready, and the existing version folder of that content (re-hashed), if there is one.
std::optional<Path> existingVersion(const Path& versionsRoot, const Path& versionFolder, const std::string& contentHash,
                                    const FileManager& fileManager, bool knownIntact) {
  // A folder reached without links has a root reached without links: one walk checks both.
  if (fileManager.statInfo(versionFolder).type == FileType::missing || !reachedWithoutLinks(versionFolder)) {
    if (!reachedWithoutLinks(versionsRoot)) throw FileTransactionError::unsafeDestination(versionsRoot.string());
    // The versions folder lies in the data root, which may not exist yet.
    createFoldersInDataRoot(fileManager, versionsRoot.parent_path(), versionsRoot);
    if (fileManager.statInfo(versionFolder).type == FileType::missing) return std::nullopt;
    if (!reachedWithoutLinks(versionFolder)) throw FileTransactionError::staleFile(versionFolder.string());
  }
  if (!knownIntact && SkillAssetCopier::analyze(versionFolder, fileManager).contentHash != contentHash) {
    throw FileTransactionError::staleFile(versionFolder.string());
  }
  return versionFolder;
}

// A checked copy of `source` in a fresh temporary folder of the versions root, not flushed.
std::unique_ptr<PathRemovalGuard> checkedCopy(const Path& source, const std::string& contentHash,
                                              const Path& versionsRoot, const FileManager& fileManager,
                                              const UuidGenerator& newID) {
  auto guard = std::make_unique<PathRemovalGuard>(fileManager, versionsRoot / concat(".", newID().string()));
  if (SkillAssetCopier::copy(source, guard->path(), fileManager, {}, Durability::deferred).contentHash !=
      contentHash) {
    throw SourceSkillImportError::changed();
  }
  return guard;
}

}  // namespace

Path ManagedSkillLink::prepare(const Path& source, const std::string& contentHash, const Path& root,
                               const FileManager& fileManager, const UuidGenerator& newID) {
  PendingVersions pending;
  const Path versionFolder = prepare(source, contentHash, root, fileManager, pending, newID);
  publish(pending, fileManager);
  return versionFolder;
}

// The folder's future name, and whether a copy has still to be made: not when it exists (re-hashed unless the
// caller found it intact) or is pending already.
std::pair<Path, bool> ManagedSkillLink::PendingVersions::lookUp(const Path& root, const std::string& contentHash,
                                                                const FileManager& fileManager) const {
  const Path versionsRoot = FileManager::standardize(root);
  Path versionFolder = versionsRoot / contentHash;
  const bool knownIntact = intact_.contains(versionFolder.native());
  if (existingVersion(versionsRoot, versionFolder, contentHash, fileManager, knownIntact)) {
    return {std::move(versionFolder), false};
  }
  return {std::move(versionFolder), !pendingNames_.contains(versionFolder.native())};
}

Path ManagedSkillLink::prepare(const Path& source, const std::string& contentHash, const Path& root,
                               const FileManager& fileManager, PendingVersions& pending, const UuidGenerator& newID) {
  auto [versionFolder, toCopy] = pending.lookUp(root, contentHash, fileManager);
  if (toCopy) {
    pending.folders_.push_back(
        {checkedCopy(source, contentHash, versionFolder.parent_path(), fileManager, newID), versionFolder});
    pending.pendingNames_.insert(versionFolder.native());
  }
  return versionFolder;
}

ManagedSkillLink::PendingVersion ManagedSkillLink::prepare(const SkillAssetCollection& collection,
                                                           const std::string& contentHash, const Path& root,
                                                           const FileManager& fileManager, PendingVersions& pending,
                                                           const UuidGenerator& newID) {
  auto [versionFolder, toCopy] = pending.lookUp(root, contentHash, fileManager);
  if (!toCopy) return {std::move(versionFolder), {}};
  // Named now, so a batch dropped before or after the write removes whatever the write made.
  auto guard =
      std::make_unique<PathRemovalGuard>(fileManager, versionFolder.parent_path() / concat(".", newID().string()));
  std::function<void()> write = [&collection, &fileManager, temporary = guard->path(), contentHash] {
    if (SkillAssetCopier::write(collection, temporary, fileManager, Durability::deferred).contentHash != contentHash) {
      throw SourceSkillImportError::changed();
    }
  };
  pending.folders_.push_back({std::move(guard), versionFolder});
  pending.pendingNames_.insert(versionFolder.native());
  return {std::move(versionFolder), std::move(write)};
}

bool ManagedSkillLink::isIntactVersion(const Path& root, const std::string& contentHash,
                                       const FileManager& fileManager) {
  const Path versionsRoot = FileManager::standardize(root);
  const Path versionFolder = versionsRoot / contentHash;
  try {
    if (!reachedWithoutLinks(versionsRoot) || fileManager.lstatInfo(versionFolder).type != FileType::directory ||
        !reachedWithoutLinks(versionFolder)) {
      return false;
    }
    return SkillAssetCopier::analyze(versionFolder, fileManager, {}, nullptr, WorkerPool(1)).contentHash == contentHash;
  } catch (const std::exception&) {
    return false;  // prepare() meets the problem again and reports it
  }
}

// A version folder under its final name is always complete: its content reaches the disk before the name
// does. The names themselves are flushed with the plan that stages links to them, and again before a
// transaction records such a link.
void ManagedSkillLink::publish(PendingVersions& pending, const FileManager& fileManager) {
  std::set<dev_t> devices;
  for (const PendingVersions::Folder& folder : pending.folders_) {
    const Path& temporary = folder.temporary->path();
    if (devices.insert(fileManager.statInfo(temporary).device).second) fileManager.syncFileSystem(temporary);
  }
  for (PendingVersions::Folder& folder : pending.folders_) {
    // Never replaces: a folder published meanwhile by another preparation stays as it is.
    fileManager.moveNoReplace(folder.temporary->path(), folder.name, Durability::deferred);
    folder.temporary->dismiss();
  }
  pending.folders_.clear();
  pending.pendingNames_.clear();
}

std::optional<std::string> ManagedSkillLink::hash(const Path& entry, const std::optional<Path>& versionsRoot,
                                                  const FileManager& fileManager) {
  if (fileManager.lstatInfo(entry).type != FileType::symlink) return std::nullopt;
  std::string destination;
  try {
    destination = fileManager.readLink(entry);
  } catch (const PlatformError&) {
    return std::nullopt;
  }
  if (!versionsRoot) throw FileTransactionError::unsafeDestination(entry.string());

  const Path destinationPath(destination);
  const Path target = FileManager::standardize(
      destinationPath.is_absolute() ? destinationPath : FileManager::standardize(entry).parent_path() / destinationPath);
  const Path root = FileManager::standardize(*versionsRoot);
  const std::string name = target.filename().string();
  if (!samePath(target.parent_path(), root) || !reachedWithoutLinks(target) || !reachedWithoutLinks(root) ||
      !Sha256::isHexDigest(name)) {
    throw FileTransactionError::unsafeDestination(entry.string());
  }

  const std::string contentHash = SkillAssetCopier::analyze(target, fileManager).contentHash;
  if (contentHash != name) throw FileTransactionError::staleFile(entry.string());
  return linkHash(target, contentHash);
}

}  // namespace lumarc
