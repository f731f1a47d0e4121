// The staging sweep of the facade: at start-up and before each new plan, always after the marking of
// finished applies under the same hold of the data-root lock.

#include <optional>

#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Service/StagingSweep.hpp"
#include "LumarcCore/Support/OrdinaryErrors.hpp"

namespace lumarc {

std::vector<Uuid> LumarcService::sweepStaging() const {
  const std::optional<DataRootLock> held = DataRootLock::tryAcquire(dataRoot());
  if (!held) return {};
  return sweepStaging(*held);
}

std::vector<Uuid> LumarcService::sweepStaging(const DataRootLock& held) const {
  // Only the plans whose folders would go now need their finished applies marked first: the sweep of every
  // planning call reads no other plan record and no journal while there are none.
  const std::vector<StoredDeploymentPlan> expired =
      StagingSweep(paths_, planStore_, globalConfiguration_).expiredApproved();
  return sweepKeeping(held, markFinishedApplies(held, expired));
}

std::vector<Uuid> LumarcService::sweepKeeping(const DataRootLock& held, const FinishedApplyMarking& marking,
                                              const std::optional<std::set<Uuid>>& unfinishedPlans) const {
  std::vector<Uuid> kept;
  for (const FinishedApplyMarking::Failure& failure : marking.failures) kept.push_back(failure.planID);
  return StagingSweep(paths_, planStore_, globalConfiguration_).sweep(held, kept, unfinishedPlans);
}

void LumarcService::sweepBeforePlanning() const {
  ignoringOrdinaryErrors([&] { sweepStaging(); });
}

}  // namespace lumarc
