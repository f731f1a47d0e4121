/*
 * Closes a planning run by deriving the new project lock from what the run has collected and
 * staging the manifest and lock files that differ from those on disk. buildLock only reads the
 * run, so the skill and rule changes must already be recorded when it is called; planStateFiles
 * takes its result and appends changes of its own. The state folder is only read here, new bytes
 * go to the staging folder.
 */
#include "LumarcCore/Projects/ProjectStateFiles.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "LumarcCore/Records/SkillAssetCopier.hpp"

namespace lumarc::ProjectStateFiles {

namespace {

constexpr const char* kProjectStateScope = "project-state";

// Returns the SHA-256 of `bytes`.
std::string planStateFile(DeploymentRun& run, const std::string& name, const std::string& bytes,
                          const std::string& summary) {
  const FileManager& fileManager = run.fileManager();
  const Path file = run.lockStore.directoryURL() / name;
  run.safety.ensureSafeTarget(file, run.stateRoot, false);
  const std::string afterHash = SkillAssetCopier::sha256(bytes);
  std::optional<std::string> beforeHash;
  if (fileManager.exists(file)) {
    beforeHash = fileManager.sha256OfFile(file);
    // Equal bytes leave neither a staged file nor a change, so a change recorded below has a
    // beforeHash that is absent or differs from afterHash.
    if (*beforeHash == afterHash) return afterHash;
  }
  // A new file in the plan's own staging folder, flushed with the plan's other staged items.
  const Path staged = run.stagingFolder / name;
  fileManager.createDirectories(staged.parent_path(), 0755, Durability::deferred);
  fileManager.writeNewFile(staged, bytes, 0644, Durability::deferred);
  run.changes.emplace_back(beforeHash ? "update" : "add", name, beforeHash, afterHash, summary, kProjectStateScope);
  return afterHash;
}

}  // namespace

ProjectLockDocument buildLock(const DeploymentRun& run) {
  const std::optional<Uuid> previousRevision =
      run.previousLock ? run.previousLock->managementRevision : std::optional<Uuid>();
  ProjectLockDocument lock(1, run.manifest.digest(), std::string(ProjectLockDocument::contentHashAlgorithm),
                           std::string(ProjectLockDocument::objectStoreLayout),
                           std::string(ProjectLockDocument::currentAdapterVersion), run.targets, run.lockedSkills,
                           run.lockedFragments, previousRevision);
  // The lock still carries the previous revision here, so the comparison with the previous lock
  // cannot differ merely because a new plan has a new identifier. Repeating an unchanged plan
  // therefore keeps the old revision.
  const bool changesSomething =
      std::any_of(run.changes.begin(), run.changes.end(), [](const PlannedChange& change) { return change.action != "noop"; }) ||
      !run.previousManifest || *run.previousManifest != run.manifest || !run.previousLock || *run.previousLock != lock;
  if (changesSomething) lock.managementRevision = run.planID;
  lock.validate(run.manifest);
  return lock;
}

std::string planStateFiles(DeploymentRun& run, const ProjectLockDocument& lock) {
  planStateFile(run, ProjectLockStore::manifestFileName, run.manifest.encodedData(), "写入固定 desired 状态");
  return planStateFile(run, ProjectLockStore::lockFileName, lock.encodedData(), "写入内容修订与文件清单");
}

}  // namespace lumarc::ProjectStateFiles
