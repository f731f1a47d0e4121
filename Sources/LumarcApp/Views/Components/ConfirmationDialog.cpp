#include "LumarcApp/Views/Components/ConfirmationDialog.hpp"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kPadding = 22;
constexpr int kSpacing = 14;
// Wide enough for a path in the message; the texts wrap inside.
constexpr int kWidth = 460;

}  // namespace

ConfirmationDialog::ConfirmationDialog(const ConfirmationRequest& request, QWidget& parent)
    : QDialog(&parent),
      destructive_(new ActionButton(request.confirm, ActionButton::Style::destructive, {}, this)),
      cancel_(new QPushButton(buttonText(request.cancel), this)) {
  setObjectName(u"confirmation"_s);
  setWindowModality(Qt::WindowModal);
  setWindowTitle(request.title);
  setFixedWidth(kWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  column->setSpacing(kSpacing);
  auto* heading = new TokenLabel(request.title, AppFont::heading(), AppColor::ink, this);
  heading->setObjectName(u"confirmation.title"_s);
  heading->setWordWrap(true);
  column->addWidget(heading);
  if (!request.message.isEmpty()) {
    auto* text = new TokenLabel(request.message, AppFont::secondary(), SystemColor::secondary, this);
    text->setObjectName(u"confirmation.message"_s);
    text->setWordWrap(true);
    // Lets the user copy a path or name out of the message.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text);
  }

  destructive_->setObjectName(u"confirmation.destructive"_s);
  cancel_->setObjectName(u"confirmation.cancel"_s);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  // A push button inside a dialog is auto-default unless told otherwise, and Return would then
  // press it. The list also sets the order: cancel on the left, the destructive button on the
  // right.
  for (QPushButton* button : {cancel_, destructive_}) {
    button->setAutoDefault(false);
    button->setDefault(false);
    buttons->addWidget(button);
  }
  column->addLayout(buttons);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(destructive_, &QPushButton::clicked, this, &QDialog::accept);
  // Any result other than Accepted counts as false, so Escape and closing the window need no
  // handling of their own.
  connect(this, &QDialog::finished, this, [this](int result) { emit answered(result == QDialog::Accepted); });
}

// The returned dialog deletes itself once closed, so a caller that keeps the pointer must not use
// it after the answer.
ConfirmationDialog* ConfirmationDialog::ask(QWidget& parent, const ConfirmationRequest& request,
                                            Answer answer) {
  return present<ConfirmationDialog>(parent, request, std::move(answer));
}

bool ConfirmationDialog::answerInAdvance(const ConfirmationRequest& request, const Answer& answer) {
  const auto& choose = StandIn::current();
  if (!choose) return false;
  const bool confirmed = choose(request);
  // Runs before ask returns, unlike the answer of an open dialog, so callers cannot rely on code
  // after ask running first. An empty answer is allowed.
  if (answer) answer(confirmed);
  return true;
}

void ConfirmationDialog::openWith(Answer answer) {
  setAttribute(Qt::WA_DeleteOnClose);
  // With the parent as context, Qt drops the connection when the parent is destroyed, so an answer
  // that captures it is not called afterwards.
  if (answer) connect(this, &ConfirmationDialog::answered, parentWidget(), std::move(answer));
  open();
}

}  // namespace lumarc
