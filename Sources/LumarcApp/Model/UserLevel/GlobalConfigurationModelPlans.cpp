#include "LumarcApp/Model/UserLevel/GlobalConfigurationModel.hpp"

// The three user-level plans the page hands to the plan sheet. The core stores each as pending; approving
// and applying it is the application model's work, which then calls didApply().

#include <exception>
#include <functional>

#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcCore/Service/LumarcService.hpp"

namespace lumarc {
namespace {

// `make`'s plan, or none with the failure's sentence in `error`; `error` is cleared first.
std::optional<StoredDeploymentPlan> planOrError(GlobalConfigurationModel& model,
                                                const std::function<StoredDeploymentPlan()>& make) {
  model.setError(std::nullopt);
  try {
    return make();
  } catch (...) {
    model.setError(UserFacingText::error(std::current_exception()));
    return std::nullopt;
  }
}

}  // namespace

std::optional<StoredDeploymentPlan> GlobalConfigurationModel::prepareDeployment() {
  return planOrError(*this, [this] {
    // A fresh facade: it reads the library, presets and templates as they are now.
    LumarcService::Components components;
    components.globalLocations = locations_;
    const LumarcService service(paths_, std::move(components));
    return service.makeGlobalPlan(host_, draft_, takeOverExisting_);
  });
}

std::optional<StoredDeploymentPlan> GlobalConfigurationModel::prepareRestore(GlobalRestoreMode mode) {
  return planOrError(*this, [this, mode] { return manager().makeRestorePlan(host_, mode); });
}

std::optional<StoredDeploymentPlan> GlobalConfigurationModel::prepareUndo(const Uuid& operationID) {
  return planOrError(*this, [this, &operationID] { return manager().makeUndoPlan(host_, operationID); });
}

}  // namespace lumarc
