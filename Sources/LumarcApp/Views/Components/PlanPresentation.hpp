#pragma once

// The one way a page hands a plan it has prepared to the window: the plan becomes the model's prepared plan
// and the plan sheet opens. No plan (the model's error line says why) changes nothing.
//
// The lists of plans waiting for review mark a plan that no longer fits the files (the model's changedPlans)
// with one red line under it, the plan sheet's own (planMismatchLine): what changed, and whether the plan
// writes it, only read it, or finds its changes there already; its review opens the sheet in the form of a plan that
// cannot be approved, from where it can be discarded.

#include <QString>
#include <optional>

#include "LumarcCore/Transactions/PlanStore.hpp"

class QWidget;

namespace lumarc {

class AppModel;

void presentPlan(AppModel& model, std::optional<StoredDeploymentPlan> plan);

// The red line of a listed plan that can no longer be approved; none for every other plan.
QWidget* changedPlanNote(const AppModel& model, const StoredDeploymentPlan& plan, QWidget* parent);

// Whether a listed plan can no longer be approved (the model's changedPlans).
bool isBlockedPlan(const AppModel& model, const StoredDeploymentPlan& plan);
// The mark of such a plan in a list ("plan.blockedMark"): a red warning symbol and the sheet's own badge,
// "无法批准", so that it never looks like a plan that waits for approval.
QWidget* blockedPlanMark(QWidget* parent);
// The buttons of a listed plan, its main button last (`prefix` + "reviewPlan." / "discardPlan." + its
// identifier): for a plan that can be approved, `review` (its text) opens its sheet; for one that cannot, the
// main button is "放弃计划", which takes it away at once (AppModel::discardPendingPlan), above "查看", which
// opens its sheet.
QWidget* listedPlanButtons(AppModel& model, const StoredDeploymentPlan& plan, const QString& prefix,
                           const QString& review, bool prominentReview, QWidget* parent);

}  // namespace lumarc
