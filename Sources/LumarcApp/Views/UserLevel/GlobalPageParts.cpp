#include "LumarcApp/Views/UserLevel/GlobalPageParts.hpp"

#include <QSizePolicy>

#include "LumarcApp/Model/AppModel.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

TokenLabel* makePathLine(const QString& path, QWidget* parent) {
  auto* line = new TokenLabel(path, AppFont::code(), SystemColor::secondary, parent);
  line->setWordWrap(true);
  line->setTextInteractionFlags(Qt::TextSelectableByMouse);
  line->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  return line;
}

void presentPlan(AppModel& model, std::optional<StoredDeploymentPlan> plan) {
  if (!plan) return;
  model.setPreparedPlan(std::move(plan));
  model.setPlanPresented(true);
}

}  // namespace lumarc
