/*
 * Puts the plan's texts into the shared confirmation dialog's request and moves both default and
 * focus to its back button.
 */
#include "LumarcApp/Views/Plans/PlanConfirmation.hpp"

#include <QPushButton>
#include <utility>

#include "LumarcApp/Model/Text/L10n.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

PlanConfirmation::PlanConfirmation(const ConfirmationRequest& request, QWidget& parent)
    : ConfirmationDialog(request, parent) {
  setObjectName(u"plan.confirmation"_s);
  // Both calls are needed: Return goes to the default button, while Space presses whichever button
  // holds the focus.
  backButton().setDefault(true);
  backButton().setFocus();
}

PlanConfirmation* PlanConfirmation::ask(QWidget& parent, const QString& title, const QString& message,
                                        const QString& approvalTitle, Answer answer) {
  const ConfirmationRequest request{title, message, approvalTitle, L10n::text(u"返回审阅"_s)};
  return present<PlanConfirmation>(parent, request, std::move(answer));
}

}  // namespace lumarc
