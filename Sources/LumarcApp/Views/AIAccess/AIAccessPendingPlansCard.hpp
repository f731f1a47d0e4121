#pragma once

// The pending plans card of the AI access page ("aiAccess.pendingPlans"): every plan the model last found
// waiting for review, of any kind and in the model's order (newest first), named by what it does (PlanName:
// what it adds and removes, its project, hosts and when it was made), with its project path, how long it
// stays valid and "审阅计划" ("aiAccess.reviewPlan.<plan id>"), which opens the plan sheet on it; a plan that
// can no longer be approved carries its mark instead of the validity, and "放弃计划" as its main button
// ("aiAccess.discardPlan.<plan id>", listedPlanButtons). The card
// is hidden while nothing waits; a plan that expires while shown stays listed until the next re-read.
// Main thread only.

#include "LumarcApp/Views/Components/SurfaceCard.hpp"

class QVBoxLayout;

namespace lumarc {

class AppModel;
class TokenLabel;

class AIAccessPendingPlansCard : public SurfaceCard {
  Q_OBJECT

 public:
  explicit AIAccessPendingPlansCard(AppModel& model, QWidget* parent = nullptr);

  // Lists the model's pending plans again.
  void showPlans();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  AppModel& model_;
  TokenLabel* heading_;
  TokenLabel* count_;
  QVBoxLayout* rows_;
};

}  // namespace lumarc
