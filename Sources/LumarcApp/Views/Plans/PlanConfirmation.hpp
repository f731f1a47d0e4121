#pragma once

// The question asked before a plan is applied, over the plan sheet: the kind's confirmation title and
// message, then "返回审阅" and the destructive button titled like the sheet's approve button. "返回审阅" is
// the default button and what Escape does, so neither Return nor Escape ever applies a plan; only a click on
// (or Space over) the destructive button does. It finishes accepted only through that button.

#include <QDialog>

class QPushButton;

namespace lumarc {

class PlanConfirmation : public QDialog {
 public:
  PlanConfirmation(const QString& title, const QString& message, const QString& approvalTitle,
                   QWidget* parent);

  QPushButton& confirmButton() const noexcept { return *confirm_; }
  QPushButton& backButton() const noexcept { return *back_; }

 private:
  QPushButton* confirm_;
  QPushButton* back_;
};

}  // namespace lumarc
