#include "LumarcCore/Library/SkillDocumentSize.hpp"
#include "LumarcCore/Projects/SkillPlacement.hpp"

#include <algorithm>
#include <exception>
#include <set>
#include <string_view>
#include <utility>

#include "LumarcCore/Records/DeploymentError.hpp"
#include "LumarcCore/Transactions/ManagedSkillLink.hpp"
#include "LumarcCore/Projects/ProjectPathSafety.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Records/TargetPathError.hpp"
#include "LumarcCore/Support/PathComponent.hpp"
#include "LumarcCore/Support/PlatformError.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCore/Support/Text.hpp"
#include "LumarcCore/Support/WorkerPool.hpp"

namespace lumarc::SkillPlacement {

namespace {

constexpr std::string_view kScratchFolderName = ".lumarc-object-sources";

std::string methodLabel(SkillInstallMethod method) { return method == SkillInstallMethod::symlink ? "软链接" : "复制"; }

// The scratch folder of one skill: removed when the skill has been placed for every target, or when placing
// it failed. A failed removal is ignored (the staging folder goes with the plan or with the failed run).
class ScratchFolder {
 public:
  ScratchFolder(const FileManager& fileManager, Path stagingFolder)
      : fileManager_(fileManager), parent_(std::move(stagingFolder) / kScratchFolderName) {}
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    if (!path_) return;
    try {
      fileManager_.removeIfPresent(*path_);
      if (fileManager_.listNames(parent_).empty()) fileManager_.removeItem(parent_);
    } catch (...) {  // NOLINT(bugprone-empty-catch): leftovers go with the staging folder
    }
  }

  const Path& make() {
    path_ = parent_ / Uuid::random().string();
    return *path_;
  }

