#include "LumarcCore/Transactions/FileTransaction.hpp"

#include <algorithm>
#include <cerrno>
#include <set>

#include "LumarcCore/Transactions/ManagedSkillLink.hpp"
#include "LumarcCore/Transactions/ProjectStateLocation.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Records/TargetPathError.hpp"
#include "LumarcCore/Support/FsExchange.hpp"
#include "LumarcCore/Support/OrdinaryErrors.hpp"
#include "LumarcCore/Support/PathComponent.hpp"
#include "LumarcCore/Support/Text.hpp"

// What the executor's parts share: roots and targets, the path checks, the hash of a target, temporary siblings
// and the journal's reading and writing.

namespace lumarc {

namespace {

constexpr std::string_view kSiblingPrefix = ".lumarc-";
constexpr std::string_view kScratchPrefix = ".lumarc-scratch-";
// The hidden folder inside a skills folder that holds the copies of its skill folders.
constexpr std::string_view kHoldingFolderName = ".lumarc";
// What marks a holding folder as the program's, and keeps a kept copy in it out of the project's commits: a
// `.gitignore` that ignores everything beside it, as tool caches carry. A folder of that name without it is
// someone's own, used but never removed.
constexpr std::string_view kHoldingMarkerName = ".gitignore";
constexpr std::string_view kHoldingMarker = "*\n";
// Where an earlier version put a skill folder's siblings: beside the folder of this name.
constexpr std::string_view kEarlierSkillsFolderName = "skills";

std::string withTrailingSlash(std::string text) {
  if (text.empty() || text.back() != '/') text.push_back('/');
  return text;
}

// A relative path appended as text, so that nothing in it can replace the root.
Path appendRelative(const Path& root, const std::string& relativePath) { return Path(root.string() + "/" + relativePath); }

}  // namespace

FileTransactionExecutor::FileTransactionExecutor(Path operationsRoot, std::optional<Path> versionsRoot,
                                                 FileManager fileManager, Clock clock, UuidGenerator idGenerator,
                                                 WorkerPool workerPool)
    : operationsRoot_(FileManager::standardize(operationsRoot)),
      versionsRoot_(versionsRoot ? std::optional<Path>(FileManager::standardize(*versionsRoot)) : std::nullopt),
      fileManager_(std::move(fileManager)),
      clock_(clock ? std::move(clock) : Clock(systemNow)),
      idGenerator_(idGenerator ? std::move(idGenerator) : UuidGenerator(Uuid::random)),
      workerPool_(workerPool) {}

Path FileTransactionExecutor::dataRoot() const { return operationsRoot_.parent_path(); }

Path FileTransactionExecutor::operationFolder(const Uuid& operationID) const {
  return operationsRoot_ / operationID.string();
}

Path FileTransactionExecutor::journalURL(const Uuid& operationID) const {
  return operationFolder(operationID) / "journal.json";
}

Path FileTransactionExecutor::backupURL(const Uuid& operationID, const std::string& relativePath) const {
  return appendRelative(operationFolder(operationID) / "backup", relativePath);
}

// ---- roots and path checks ----

Path FileTransactionExecutor::transactionRoot(const std::string& path) const {
  const Path standardized = FileManager::standardize(path);
  if (FileManager::resolve(standardized) != standardized) throw FileTransactionError::unsafeDestination(path);
  return standardized;
}

FileTransactionExecutor::Location FileTransactionExecutor::locate(const std::optional<std::string>& scope,
                                                                  const std::string& relativePath,
                                                                  const Path& projectFolder) const {
  if (!scope) {
    Path target = appendRelative(projectFolder, relativePath);
    if (!hasOnlyPlainComponents(relativePath)) throw FileTransactionError::unsafeDestination(target.string());
    return {projectFolder, std::move(target)};
  }
  if (*scope == kProjectStateScope) {
    if (relativePath != ProjectStateLocation::manifestFileName &&
        relativePath != ProjectStateLocation::lockFileName) {
      throw FileTransactionError::unsafeDestination(relativePath);
    }
    const Path stateRoot = FileManager::resolve(dataRoot());
    const Path root = ProjectStateLocation::folder(stateRoot, FileManager::resolve(projectFolder));
    const Path target = appendRelative(root, relativePath);
    ensureNoSymlinkInParents(target, stateRoot);
    return {root, target};
  }
  throw FileTransactionError::unsafeDestination(relativePath);
}

FileTransactionExecutor::Location FileTransactionExecutor::locateChecked(const std::optional<std::string>& scope,
                                                                         const std::string& relativePath,
                                                                         const Path& projectFolder) const {
  Location location = locate(scope, relativePath, projectFolder);
  // Checked again before every step: the root may have been swapped for a link since the last one.
  transactionRoot(projectFolder.string());
  ensureInsideProject(location.target, location.root);
  ensureNoSymlinkInParents(location.target, location.root);
  ensureTargetIsNotSymlink(location.target);
  return location;
}

void FileTransactionExecutor::ensureInsideProject(const Path& target, const Path& root) const {
  const std::string prefix = withTrailingSlash(root.string());
  if (!FileManager::standardize(target).string().starts_with(prefix)) {
    throw FileTransactionError::unsafeDestination(target.string());
  }
}

void FileTransactionExecutor::ensureNoSymlinkInParents(const Path& target, const Path& root) const {
  const std::string rootText = FileManager::standardize(root).string();
  const std::string prefix = withTrailingSlash(rootText);
  Path current = FileManager::standardize(target).parent_path();
  while (current.string() != rootText && current.string().starts_with(prefix)) {
    if (fileManager_.lstatInfo(current).type == FileType::symlink) {
      throw FileTransactionError::unsafeDestination(current.string());
    }
    const Path parent = current.parent_path();
    if (parent == current) break;
    current = parent;
  }
}

void FileTransactionExecutor::ensureTargetIsNotSymlink(const Path& target) const {
  if (fileManager_.lstatInfo(target).type != FileType::symlink) return;
  if (!ManagedSkillLink::hash(target, versionsRoot_, fileManager_)) {
    throw FileTransactionError::unsafeDestination(target.string());
  }
}

namespace {

// Missing (ENOENT, ENOTDIR on the way) or something else than a folder and a link in its place.
bool noLongerAFolder(FileType type) { return type == FileType::missing || type == FileType::regular || type == FileType::other; }

}  // namespace

bool FileTransactionExecutor::rootGone(const FileTransactionJournal& journal) const {
  // A journal none of whose steps in the root got under way (killed before its first) is undone as ever.
  const bool begunInRoot = std::any_of(journal.steps.begin(), journal.steps.end(), [](const FileTransactionStep& step) {
    return !step.scope && step.state != FileTransactionStepState::pending;
  });
  return begunInRoot && noLongerAFolder(fileManager_.lstatInfo(FileManager::standardize(journal.projectPath)).type);
}

bool FileTransactionExecutor::folderGone(const Path& target) const {
  return noLongerAFolder(fileManager_.lstatInfo(FileManager::standardize(target).parent_path()).type);
}

void FileTransactionExecutor::ensureSiblingPlace(const Path& sibling, const Path& target) const {
  const Path folder = FileManager::standardize(sibling).parent_path();
  const Path parent = FileManager::standardize(target).parent_path();
  // Beside the target (a file's, and where journals of earlier versions put every sibling), in the holding
  // folder, or beside a `skills/` folder, where an earlier version put a skill folder's.
  if (folder == parent || folder == parent / kHoldingFolderName) return;
  if (parent.filename() == kEarlierSkillsFolderName && parent.parent_path() != parent && folder == parent.parent_path()) {
    return;
  }
  throw FileTransactionError::unsafeDestination(sibling.string());
}

// ---- the hash of a target ----

namespace {

std::string folderContentHash(const FileManager& fileManager, const Path& folder,
                              std::optional<RemovalRefusal>* removal) {
  std::vector<SkillAssetHashEntry> entries;
  fileManager.digestTree(
      folder,
      [&](const TreeEntryDigest& entry) {
        // Every folder above the entry was met, and checked, before it: its own name is what is new here.
        if (!text::isValidUtf8(entry.path.filename().native())) {
          throw FileTransactionError::unsafeDestination(entry.path.string());
        }
        switch (entry.type) {
          case FileType::missing:
          case FileType::directory: break;
          case FileType::regular:
            entries.push_back({entry.relativePath,
                               static_cast<std::uint16_t>(entry.permissions == 0 ? 0644 : entry.permissions & 0777),
                               entry.sha256});
            break;
          case FileType::symlink:
          case FileType::other: throw FileTransactionError::unsafeDestination(entry.path.string());
        }
      },
      removal);
  return SkillAssetCopier::hashManifest(std::move(entries));
}

}  // namespace

std::optional<std::string> FileTransactionExecutor::currentContentHash(const Path& path) const {
  return currentContentHash(path, nullptr);
}

std::optional<std::string> FileTransactionExecutor::currentContentHash(const Path& path,
                                                                       std::optional<RemovalRefusal>* removal) const {
  if (auto linkHash = ManagedSkillLink::hash(path, versionsRoot_, fileManager_)) return linkHash;
  switch (fileManager_.lstatInfo(path).type) {
    case FileType::missing: return std::nullopt;
    case FileType::directory: return folderContentHash(fileManager_, path, removal);
    case FileType::regular: return fileManager_.sha256OfFile(path);
    case FileType::symlink:  // hash() above refuses every link it does not recognise; never reached
    case FileType::other: break;
  }
  // A pipe, socket or device is never read (a pipe would block) and never replaced.
  throw FileTransactionError::unsafeDestination(path.string());
}

// ---- temporary siblings ----

Path FileTransactionExecutor::holdingFolderOf(const Path& target) {
  return FileManager::standardize(target).parent_path() / kHoldingFolderName;
}

std::optional<Path> FileTransactionExecutor::targetOfCopy(const Path& path) {
  // ".lumarc-[scratch-]<36 characters of a UUID>-<suffix>-<name>" in a holding folder.
  constexpr std::string_view suffixes[] = {"staged", "previous", "removed", "restore", "discarded"};
  for (Path current = FileManager::standardize(path); current.has_parent_path() && current.parent_path() != current;
       current = current.parent_path()) {
    if (current.parent_path().filename() != kHoldingFolderName) continue;
    std::string name = current.filename().string();
    if (name.starts_with(kScratchPrefix)) {
      name.erase(0, kScratchPrefix.size());
    } else if (name.starts_with(kSiblingPrefix)) {
      name.erase(0, kSiblingPrefix.size());
    } else {
      continue;
    }
    if (name.size() < 38 || !Uuid::parse(name.substr(0, 36)) || name[36] != '-') continue;
    name.erase(0, 37);
    for (const std::string_view suffix : suffixes) {
      const std::string mark = std::string(suffix) + "-";
      if (name.starts_with(mark) && name.size() > mark.size()) {
        return current.parent_path().parent_path() / name.substr(mark.size());
      }
    }
  }
  return std::nullopt;
}

Path FileTransactionExecutor::siblingTemporaryURL(const Path& target, std::string_view suffix) const {
  // A file's copies too: a repository's pattern for `.mcp.json` does not match a name beside it, and the copy
  // holds the same tokens; the holding folder's `.gitignore` keeps every copy out of the project's commits.
  const Path standardized = FileManager::standardize(target);
  return holdingFolderOf(standardized) /
         (std::string(kSiblingPrefix) + Uuid::random().lowercaseString() + "-" + std::string(suffix) + "-" +
          standardized.filename().string());
}

void FileTransactionExecutor::prepareSiblingFolder(const Path& sibling) const {
  const Path holding = FileManager::standardize(sibling).parent_path();
  if (holding.filename() != kHoldingFolderName) return;
  const Path skills = holding.parent_path();
  switch (fileManager_.lstatInfo(holding).type) {
    case FileType::missing:
      // Made with its mark; another writer that removes it at once, while it holds nothing else, has it made
      // again.
      for (int attempt = 1;; ++attempt) {
        try {
          fileManager_.createDirectory(holding, 0700);
          markHoldingFolder(holding);
          break;
        } catch (const PlatformError& error) {
          if (attempt == 3) throw;
          // Made by another writer meanwhile: its mark is that writer's to write.
          if (error.errorNumber() == EEXIST && fileManager_.lstatInfo(holding).type == FileType::directory)
            break;
          if (error.errorNumber() != ENOENT) throw;
        }
      }
      break;
    case FileType::directory: repairHoldingMark(holding); break;
    default: throw FileTransactionError::unsafeDestination(holding.string());  // a link or file of someone's
  }
  // A mount of its own (a bind mount shares the device): no rename reaches the target from there.
  const auto holdingMount = fileManager_.mountOf(holding);
  const auto skillsMount = fileManager_.mountOf(skills);
  if (holdingMount && skillsMount && holdingMount != skillsMount) {
    throw FileTransactionError::unsafeDestination(holding.string());
  }
}

void FileTransactionExecutor::markHoldingFolder(const Path& holding) const {
  // Whole or not at all: an empty `.gitignore` would make the folder look like someone's own and leave every
  // copy in it to the project's commits.
  try {
    fileManager_.publishNewFile(holding / kHoldingMarkerName, kHoldingMarker, 0600);
  } catch (const PlatformError& error) {
    // Another writer marked it meanwhile (two data roots writing into one folder): the mark is there, whole.
    if (error.errorNumber() != EEXIST || !hasWholeMark(holding)) throw;
  }
}

void FileTransactionExecutor::repairHoldingMark(const Path& holding) const {
  // An earlier version wrote the mark in place: a kill in the middle left it empty. A folder holding nothing
  // but the program's copies beside an empty mark is the program's, and gets its mark whole.
  const Path marker = holding / kHoldingMarkerName;
  const FileInfo info = fileManager_.lstatInfo(marker);
  if (info.type != FileType::regular || info.size != 0) return;
  for (const std::string& name : fileManager_.listNames(holding)) {
    if (name != kHoldingMarkerName && !name.starts_with(kSiblingPrefix)) return;
  }
  fileManager_.removeFile(marker);
  markHoldingFolder(holding);
}

bool FileTransactionExecutor::hasWholeMark(const Path& folder) const {
  const Path marker = folder / kHoldingMarkerName;
  const FileInfo info = fileManager_.lstatInfo(marker);
  return info.type == FileType::regular && info.size == static_cast<std::int64_t>(kHoldingMarker.size()) &&
         fileManager_.readFile(marker) == kHoldingMarker;
}

bool FileTransactionExecutor::isOwnEmptyHoldingFolder(const Path& folder) const {
  const std::vector<std::string> names = fileManager_.listNames(folder);
  return names.size() == 1 && names.front() == kHoldingMarkerName && hasWholeMark(folder);
}

void FileTransactionExecutor::removeEmptyHoldingFolders(const FileTransactionJournal& journal,
                                                        HoldingFolderFailures failures) const {
  std::set<Path> holding;
  for (const FileTransactionStep& step : journal.steps) {
    for (const auto* path : {&step.temporaryPath, &step.displacedPath, &step.restorePath, &step.discardedPath}) {
      if (!*path) continue;
      const Path folder = FileManager::standardize(Path(**path)).parent_path();
      if (folder.filename() == kHoldingFolderName) holding.insert(folder);
    }
  }
  for (const Path& folder : holding) {
    // Only a real folder the program made (a link put in its place is not followed), once nothing but its
    // mark is left. Another writer may have put a copy in since the look: the folder then stays, marked
    // again.
    const Path marker = folder / kHoldingMarkerName;
    // The folder stays (another writer's copy came in, or the folder above refuses the removal): it stays the
    // program's, marked, so that it is neither taken for the user's nor leaves what comes into it to the
    // project's commits.
    const auto markWhatStays = [&] {
      if (fileManager_.lstatInfo(folder).type == FileType::directory &&
          fileManager_.lstatInfo(marker).type == FileType::missing) {
        markHoldingFolder(folder);
      }
    };
    const auto remove = [&] {
      if (fileManager_.lstatInfo(folder).type != FileType::directory) return;
      // After a rollback, a recovery or a choice, a folder left with nothing at all is one an apply cut short
      // made before it could mark it, or whose mark it removed just before it was cut.
      const bool bare = failures == HoldingFolderFailures::ignored && fileManager_.listNames(folder).empty();
      if (!bare && !isOwnEmptyHoldingFolder(folder)) return;
      try {
        if (!bare) fileManager_.removeFile(marker);
        fileManager_.removeEmptyDirectory(folder);
      } catch (const PlatformError& error) {
        if (error.errorNumber() == ENOENT) return;  // another writer removed it first
        markWhatStays();
        if (error.errorNumber() != ENOTEMPTY && error.errorNumber() != EEXIST) throw;
      }
    };
    if (failures == HoldingFolderFailures::ignored) {
      ignoringOrdinaryErrors(remove);
    } else {
      remove();
    }
  }
}

// Where a recorded sibling's content goes while it is deleted, and where a copy is built before it becomes a
// recorded sibling. Whatever lies there was already judged disposable, so a crash in the middle of a long
// delete or copy never leaves half a tree under a name that the journal vouches for.
Path FileTransactionExecutor::scratchOf(const Path& sibling) {
  std::string name = sibling.filename().string();
  name = name.starts_with(kSiblingPrefix) ? std::string(kScratchPrefix) + name.substr(kSiblingPrefix.size())
                                          : std::string(kScratchPrefix) + name;
  return sibling.parent_path() / name;
}

void FileTransactionExecutor::removeSibling(const Path& sibling) const {
  const Path scratch = scratchOf(sibling);
  if (fileManager_.lstatInfo(scratch).type != FileType::missing) fileManager_.removeItem(scratch);
  switch (fileManager_.lstatInfo(sibling).type) {
    case FileType::missing: return;
    case FileType::directory:
      fileManager_.moveNoReplace(sibling, scratch);
      fileManager_.removeItem(scratch);
      return;
    default: fileManager_.removeItem(sibling); return;
  }
}

void FileTransactionExecutor::copyIntoSibling(const Path& source, const Path& sibling) const {
  prepareSiblingFolder(sibling);
  // A copy kept for the user stays in the project's tree: an empty holding folder left unmarked (a removal
  // cut short between its mark and the folder) gets its mark again, so that the copy is never committed.
  const Path holding = FileManager::standardize(sibling).parent_path();
  if (holding.filename() == kHoldingFolderName && fileManager_.listNames(holding).empty()) {
    markHoldingFolder(holding);
  }
  const Path scratch = scratchOf(sibling);
  if (fileManager_.lstatInfo(scratch).type != FileType::missing) fileManager_.removeItem(scratch);
  fileManager_.copyItem(source, scratch);
  fileManager_.moveNoReplace(scratch, sibling);
}

void FileTransactionExecutor::createParentFolders(const Path& path, mode_t permissions) const {
  const Path parent = FileManager::standardize(path).parent_path();
  if (fileManager_.lstatInfo(parent).type == FileType::missing) {
    fileManager_.createDirectories(parent, permissions);
  }
}

Path FileTransactionExecutor::swapIn(const Path& incoming, const Path& target, const Path& aside,
                                     Durability durability) const {
  try {
    exchangeEntries(fileManager_, incoming, target, durability);
    return incoming;
  } catch (const PlatformError& error) {
    // EBUSY: the target is a mount point (a file bind-mounted on its own), which nothing can replace.
    if (error.errorNumber() == EBUSY) throw TargetPathError::busy(target.string());
    // EXDEV: the two lie on different mounts (the same device, bind-mounted, refuses it too).
    if (error.errorNumber() == EXDEV) throw FileTransactionError::unsafeDestination(incoming.string());
    if (error.errorNumber() != EINVAL) throw;  // EINVAL: this file system cannot exchange
  }
  fileManager_.moveNoReplace(target, aside, durability);
  fileManager_.moveNoReplace(incoming, target, durability);
  return aside;
}

std::optional<std::string> FileTransactionExecutor::siblingHash(const std::optional<std::string>& sibling,
                                                                 const Path& target) const {
  if (!sibling) return std::nullopt;
  const Path path(*sibling);
  ensureSiblingPlace(path, target);
  ensureTargetIsNotSymlink(path);
  return currentContentHash(path);
}

FileTransactionStepState FileTransactionExecutor::settledBySiblings(const FileTransactionStep& step,
                                                                    const Path& target, const Path& backup) const {
  const auto staged = siblingHash(step.temporaryPath, target);
  const auto displaced = siblingHash(step.displacedPath, target);
  const bool targetThere = fileManager_.lstatInfo(target).type != FileType::missing;
  // Only a sibling the journal names proves anything by being missing.
  const bool stagedGone = step.temporaryPath && !staged;
  switch (step.action.value()) {
    case FileTransactionAction::Value::add:
      if (displaced) break;
      if (staged && staged == step.afterHash) return FileTransactionStepState::pending;
      if (stagedGone && targetThere) return FileTransactionStepState::applied;
      break;
    case FileTransactionAction::Value::update:
      // Never ran only while the target still stands: with it gone and nothing beside it, the content from
      // before was moved aside and has since become the backup, from which the step is restored.
      if (!displaced && targetThere && staged && staged == step.afterHash) return FileTransactionStepState::pending;
      // Exchanged (the old content at the staged copy's name), or moved aside and the new content moved in.
      if (targetThere && ((!displaced && staged && staged == step.beforeHash) ||
                          (stagedGone && displaced && displaced == step.beforeHash))) {
        return FileTransactionStepState::applied;
      }
      // Moved in, and the content from before renamed into the backup: nothing is left beside the target.
      if (targetThere && stagedGone && !displaced && fileManager_.lstatInfo(backup).type != FileType::missing &&
          currentContentHash(target) == step.afterHash && currentContentHash(backup) == step.beforeHash) {
        return FileTransactionStepState::applied;
      }
      break;
    case FileTransactionAction::Value::remove:
      if (step.displacedPath && !displaced) return FileTransactionStepState::pending;
      if (displaced && displaced == step.beforeHash) return FileTransactionStepState::applied;
      break;
  }
  return FileTransactionStepState::restoring;
}

void FileTransactionExecutor::settleBackup(const FileTransactionJournal& journal, const FileTransactionStep& step,
                                          const Path& target) const {
  if (step.action != FileTransactionAction::update || !step.beforeHash) return;
  const Path backup = backupURL(journal.operationID, step.relativePath);
  if (fileManager_.lstatInfo(backup).type != FileType::missing) return;
  for (const auto* sibling : {&step.displacedPath, &step.temporaryPath}) {
    if (!*sibling || fileManager_.lstatInfo(Path(**sibling)).type == FileType::missing) continue;
    if (siblingHash(*sibling, target) != step.beforeHash) continue;
    createParentFolders(backup);
    fileManager_.moveNoReplace(Path(**sibling), backup);
    return;
  }
}

bool FileTransactionExecutor::moveExpected(const Path& from, const Path& to,
                                           const std::optional<std::string>& expected) const {
  fileManager_.moveNoReplace(from, to);
  if (currentContentHash(to) == expected) return true;
  if (fileManager_.lstatInfo(from).type == FileType::missing) fileManager_.moveNoReplace(to, from);
  return false;
}

// ---- the journal file ----

void FileTransactionExecutor::writeJournal(const FileTransactionJournal& journal,
                                           FileTransactionJournalEncoder* encoder) const {
  const Path folder = operationFolder(journal.operationID);
  if (fileManager_.lstatInfo(folder).type == FileType::missing) fileManager_.createDirectories(folder);
  fileManager_.writeAtomically(journalURL(journal.operationID),
                               encoder ? encoder->encode(journal) : encodeFileTransactionJournal(journal));
}

FileTransactionJournal FileTransactionExecutor::loadJournal(const Uuid& operationID) const {
  const Path path = journalURL(operationID);
  if (fileManager_.lstatInfo(path).type == FileType::missing) {
    throw FileTransactionError::operationNotFound(operationID.string());
  }
  // Only content that does not decode is "corrupt"; a journal the disk cannot give back (EIO, EACCES …) is a
  // platform failure, so recovery reports it instead of taking it for a document it may skip.
  const std::string bytes = fileManager_.readFile(path);
  try {
    return decodeFileTransactionJournal(bytes);
  } catch (const std::exception&) {
    throw FileTransactionError::journalCorrupt(path.string());
  }
}

}  // namespace lumarc
