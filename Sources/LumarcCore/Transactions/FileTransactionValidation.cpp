#include <exception>
#include <set>
#include <vector>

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

  // Hashing the targets and staged copies is what validation spends its time on: they are hashed on the
  // worker pool first, and the checks then run in plan order on what was found, so the failure reported is
  // still the first one in plan order. Only targets whose location passed the path checks are read.
  std::vector<Location> locations;
  std::exception_ptr unlocated;
  for (const PlannedChange& change : plan.changes) {
    try {
      locations.push_back(locateChecked(change.scope, change.relativePath, projectRoot));
    } catch (...) {
      unlocated = std::current_exception();
      break;
    }
  }
  struct Found {
    std::optional<std::string> hash;
    bool missing = false;
    std::exception_ptr error;
    std::optional<RemovalRefusal> refusal;  // of a folder the change replaces or removes
  };
  const auto stagedCopy = [&](const PlannedChange& change) {
    return Path(stagingRoot.string() + "/" + change.relativePath);
  };
  // Index 2i: the target of change i; 2i + 1: its staged copy (looked at through links, as apply copies it).
  const std::vector<Found> found = workerPool_.map(2 * locations.size(), [&](std::size_t at) {
    Found result;
    try {
      const PlannedChange& change = plan.changes[at / 2];
      if (at % 2 == 0) {
        result.hash = currentContentHash(locations[at / 2].target, change.beforeHash ? &result.refusal : nullptr);
      } else if (!change.afterHash ||
                 FileTransactionAction::parse(change.action) == FileTransactionAction::Value::remove) {
        // Not looked at below.
      } else if (const Path staged = stagedCopy(change);
                 fileManager_.statInfo(staged).type == FileType::missing) {
        result.missing = true;
      } else {
        result.hash = currentContentHash(staged);
      }
    } catch (...) {
      result.error = std::current_exception();
    }
    return result;
  });
  const auto hashOf = [&](std::size_t at) {
    if (found[at].error) std::rethrow_exception(found[at].error);
    return found[at].hash;
  };

  std::set<std::string> keys;
  for (std::size_t index = 0; index < plan.changes.size(); ++index) {
    const PlannedChange& change = plan.changes[index];
    if (index == locations.size()) std::rethrow_exception(unlocated);
    if (!keys.insert(backupKey(change.relativePath)).second) {
      throw FileTransactionError::invalidStaging(change.relativePath);
    }
    if (hashOf(2 * index) != change.beforeHash) throw FileTransactionError::staleFile(change.relativePath);
    const auto action = FileTransactionAction::parse(change.action);
    if (action == FileTransactionAction::Value::remove) {
      if (!change.beforeHash || change.afterHash) throw FileTransactionError::invalidStaging(change.relativePath);
      continue;
    }
    if (!action || !change.afterHash) throw FileTransactionError::invalidStaging(change.relativePath);
    if (found[2 * index + 1].missing || hashOf(2 * index + 1) != change.afterHash) {
      throw FileTransactionError::invalidStaging(stagedCopy(change).string());
    }
  }

  for (const PlannedObservation& observation : plan.observations.value_or(std::vector<PlannedObservation>{})) {
    const Location location = locateChecked(observation.scope, observation.relativePath, projectRoot);
    if (currentContentHash(location.target) != observation.contentHash) {
      throw FileTransactionError::staleFile(observation.relativePath);
    }
  }

  // An old folder goes away entry by entry once it is aside; one entry the file system would keep (marked
  // immutable, say) is named now, where the user finds it, before anything is written. The walk that hashed the
  // folder above noted it.
  for (std::size_t at = 0; at < found.size(); at += 2) {
    if (const auto& refusal = found[at].refusal) {
      throw PlatformError("remove", refusal->entry, refusal->errorNumber);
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
