// Plans the user will not approve: where a stored plan no longer fits the disk, and taking one out of the
// store with its staged content.

#include "LumarcCore/Records/LumarcCodedError.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Support/OrdinaryErrors.hpp"

namespace lumarc {

std::optional<Path> LumarcService::changedTarget(const StoredDeploymentPlan& stored) const {
  // A plugin plan's command reads the plugin's state again before it runs, and refuses a change there.
  if (planTypeOf(stored.plan) == kPlanTypePluginLifecycle) return std::nullopt;
  return executor_.changedTarget(stored.plan);
}

bool LumarcService::operationNamesPlan(const Uuid& planID) const {
  const FileManager& fileManager = executor_.fileManager();
  const Path& operations = executor_.operationsRoot();
  if (fileManager.lstatInfo(operations).type == FileType::missing) return false;
  for (const std::string& name : fileManager.listNames(operations)) {
    const std::optional<Uuid> operationID = Uuid::parse(name);
    if (!operationID || operationID->string() != name) continue;
    try {
      if (executor_.loadJournal(*operationID).planID == planID) return true;
      continue;
    } catch (const LumarcCodedError&) {
      // Not a file transaction: a plugin command's operation, or a journal that cannot be read.
    }
    try {
      if (pluginLifecycle_.loadOperation(*operationID).planID == planID) return true;
    } catch (const LumarcCodedError&) {
      // Neither can be read: whose it is stays unknown, so the plan is kept for recovery to settle.
      return true;
    }
  }
  return false;
}

void LumarcService::discardPlan(const Uuid& planID, const std::string& digest) const {
  const DataRootLock held(dataRoot());
  const StoredDeploymentPlan stored = planStore_.load(planID);
  if (stored.plan.digest != digest) throw DeploymentPlanStoreError::digestMismatch();
  // An approved plan may have been carried out by an apply that died before marking it: recovery settles
  // that from the plan's record and staged content, which therefore stay.
  if (stored.approvalState == DeploymentApprovalState::approved && operationNamesPlan(planID)) {
    throw DeploymentPlanStoreError::invalidState("an operation names plan " + planID.string());
  }
  planStore_.discard(planID, digest, held);
  // Only the folder the planners stage into for this plan; a record naming another place is not followed.
  const Path staging = paths_.stagingRoot() / planID.string();
  if (FileManager::standardize(Path(stored.stagingPath)) != FileManager::standardize(staging)) return;
  // A folder left behind belongs to no stored plan, and the sweep removes it in time.
  ignoringOrdinaryErrors([&] { executor_.fileManager().removeIfPresent(staging); });
}

}  // namespace lumarc
