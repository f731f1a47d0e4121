#include "LumarcApp/Views/Components/PlanPresentation.hpp"

#include "LumarcApp/Model/Plans/PlanReview.hpp"
#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/PathLabel.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

void presentPlan(AppModel& model, std::optional<StoredDeploymentPlan> plan) {
  if (!plan) return;
  model.setPreparedPlan(std::move(plan));
  model.setPlanPresented(true);
}

QWidget* changedPlanNote(const AppModel& model, const StoredDeploymentPlan& plan, QWidget* parent) {
  const auto found = model.changedPlans().find(plan.id().string());
  if (found == model.changedPlans().end()) return nullptr;
  // The plan sheet's own line for the plan, so that the list and the sheet never disagree about why. The file's
  // path may be longer than the list is wide: it wraps after its folders, and is copied whole.
  auto* note = new PathLabel(planMismatchLine(found->second), AppFont::secondary(), SystemColor::red, parent);
  note->setObjectName(u"plan.changedNote"_s);
  return note;
}

}  // namespace lumarc
