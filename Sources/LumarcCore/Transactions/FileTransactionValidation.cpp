#include <set>

#include "LumarcCore/Records/DeploymentError.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"

// The check of a whole plan against the disk before anything is written.

namespace lumarc {

namespace {

// Where a change's backup and staged copy live, relative to the operation's backup folder and to the staging
// folder. Neither includes the scope, so two changes with the same key would overwrite each other's backup
// (and share one staged copy).
std::string backupKey(const std::string& relativePath) {
  return std::filesystem::path(relativePath).lexically_normal().string();
}

}  // namespace

void FileTransactionExecutor::validate(const DeploymentPlan& plan, const Path& stagingRoot,
                                       const Path& projectRoot) const {
  if (plan.metadata && !plan.metadata->empty()) {
    const auto planType = plan.metadata->find("planType");
    if (planType != plan.metadata->end() && planType->second == kPlanTypeSkillDeployment) {
      const auto storage = plan.metadata->find("projectStateStorage");
      if (storage == plan.metadata->end() || storage->second != "application-v1") throw DeploymentError::invalidPlan();
    }
  }

  // The plan names its root with links resolved; one that resolves elsewhere now was replaced or moved.
  if (transactionRoot(plan.projectPath) != projectRoot) {
    throw FileTransactionError::unsafeDestination(plan.projectPath);
  }
  if (!fileManager_.isDirectoryFollowingLinks(projectRoot)) {
    throw FileTransactionError::unsafeDestination(projectRoot.string());
  }
  if (plan.changes.empty()) throw FileTransactionError::invalidStaging(stagingRoot.string());

  std::set<std::string> keys;
  for (const PlannedChange& change : plan.changes) {
    const Location location = locateChecked(change.scope, change.relativePath, projectRoot);
    if (!keys.insert(backupKey(change.relativePath)).second) {
      throw FileTransactionError::invalidStaging(change.relativePath);
    }
    if (currentContentHash(location.target) != change.beforeHash) {
      throw FileTransactionError::staleFile(change.relativePath);
    }
    const auto action = FileTransactionAction::parse(change.action);
    if (action == FileTransactionAction::Value::remove) {
      if (!change.beforeHash || change.afterHash) throw FileTransactionError::invalidStaging(change.relativePath);
      continue;
    }
    if (!action || !change.afterHash) throw FileTransactionError::invalidStaging(change.relativePath);
    const Path staged = Path(stagingRoot.string() + "/" + change.relativePath);
    if (fileManager_.statInfo(staged).type == FileType::missing || currentContentHash(staged) != change.afterHash) {
      throw FileTransactionError::invalidStaging(staged.string());
    }
  }

  for (const PlannedObservation& observation : plan.observations.value_or(std::vector<PlannedObservation>{})) {
    const Location location = locateChecked(observation.scope, observation.relativePath, projectRoot);
    if (currentContentHash(location.target) != observation.contentHash) {
      throw FileTransactionError::staleFile(observation.relativePath);
    }
  }
}

std::optional<Path> FileTransactionExecutor::changedTarget(const DeploymentPlan& plan) const {
  Path root;
  try {
    root = transactionRoot(plan.projectPath);
  } catch (const FileTransactionError&) {
    return Path(plan.projectPath);
  }
  if (!fileManager_.isDirectoryFollowingLinks(root)) return root;
  // The target as validate finds it; one that cannot be located or hashed safely has changed as well.
  const auto differs = [&](const std::optional<std::string>& scope, const std::string& relativePath,
                           const std::optional<std::string>& recorded) -> std::optional<Path> {
    try {
      const Location location = locateChecked(scope, relativePath, root);
      if (currentContentHash(location.target) != recorded) return location.target;
      return std::nullopt;
    } catch (const FileTransactionError&) {
      return Path(root.string() + "/" + relativePath);
    }
  };
  for (const PlannedChange& change : plan.changes) {
    if (auto changed = differs(change.scope, change.relativePath, change.beforeHash)) return changed;
  }
  for (const PlannedObservation& observation : plan.observations.value_or(std::vector<PlannedObservation>{})) {
    if (auto changed = differs(observation.scope, observation.relativePath, observation.contentHash)) return changed;
  }
  return std::nullopt;
}

}  // namespace lumarc
