#include "LumarcApp/Views/DesignSystem/Confirmation.hpp"

#include <QMessageBox>
#include <QPushButton>
#include <utility>

#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/DesignSystem/MainThread.hpp"

namespace lumarc {

Confirmation::Answer& Confirmation::standIn() {
  // Set only by tests, through StandIn, on the main thread.
  static Answer replacement;
  return replacement;
}

Confirmation::StandIn::StandIn(Answer answer) : previous_(std::exchange(standIn(), std::move(answer))) {}

Confirmation::StandIn::~StandIn() { standIn() = std::move(previous_); }

bool Confirmation::ask(QWidget& parent, const ConfirmationRequest& request) {
  assertMainThread();
  if (const Answer& answer = standIn()) return answer(request);

  QMessageBox box(&parent);
  box.setWindowModality(Qt::WindowModal);
  box.setIcon(request.destructive ? QMessageBox::Warning : QMessageBox::Question);
  box.setTextFormat(Qt::PlainText);
  box.setText(request.title);
  box.setInformativeText(request.message);
  QPushButton* confirm = box.addButton(buttonText(request.confirm), QMessageBox::AcceptRole);
  QPushButton* cancel = box.addButton(buttonText(request.cancel), QMessageBox::RejectRole);
  // A push button in a dialog starts as auto-default, which lets Return press it.
  confirm->setAutoDefault(false);
  cancel->setAutoDefault(false);
  confirm->setObjectName(QStringLiteral("confirmation.confirm"));
  cancel->setObjectName(QStringLiteral("confirmation.cancel"));
  if (request.destructive) {
    // Only the text role changes; AppStyle compares the Button role to recognise an ordinary
    // button.
    QPalette palette = confirm->palette();
    palette.setColor(QPalette::ButtonText, SystemColor::red.in(parent.palette()));
    confirm->setPalette(palette);
  }
  box.setEscapeButton(cancel);
  box.exec();
  return box.clickedButton() == confirm;
}

}  // namespace lumarc
