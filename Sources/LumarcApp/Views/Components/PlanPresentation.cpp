#include "LumarcApp/Views/Components/PlanPresentation.hpp"

#include "LumarcApp/Model/State/AppModel.hpp"

namespace lumarc {

void presentPlan(AppModel& model, std::optional<StoredDeploymentPlan> plan) {
  if (!plan) return;
  model.setPreparedPlan(std::move(plan));
  model.setPlanPresented(true);
}

}  // namespace lumarc
