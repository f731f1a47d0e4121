#pragma once

// The question asked before a plan is applied, over the plan sheet: the window's confirmation with the
// kind's confirmation title and message, "返回审阅" as its cancel button and the destructive button titled
// like the sheet's approve button. Beyond the shared dialog, "返回审阅" is also the default button, so
// Return goes back to the review like Escape does; neither ever applies a plan, only a click on (or Space
// over) the destructive button does.

#include "LumarcApp/Views/Components/ConfirmationDialog.hpp"

namespace lumarc {

class PlanConfirmation : public ConfirmationDialog {
  Q_OBJECT

 public:
  PlanConfirmation(const ConfirmationRequest& request, QWidget& parent);

  // Asks over `parent`; returns the open dialog, or none when a stand-in answered.
  static PlanConfirmation* ask(QWidget& parent, const QString& title, const QString& message,
                               const QString& approvalTitle, Answer answer);

  QPushButton& confirmButton() const noexcept { return *destructiveButton(); }
  QPushButton& backButton() const noexcept { return *cancelButton(); }
};

}  // namespace lumarc
