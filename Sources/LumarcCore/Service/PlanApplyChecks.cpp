/*
 * Guards an apply with three independent checks that share no state and report failure solely by
 * throwing. The first hands back the resolved staging folder, the form in which the third can take
 * it to look for the staged lock.
 */
#include "LumarcCore/Service/PlanApplyChecks.hpp"

#include <algorithm>

#include "LumarcCore/Library/SkillObjectStore.hpp"
#include "LumarcCore/Projects/ProjectLockStore.hpp"
#include "LumarcCore/Records/LumarcServiceError.hpp"
#include "LumarcCore/Records/ProjectLock.hpp"
#include "LumarcCore/Transactions/PlanStore.hpp"

namespace lumarc {

Path allowedStagingFolder(const std::string& stagingPath, const Path& dataRoot) {
  // The absolute test below reads the raw text, so its answer does not depend on what
  // standardising does to a relative path.
  const Path standardised = FileManager::standardize(Path(stagingPath));
  if (!Path(stagingPath).is_absolute()) throw LumarcServiceError::invalidStagingPath(standardised.string());
  Path resolved;
  Path root;
  try {
    resolved = FileManager::resolve(standardised);
    // With a data root /a that links to /b, a staging path /a/staging/x resolves to /b/staging/x.
    // Comparing it with an unresolved /a/staging would refuse a valid folder.
    root = FileManager::resolve(FileManager::standardize(dataRoot / "staging"));
  } catch (const std::exception&) {
    throw LumarcServiceError::invalidStagingPath(standardised.string());
  }
  if (!FileManager::isSameOrInside(resolved, root)) {
    throw LumarcServiceError::invalidStagingPath(standardised.string());
  }
  return resolved;
}

void requireManagementData(const DeploymentPlan& plan) {
  // The order of the operands matters: at() runs only once the metadata and its key are known to
  // exist.
  const bool stateStorage = plan.metadata && plan.metadata->contains("projectStateStorage") &&
                            plan.metadata->at("projectStateStorage") == "application-v1";
  // An empty change list passes. A manifest or lock change without a scope does not, because an
  // absent optional differs from "project-state".
  const bool stateFilesAsState = std::none_of(plan.changes.begin(), plan.changes.end(), [](const PlannedChange& c) {
    return c.scope != std::optional<std::string>("project-state") &&
           (c.relativePath == ProjectLockStore::manifestFileName || c.relativePath == ProjectLockStore::lockFileName);
  });
  if (!plan.ownershipReceipt || !plan.observations || !stateStorage || !stateFilesAsState) {
    throw DeploymentPlanStoreError::invalidState("需要重新生成包含管理归属的计划");
  }
}

void verifyPlannedObjects(const DeploymentPlan& plan, const Path& stagingFolder, const Path& dataRoot) {
  const FileManager fileManager;
  Path lockFile = stagingFolder / ProjectLockStore::lockFileName;
  if (!fileManager.exists(lockFile)) {
    lockFile = ProjectLockStore(Path(plan.projectPath), dataRoot).directoryURL() / ProjectLockStore::lockFileName;
  }
  ProjectLockDocument lock;
  try {
    lock = decodeProjectLock(fileManager.readFile(lockFile, ProjectLockStore::lockByteLimit));
  } catch (const std::exception&) {
    throw ProjectLockError::corruptLock(lockFile.string());
  }
  SkillObjectStore(FileManager::resolve(dataRoot)).verify(lock);
}

}  // namespace lumarc
