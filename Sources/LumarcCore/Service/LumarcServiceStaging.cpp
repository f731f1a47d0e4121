// The staging sweep of the facade: at start-up and before each new plan.

#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Service/StagingSweep.hpp"
#include "LumarcCore/Support/OrdinaryErrors.hpp"

namespace lumarc {

std::vector<Uuid> LumarcService::sweepStaging() const {
  return StagingSweep(paths_, planStore_, globalConfiguration_).sweep();
}

std::vector<Uuid> LumarcService::sweepStaging(const DataRootLock& held) const {
  return StagingSweep(paths_, planStore_, globalConfiguration_).sweep(held);
}

void LumarcService::sweepBeforePlanning() const {
  ignoringOrdinaryErrors([&] { sweepStaging(); });
}

}  // namespace lumarc
