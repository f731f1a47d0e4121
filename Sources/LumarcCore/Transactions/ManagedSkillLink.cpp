#include "LumarcCore/Transactions/ManagedSkillLink.hpp"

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

Path ManagedSkillLink::prepare(const Path& source, const std::string& contentHash, const Path& root,
                               const FileManager& fileManager, const UuidGenerator& newID) {
  const Path versionsRoot = FileManager::standardize(root);
  if (!reachedWithoutLinks(versionsRoot)) throw FileTransactionError::unsafeDestination(versionsRoot.string());
  // The versions folder lies in the data root, which may not exist yet.
  createFoldersInDataRoot(fileManager, versionsRoot.parent_path(), versionsRoot);

  const Path versionFolder = versionsRoot / contentHash;
  if (fileManager.statInfo(versionFolder).type != FileType::missing) {
    if (!reachedWithoutLinks(FileManager::standardize(versionFolder))) {
      throw FileTransactionError::staleFile(versionFolder.string());
    }
    if (SkillAssetCopier::analyze(versionFolder, fileManager).contentHash != contentHash) {
      throw FileTransactionError::staleFile(versionFolder.string());
    }
    return versionFolder;
  }

  const Path temporary = versionsRoot / concat(".", newID().string());
  PathRemovalGuard guard(fileManager, temporary);
  if (SkillAssetCopier::copy(source, temporary, fileManager, {}, Durability::deferred).contentHash != contentHash) {
    throw SourceSkillImportError::changed();
  }
  // A version folder under its final name is always complete: its content reaches the disk before the name
  // does. The name itself is flushed with the plan that stages a link to it, and again before a transaction
  // records that link.
  fileManager.syncFileSystem(temporary);
  // Never replaces: a folder published meanwhile by another preparation stays as it is.
  fileManager.moveNoReplace(temporary, versionFolder, Durability::deferred);
  guard.dismiss();
  return versionFolder;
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
