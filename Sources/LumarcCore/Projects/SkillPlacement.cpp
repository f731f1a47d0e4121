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
#include "LumarcCore/Support/PathComponent.hpp"
#include "LumarcCore/Support/PlatformError.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCore/Support/Text.hpp"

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

// The content hash of the skill's current folder, or nothing when it cannot be analysed for any reason.
std::optional<std::string> analysedHash(const Path& source, const FileManager& fileManager) {
  try {
    return SkillAssetCopier::analyze(source, fileManager).contentHash;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

struct Placement {
  const SkillEntry& entry;
  const Path& working;
  const ObjectMaterializationResult& materialized;
  std::optional<Path> pinned;  // prepared once per skill, shared by both hosts
};

// The staged item is written only when the decision asks for a change: a folder that stays as it is ("noop",
// or kept under its present owner) needs nothing in the staging folder, and the staged copies are the costly
// part of a plan. The after hash does not depend on the staged item: a copy has the materialised content
// hash, a managed link the link hash of the version folder prepare() has just verified.
void placeForTarget(DeploymentRun& run, Placement& placement, const ProjectDeploymentTarget& target) {
  const FileManager& fileManager = run.fileManager();
  const std::string path = skillFolderPath(target, placement.entry);
  const std::string& contentHash = placement.materialized.contentHash;
  const bool byLink = run.request.installMethod == SkillInstallMethod::symlink;

  std::string afterHash = contentHash;
  if (byLink) {
    if (!run.planner.versionsRoot) throw DeploymentError::invalidPlan();
    if (!placement.pinned) {
      placement.pinned = ManagedSkillLink::prepare(placement.working, contentHash, *run.planner.versionsRoot,
                                                   fileManager);
      run.safety.rememberVerifiedPin(*placement.pinned, contentHash);
    }
    afterHash = ManagedSkillLink::linkHash(*placement.pinned, contentHash);
  }

  const Path destination = run.projectRoot / path;
  const auto owned = run.ownedSkillHashes.find(path);
  const bool isOwned = owned != run.ownedSkillHashes.end();
  run.safety.ensureSafeTarget(destination, run.projectRoot, isOwned);
  const std::optional<std::string> current = run.safety.directoryDigest(destination);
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
// or the link hash of its pinned version folder). This finds a deployed folder whatever the skill identifier
// says, without letting the receipt claim folders the lock knows nothing of.
std::set<std::string, text::Less> receiptExplainedPaths(const DeploymentRun& run) {
  std::set<std::string, text::Less> paths;
  if (!run.previousLock) return paths;
  std::set<std::string> explainedHashes;
  for (const LockedSkillRevision& skill : run.previousLock->skills) {
    explainedHashes.insert(skill.contentHash);
    if (run.planner.versionsRoot && Sha256::isHexDigest(skill.contentHash)) {
      const Path pinned = FileManager::standardize(*run.planner.versionsRoot) / skill.contentHash;
      explainedHashes.insert(ManagedSkillLink::linkHash(pinned, skill.contentHash));
    }
  }
  for (const auto& [path, hash] : run.ownedSkillHashes) {
    if (!explainedHashes.contains(hash)) continue;
    for (const ProjectDeploymentTarget& target : run.previousLock->targets) {
      const std::string prefix = target.skillsRoot + "/";
      if (path.starts_with(prefix) && isPlainPathComponent(std::string_view(path).substr(prefix.size()))) {
        paths.insert(path);
        break;
      }
    }
  }
  return paths;
}

}  // namespace

std::string skillFolderPath(const ProjectDeploymentTarget& target, const SkillEntry& entry) {
  return target.skillsRoot + "/" + entry.slug;
}

void placeSelectedSkill(DeploymentRun& run, const SkillEntry& entry) {
  const FileManager& fileManager = run.fileManager();
  const SkillObjectStore& objectStore = *run.objectStore;
  const auto override = run.planner.skillSourceURLs.find(entry.id);
  const Path source =
      override != run.planner.skillSourceURLs.end() ? override->second : run.planner.repositoryRoot / entry.path;

  ScratchFolder scratch(fileManager, run.stagingFolder);
  Path working = source;
  const std::optional<std::string> currentHash = analysedHash(source, fileManager);
  if (!currentHash || *currentHash != entry.contentHash) {
    // Rebuilt from the store: what earlier skills of this plan stored must be there under its names.
    if (run.storedSkills) objectStore.publish(*run.storedSkills);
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

  const ObjectMaterializationResult materialized =
      run.storedSkills ? objectStore.materializeSkill(working, *run.storedSkills) : objectStore.materializeSkill(working);
  if (materialized.contentHash != entry.contentHash) {
    throw SkillAssetCopyError(entry.path, "内容指纹不一致：预期 " + entry.contentHash + "，实际 " +
                                              materialized.contentHash);
  }
  run.objectCount += materialized.objectsWritten;
  run.byteCount += materialized.bytes;
  run.lockedSkills.emplace_back(entry.id, entry.sourceId, entry.path, entry.declaredVersion,
                                materialized.contentHash, entry.licenseReview, materialized.fileManifest);

  Placement placement{entry, working, materialized, std::nullopt};
  for (const ProjectDeploymentTarget& target : run.targets) placeForTarget(run, placement, target);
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
    if (!previous.contains(path)) throw DeploymentError::invalidPlan();
    const Path destination = run.projectRoot / path;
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
