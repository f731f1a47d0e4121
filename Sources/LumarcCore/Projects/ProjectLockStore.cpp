/*
 * Decides which manifest and lock count for a project, then reads and judges them. Each loader
 * first asks legacyRecordURLs whether the project folder's own pair is in force, and otherwise
 * turns to the state folder. That question is settled by decoding both legacy files and finding a
 * journal whose receipt names the lock's hash. inspect runs manifest, lock and cross-check in that
 * order and turns the first failure into a status.
 */
#include "LumarcCore/Projects/ProjectLockStore.hpp"

#include "LumarcCore/Support/RegularFileRead.hpp"
#include "LumarcCore/Transactions/FileTransactionJournal.hpp"
#include "LumarcCore/Support/Sha256.hpp"

namespace lumarc {

namespace {

// A link whose target is gone counts as missing here, unlike in isSymlink, which looks at the link
// itself.
bool existsFollowingLinks(const FileManager& fileManager, const Path& path) {
  return fileManager.statInfo(path).type != FileType::missing;
}

bool isSymlink(const FileManager& fileManager, const Path& path) {
  return fileManager.lstatInfo(path).type == FileType::symlink;
}

// A regular file (not a link) no larger than the documents the system writes: checked before anything is
// read, so that a huge file in a project folder costs one lstat.
bool isDocumentSized(const FileManager& fileManager, const Path& path, std::uint64_t byteLimit) {
  const FileInfo info = fileManager.lstatInfo(path);
  // The limit is inclusive: with 1 << 20, a file of 1048576 bytes passes and one of 1048577 does
  // not.
  return info.type == FileType::regular && static_cast<std::uint64_t>(info.size) <= byteLimit;
}

}  // namespace

// Resolving matters beyond tidiness: projectRoot_ is compared as text with the path in each
// journal and also picks the state folder, so a project opened through a link must end up with the
// same text.
ProjectLockStore::ProjectLockStore(const Path& projectRoot, const Path& stateRoot, FileManager fileManager)
    : projectRoot_(FileManager::resolve(projectRoot)),
      stateRoot_(FileManager::resolve(stateRoot)),
      fileManager_(std::move(fileManager)) {}

Path ProjectLockStore::directoryURL() const { return ProjectStateLocation::folder(stateRoot_, projectRoot_); }

Path ProjectLockStore::manifestURL() const { return directoryURL() / manifestFileName; }

Path ProjectLockStore::lockURL() const { return directoryURL() / lockFileName; }

std::vector<Path> ProjectLockStore::legacyRecordURLs() const {
  try {
    // One file in the state folder is enough to rule out the legacy pair, so a manifest from one
    // place is not combined with a lock from the other.
    if (existsFollowingLinks(fileManager_, manifestURL()) || existsFollowingLinks(fileManager_, lockURL())) return {};
    const Path legacyManifest = projectRoot_ / manifestFileName;
    const Path legacyLock = projectRoot_ / lockFileName;
    if (!isDocumentSized(fileManager_, legacyManifest, manifestByteLimit) ||
        !isDocumentSized(fileManager_, legacyLock, lockByteLimit)) {
      return {};
    }
    const std::string manifestBytes = readRegularFile(fileManager_, legacyManifest, manifestByteLimit);
    const std::string lockBytes = readRegularFile(fileManager_, legacyLock, lockByteLimit);
    const ProjectManifest manifest = decodeProjectManifest(manifestBytes);
    const ProjectLockDocument lock = decodeProjectLock(lockBytes);
    lock.validate(manifest);
    // The hash is taken from the bytes just decoded and validated, not from a second read, so the
    // journal vouches for exactly that content.
    if (!appliedJournalProves(Sha256::hex(lockBytes))) return {};
    // Callers rely on this order: loadManifest takes the front, observedLockURL the back.
    return {legacyManifest, legacyLock};
  } catch (const std::exception&) {
    return {};  // unreadable, undecodable or invalid legacy records are simply not in force
  }
}

// One matching journal suffices. Its state, project path and receipt hash must all agree, and a
// bad journal is passed over so that a later one can still prove the lock.
bool ProjectLockStore::appliedJournalProves(const std::string& lockHash) const {
  const Path operations = stateRoot_ / "operations";
  std::vector<std::string> names;
  try {
    names = fileManager_.listNames(operations);
  } catch (const PlatformError&) {
    return false;
  }
  for (const auto& name : names) {
    const auto operationID = Uuid::parse(name);
    if (!operationID) continue;
    try {
      const Path journalPath = operations / operationID->string() / "journal.json";
      if (!existsFollowingLinks(fileManager_, journalPath)) continue;
      const auto journal = decodeFileTransactionJournal(fileManager_.readFile(journalPath));
      if (journal.state.provesWhatItWrote() && journal.projectPath == projectRoot_.string() &&
          journal.ownershipReceipt && journal.ownershipReceipt->lockHash == lockHash) {
        return true;
      }
    } catch (const std::exception&) {
      continue;  // a journal that cannot be read or decoded proves nothing
    }
  }
  return false;
}

Path ProjectLockStore::observedLockURL() const {
  const auto legacy = legacyRecordURLs();
  return legacy.empty() ? lockURL() : legacy.back();
}

std::optional<ProjectManifest> ProjectLockStore::loadManifest() const {
  const auto legacy = legacyRecordURLs();
  const Path file = legacy.empty() ? manifestURL() : legacy.front();
  // A missing file is an ordinary answer, not an error; inspect turns it into "absent", or
  // "unlocked" for the lock.
  if (!existsFollowingLinks(fileManager_, file)) return std::nullopt;
  if (isSymlink(fileManager_, file)) throw ProjectLockError::corruptManifest(file.string());
  ProjectManifest manifest;
  try {
    manifest = decodeProjectManifest(readRegularFile(fileManager_, file, manifestByteLimit));
  } catch (const std::exception&) {
    throw ProjectLockError::corruptManifest(file.string());
  }
  // Kept outside the try so that a manifest which decodes but breaks its own rules reports that
  // error instead of corruptManifest.
  manifest.validated();
  return manifest;
}

std::optional<ProjectLockDocument> ProjectLockStore::loadLock() const {
  const Path file = observedLockURL();
  if (!existsFollowingLinks(fileManager_, file)) return std::nullopt;
  if (isSymlink(fileManager_, file)) throw ProjectLockError::corruptLock(file.string());
  try {
    return decodeProjectLock(readRegularFile(fileManager_, file, lockByteLimit));
  } catch (const std::exception&) {
    throw ProjectLockError::corruptLock(file.string());
  }
}

// Whatever was read before the failure stays in the snapshot. For example, a good manifest beside
// a lock over the byte limit gives "corrupt" with the manifest set and no lock, while "stale"
// carries both.
ProjectStateSnapshot ProjectLockStore::inspect() const {
  std::optional<ProjectManifest> manifest;
  try {
    manifest = loadManifest();
  } catch (const std::exception& error) {
    return {std::nullopt, std::nullopt, "corrupt", {error.what()}};
  }
  if (!manifest) return {std::nullopt, std::nullopt, "absent", {"项目尚无本机安装记录。"}};

  std::optional<ProjectLockDocument> lock;
  try {
    lock = loadLock();
  } catch (const std::exception& error) {
    return {manifest, std::nullopt, "corrupt", {error.what()}};
  }
  if (!lock) return {manifest, std::nullopt, "unlocked", {"本机安装选择已存在，但缺少版本记录。"}};

  try {
    lock->validate(*manifest);
  } catch (const std::exception& error) {
    return {manifest, lock, "stale", {error.what()}};
  }
  return {manifest, lock, "valid", {}};
}

}  // namespace lumarc
