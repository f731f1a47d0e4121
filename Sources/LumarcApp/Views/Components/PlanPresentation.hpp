#pragma once

// The one way a page hands a plan it has prepared to the window: the plan becomes the model's prepared plan
// and the plan sheet opens. No plan (the model's error line says why) changes nothing.

#include <optional>

#include "LumarcCore/Transactions/PlanStore.hpp"

namespace lumarc {

class AppModel;

void presentPlan(AppModel& model, std::optional<StoredDeploymentPlan> plan);

}  // namespace lumarc