 private:
  const FileManager& fileManager_;
  Path parent_;
  std::optional<Path> path_;
};

// A source folder is kept in memory, read once for both its hash and the object store, up to this size and
// while the run's capacity (DeploymentRun::collectedBytes) has room for it; else it is hashed as a stream and
// streamed again where it is stored and copied.
constexpr std::int64_t kCollectedBytesPerSkill = 8 << 20;

// The content hash of the skill's current folder, or nothing when it cannot be analysed for any reason.
std::optional<std::string> analysedHash(const Path& source, const FileManager& fileManager) {
  try {
    // One thread: the skills themselves are spread over the pool.
    return SkillAssetCopier::analyze(source, fileManager, {}, nullptr, WorkerPool(1)).contentHash;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The digest of a plain folder at the skill's place in `target`, taken once the target checks pass; nothing
// for a link or an empty place, which the skill's turn looks at itself (a managed link's pinned folder is
// verified there, once).
std::optional<PreparedSkill::TargetDigest> digestAhead(const DeploymentRun& run, const ProjectDeploymentTarget& target,
                                                        const SkillEntry& entry) {
  const std::string path = skillFolderPath(target, entry);
  const Path destination = run.projectRoot / path;
  if (run.fileManager().lstatInfo(destination).type != FileType::directory) return std::nullopt;
  try {
    run.safety.ensureSafeTarget(destination, run.projectRoot, run.ownedSkillHashes.contains(path));
  } catch (const std::exception&) {
    return std::nullopt;  // thrown again in the skill's turn
  }
  PreparedSkill::TargetDigest taken;
  try {
    taken.digest = run.safety.directoryDigest(destination);
  } catch (const std::exception&) {
    taken.error = std::current_exception();
  }
  return taken;
}

// A link at a skill folder's place that is no managed link into the pinned versions: the user's.
bool isUsersLink(const DeploymentRun& run, const Path& destination) {
  if (run.fileManager().lstatInfo(destination).type != FileType::symlink) return false;
  try {
    return !run.safety.managedLinkHash(destination);
  } catch (const std::exception&) {
    return true;  // a link the managed-link test refuses is none of the program's
  }
}

std::optional<std::string> digestAt(const DeploymentRun& run, const Path& destination,
                                    const std::optional<PreparedSkill::TargetDigest>& ahead) {
  if (!ahead) return run.safety.directoryDigest(destination);
  if (ahead->error) std::rethrow_exception(ahead->error);
  return ahead->digest;
}

struct Placement {
  const SkillEntry& entry;
  const Path& working;
  const ObjectMaterializationResult& materialized;
  std::optional<Path> pinned;  // prepared once per skill, shared by both hosts
  bool intactVersion = false;  // its version folder was found intact ahead (PreparedSkill)
  // The working folder as read ahead, kept in the run until the round's writes: staged copies and new version
  // folders are written from it there instead of being copied from the folder now.
  const SkillAssetCollection* collection = nullptr;
};

// The staged item is written only when the decision asks for a change: a folder that stays as it is ("noop",
// or kept under its present owner) needs nothing in the staging folder, and the staged copies are the costly
// part of a plan. The after hash does not depend on the staged item: a copy has the materialised content
// hash, a managed link the link hash of the version folder prepare() has just verified.
void placeForTarget(DeploymentRun& run, Placement& placement, const ProjectDeploymentTarget& target,
                    const std::optional<PreparedSkill::TargetDigest>& ahead) {
  const FileManager& fileManager = run.fileManager();
  const std::string path = skillFolderPath(target, placement.entry);
  const std::string& contentHash = placement.materialized.contentHash;
  const bool byLink = run.request.installMethod == SkillInstallMethod::symlink;

  std::string afterHash = contentHash;
  if (byLink) {
    if (!run.planner.versionsRoot) throw DeploymentError::invalidPlan();
    if (!placement.pinned) {
      if (placement.intactVersion) {
        run.pendingVersions.rememberIntact(*run.planner.versionsRoot / placement.entry.contentHash);
      }
      if (placement.collection) {
        // Written from the bytes read ahead, with the round's other writes.
        ManagedSkillLink::PendingVersion version = ManagedSkillLink::prepare(
            *placement.collection, contentHash, *run.planner.versionsRoot, fileManager, run.pendingVersions);
        if (version.write) run.pendingWrites.writes.push_back(std::move(version.write));
        placement.pinned = std::move(version.name);
      } else {
        placement.pinned = ManagedSkillLink::prepare(placement.working, contentHash, *run.planner.versionsRoot,
                                                     fileManager, run.pendingVersions);
      }
      run.safety.rememberVerifiedPin(*placement.pinned, contentHash);
    }
    afterHash = ManagedSkillLink::linkHash(*placement.pinned, contentHash);
  }

  const Path destination = run.projectRoot / path;
  const auto owned = run.ownedSkillHashes.find(path);
  const bool isOwned = owned != run.ownedSkillHashes.end();
  if (isOwned && isUsersLink(run, destination)) {
    throw TargetPathError::skillFolderLinked(destination.string(), fileManager.readLink(destination));
  }
  run.safety.ensureSafeTarget(destination, run.projectRoot, isOwned);
  const std::optional<std::string> current = digestAt(run, destination, ahead);
  run.observations.emplace_back(path, current);

  std::string action;
  if (!current) {
    action = "add";
  } else if (isOwned && owned->second == *current) {
    action = *current == afterHash ? "noop" : "update";
  } else if (isOwned) {
    throw DeploymentError::managedSkillDrift(path);
  } else if (*current != contentHash) {
    throw DeploymentError::unmanagedSkillConflict(path);
  } else if (run.request.adoptExistingSkills) {
    run.warnings.push_back(path + "：将接管同内容的现有目录；原目录先备份。");
    action = *current == afterHash ? "noop" : "update";
  } else {
    run.warnings.push_back(path + "：项目已有相同内容，保留原归属，取消选择不会删除。");
    return;
  }

  if (action != "noop") {
    const Path staged = run.stagingFolder / path;
    if (byLink) {
      fileManager.createDirectories(staged.parent_path(), 0755, Durability::deferred);
      fileManager.createSymlink(*placement.pinned, staged, Durability::deferred);
      if (run.safety.managedLinkHash(staged) != afterHash) throw DeploymentError::invalidPlan();
    } else if (placement.collection) {
      run.pendingWrites.writes.push_back([&fileManager, staged, contentHash, collection = placement.collection] {
        if (SkillAssetCopier::write(*collection, staged, fileManager, Durability::deferred).contentHash !=
            contentHash) {
          throw DeploymentError::invalidPlan();
        }
      });
    } else if (SkillAssetCopier::copy(placement.working, staged, fileManager, {}, Durability::deferred).contentHash !=
               contentHash) {
      throw DeploymentError::invalidPlan();
    }
  }

  run.skillOwnership[path] = afterHash;
  run.changes.emplace_back(action, path, current, afterHash,
                           methodLabel(run.request.installMethod) + " " +
                               std::to_string(placement.materialized.fileManifest.size()) + " 个文件到 " + path);
}

// Owned paths an earlier plan can be proven to have placed: directly in one of the previous lock's skill
// folders, with a recorded hash that one of the previous lock's revisions accounts for (a copy's content hash
// or the link hash of its pinned version folder), or in the folder of a skill the lock names: an operation
// the user kept as it was when cut may have left another revision of that skill there, recorded by what it
// holds. This finds a deployed folder whatever the skill identifier says, without letting the receipt claim
// folders the lock knows nothing of.
std::set<std::string, text::Less> receiptExplainedPaths(const DeploymentRun& run) {
  std::set<std::string, text::Less> paths;
  if (!run.previousLock) return paths;
  std::set<std::string> explainedHashes;
  std::set<std::string> lockedFolders;
  for (const LockedSkillRevision& skill : run.previousLock->skills) {
    explainedHashes.insert(skill.contentHash);
    lockedFolders.insert(lockedSkillFolderName(skill.id));
    if (run.planner.versionsRoot && Sha256::isHexDigest(skill.contentHash)) {
      const Path pinned = FileManager::standardize(*run.planner.versionsRoot) / skill.contentHash;
      explainedHashes.insert(ManagedSkillLink::linkHash(pinned, skill.contentHash));
    }
  }
  for (const auto& [path, hash] : run.ownedSkillHashes) {
    for (const ProjectDeploymentTarget& target : run.previousLock->targets) {
      const std::string prefix = target.skillsRoot + "/";
      if (!path.starts_with(prefix)) continue;
      const std::string name = path.substr(prefix.size());
      if (isPlainPathComponent(name) && (explainedHashes.contains(hash) || lockedFolders.contains(name))) {
        paths.insert(path);
        break;
      }
    }
  }
  return paths;
}

}  // namespace

Path sourceOf(const DeploymentRun& run, const SkillEntry& entry) {
  const auto override = run.planner.skillSourceURLs.find(entry.id);
  return override != run.planner.skillSourceURLs.end() ? override->second : run.planner.repositoryRoot / entry.path;
}

std::string skillFolderPath(const ProjectDeploymentTarget& target, const SkillEntry& entry) {
  return target.skillsRoot + "/" + entry.slug;
}

namespace {

PreparedSkill prepareSelectedSkill(const DeploymentRun& run, const SkillEntry& entry) {
    const Path source = sourceOf(run, entry);
    PreparedSkill prepared;
    try {
      prepared.collectedBytes = CollectedBytes::Share(run.collectedBytes);
      prepared.collection = SkillAssetCopier::collect(
          source, run.fileManager(), {{}, kCollectedBytesPerSkill, {}}, [&](std::int64_t bytes) {
            if (!prepared.collectedBytes.take(bytes)) throw SkillAssetLimitExceeded(0, bytes, 0);
          });
      // Storing them checks the files already stored again: done here, on the pool, before the skill's turn.
      try {
        for (const SkillAssetFile& file : prepared.collection->analysis.fileManifest) {
          if (prepared.intactObjects.contains(file.sha256) || prepared.absentObjects.contains(file.sha256)) continue;
          (run.objectStore->containsIntactObject(file.sha256) ? prepared.intactObjects : prepared.absentObjects)
              .insert(file.sha256);
        }
      } catch (const std::exception&) {
        prepared.objectError = std::current_exception();
      }
    } catch (const SkillAssetLimitExceeded&) {
      prepared.collectedBytes = {};  // what the walk had read is gone with it
      prepared.contentHash = analysedHash(source, run.fileManager());
    } catch (const std::exception&) {
      // Not analysable: the skill's turn rebuilds it from the store, as for a changed folder.
    }
    for (const ProjectDeploymentTarget& target : run.targets) {
      prepared.targetDigests.push_back(digestAhead(run, target, entry));
    }
    if (run.request.installMethod == SkillInstallMethod::symlink && run.planner.versionsRoot) {
      prepared.intactVersion =
          ManagedSkillLink::isIntactVersion(*run.planner.versionsRoot, entry.contentHash, run.fileManager());
    }
    return prepared;
}

// Whether the skill's folder is not the catalog's revision (or could not be read), so that its turn rebuilds the
// revision from the object store.
bool rebuiltFromStore(const SkillEntry& entry, const PreparedSkill& prepared) {
  const std::optional<std::string> currentHash =
      prepared.collection ? prepared.collection->analysis.contentHash : prepared.contentHash;
  return !currentHash || *currentHash != entry.contentHash;
}

void placeSelectedSkill(DeploymentRun& run, const SkillEntry& entry, PreparedSkill prepared) {
  const FileManager& fileManager = run.fileManager();
  const SkillObjectStore& objectStore = *run.objectStore;
  const Path source = sourceOf(run, entry);

  ScratchFolder scratch(fileManager, run.stagingFolder);
  Path working = source;
  if (rebuiltFromStore(entry, prepared)) {
    // Rebuilt from the store: what earlier skills of this plan stored must be there under its names.
    if (run.storedSkills) {
      writePending(run);
      objectStore.publish(*run.storedSkills, run.planner.workerPool);
    }
    const LockedSkillRevision* locked = nullptr;
    if (run.previousLock) {
      for (const LockedSkillRevision& skill : run.previousLock->skills) {
        if (skill.id == entry.id && skill.contentHash == entry.contentHash) {
          locked = &skill;
          break;
        }
      }
    }
    if (locked) {
      working = scratch.make();
      objectStore.restore(locked->files, working);
    } else {
      try {
        objectStore.loadManifest(entry.contentHash);
      } catch (const std::exception&) {
        if (fileManager.exists(source)) throw DeploymentError::skillSourceChanged(source.string());
        throw DeploymentError::skillSourceMissing(source.string());
      }
      working = scratch.make();
      objectStore.restore(entry.contentHash, working);
    }
  }

  requireReadableSkillDocument(working, entry.slug, fileManager);
  const bool collected = prepared.collection && working == source;
  std::optional<SkillObjectStore::Batch> ownBatch;
  if (!run.storedSkills) ownBatch.emplace();
  SkillObjectStore::Batch& batch = run.storedSkills ? *run.storedSkills : *ownBatch;
  // The collected bytes are the ones hashed above: stored as they are, the folder is not read again. In the
  // run's batch their new files are only reserved here and written with the round's other writes.
  if (collected && prepared.objectError) std::rethrow_exception(prepared.objectError);
  const SkillAssetCollection* collection = nullptr;
  if (collected && !ownBatch) {
    collection = run.pendingWrites.collections
                     .emplace_back(std::make_unique<const SkillAssetCollection>(*std::move(prepared.collection)))
                     .get();
    run.pendingWrites.collectedBytes.push_back(std::move(prepared.collectedBytes));
  }
  ObjectMaterializationResult materialized;
  if (collection) {
    std::vector<SkillObjectStore::ReservedFile> reserved;
    materialized =
        objectStore.reserveSkill(*collection, batch, prepared.intactObjects, prepared.absentObjects, reserved);
    for (SkillObjectStore::ReservedFile& file : reserved) {
      run.pendingWrites.writes.push_back([file = std::move(file)] { file.write(); });
    }
  } else {
    materialized = collected ? objectStore.materializeSkill(*prepared.collection, batch, prepared.intactObjects)
                             : objectStore.materializeSkill(working, batch);
  }
  if (ownBatch) objectStore.publish(*ownBatch);
  if (materialized.contentHash != entry.contentHash) {
    throw SkillAssetCopyError(entry.path, "内容指纹不一致：预期 " + entry.contentHash + "，实际 " +
                                              materialized.contentHash);
  }
  run.objectCount += materialized.objectsWritten;
  run.byteCount += materialized.bytes;
  run.lockedSkills.emplace_back(entry.id, entry.sourceId, entry.path, entry.declaredVersion,
                                materialized.contentHash, entry.licenseReview, materialized.fileManifest);

  Placement placement{entry, working, materialized, std::nullopt, prepared.intactVersion, collection};
  for (std::size_t index = 0; index < run.targets.size(); ++index) {
    placeForTarget(run, placement, run.targets[index],
                   index < prepared.targetDigests.size() ? prepared.targetDigests[index] : std::nullopt);
  }
}

// The writes the previous round left and the reading of the next round, begun on the planner's threads but
// the caller's while the caller places the current round. Reading writes nothing and keeps its errors for the
// skills' turns; the writes come first in index order, so the first failure is a write's whatever the reading
// met, as when the round's files are written before the next round is read.
class RoundAhead {
 public:
  RoundAhead(DeploymentRun& run, std::size_t first, std::size_t end)
      : run_(run),
        first_(first),
        pending_(std::exchange(run.pendingWrites, {})),
        read_(end - first),
        started_(run.planner.workerPool.start(pending_.writes.size() + read_.size(),
                                              [this](std::size_t index) { work(index); })) {}
  RoundAhead(const RoundAhead&) = delete;
  RoundAhead& operator=(const RoundAhead&) = delete;
  ~RoundAhead() = default;  // an unfinished round stops handing out work and waits for what is running

  // Waits for both; throws the first write failure.
  void wait() {
    if (waited_) return;
    waited_ = true;
    started_.join();
  }

  // wait(), and what was read of the next round. Once only.
  std::vector<PreparedSkill> finish() {
    wait();
    std::vector<PreparedSkill> prepared;
    prepared.reserve(read_.size());
    for (std::optional<PreparedSkill>& skill : read_) prepared.push_back(*std::move(skill));
    return prepared;
  }

 private:
  void work(std::size_t index) {
    if (index < pending_.writes.size()) {
      pending_.writes[index]();
    } else {
      const std::size_t offset = index - pending_.writes.size();
      read_[offset].emplace(prepareSelectedSkill(run_, run_.selectedEntries[first_ + offset]));
    }
  }

  const DeploymentRun& run_;
  std::size_t first_;
  DeploymentRun::PendingWrites pending_;
  std::vector<std::optional<PreparedSkill>> read_;
  WorkerPool::Started started_;  // stopped and joined before what it works on goes
  bool waited_ = false;
};

}  // namespace

void placeSelectedSkills(DeploymentRun& run) {
  const WorkerPool& pool = run.planner.workerPool;
  // A round of two skills per thread bounds what is held in memory: the round being placed, the one read
  // ahead and the one being written.
  const std::size_t round = 2 * pool.threads();
  const std::size_t count = run.selectedEntries.size();
  std::vector<PreparedSkill> prepared = pool.map(
      std::min(round, count), [&](std::size_t index) { return prepareSelectedSkill(run, run.selectedEntries[index]); });
  for (std::size_t first = 0; first < count; first += round) {
    const std::size_t end = std::min(first + round, count);
    RoundAhead ahead(run, end, std::min(end + round, count));
    // A revision rebuilt from the store needs what earlier skills stored under its names: written first.
    for (std::size_t index = first; index < end; ++index) {
      if (rebuiltFromStore(run.selectedEntries[index], prepared[index - first])) {
        ahead.wait();
        break;
      }
    }
    try {
      for (std::size_t index = first; index < end; ++index) {
        placeSelectedSkill(run, run.selectedEntries[index], std::move(prepared[index - first]));
      }
    } catch (...) {  // a simulated crash too: whatever stopped the round, the writes before it come first
      // A skill that could not be placed comes after the writes of those placed before it: one of them that
      // fails is the first failure, as it is when each skill writes its files in its turn.
      ahead.wait();
      writePending(run);
      throw;
    }
    prepared = ahead.finish();
  }
  writePending(run);
}

void writePending(DeploymentRun& run) {
  DeploymentRun::PendingWrites pending = std::exchange(run.pendingWrites, {});
  run.planner.workerPool.forEach(pending.writes.size(), [&](std::size_t index) { pending.writes[index](); });
}

void planDeselectedSkills(DeploymentRun& run) {
  const FileManager& fileManager = run.fileManager();
  std::set<std::string, text::Less> desired;
  for (const ProjectDeploymentTarget& target : run.targets) {
    for (const SkillEntry& entry : run.selectedEntries) desired.insert(skillFolderPath(target, entry));
  }

  std::set<std::string, text::Less> previous = receiptExplainedPaths(run);
  if (run.previousLock) {
    for (const ProjectDeploymentTarget& target : run.previousLock->targets) {
      for (const LockedSkillRevision& skill : run.previousLock->skills) {
        previous.insert(target.skillsRoot + "/" + lockedSkillFolderName(skill.id));
      }
    }
  }

  for (const std::string& path : previous) {
    if (desired.contains(path) || run.ownedSkillHashes.contains(path)) continue;
    if (fileManager.exists(run.projectRoot / path)) {
      run.warnings.push_back(path + "：缺少本机管理记录，保留已有内容，不自动删除。");
    }
  }

  std::vector<std::pair<std::string, std::string>> owned(run.ownedSkillHashes.begin(), run.ownedSkillHashes.end());
  std::stable_sort(owned.begin(), owned.end(), [](const auto& a, const auto& b) { return text::less(a.first, b.first); });
  for (const auto& [path, ownedHash] : owned) {
    if (desired.contains(path)) continue;
    const Path destination = run.projectRoot / path;
    // A link the user put where the program's folder was is the user's, like an edit: it stays, and the
    // records written with this plan no longer name it.
    if (isUsersLink(run, destination)) {
      run.warnings.push_back(path + "：已被替换为符号链接，视为你的内容，保留不动并不再记录。");
      continue;
    }
    if (!previous.contains(path)) {
      // Proven by a receipt the records in force do not explain (a host or skill the lock no longer names):
      // records that do not fit together prove nothing, and the folder stays as it is, as a changed one does.
      if (fileManager.exists(run.projectRoot / path)) {
        run.warnings.push_back(path + "：缺少本机管理记录，保留已有内容，不自动删除。");
      }
      continue;
    }
    run.safety.ensureSafeTarget(destination, run.projectRoot, true);
    const std::optional<std::string> current = run.safety.directoryDigest(destination);
    run.observations.emplace_back(path, current);
    if (!current) continue;
    if (*current != ownedHash) throw DeploymentError::managedSkillDrift(path);
    run.changes.emplace_back("remove", path, current, std::nullopt,
                             "移除未漂移的受管技能 " + path + "；操作备份可用于撤销");
  }
}

}  // namespace lumarc::SkillPlacement
