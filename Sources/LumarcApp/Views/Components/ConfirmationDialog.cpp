#include "LumarcApp/Views/Components/ConfirmationDialog.hpp"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

ConfirmationDialog::ConfirmationDialog(const QString& title, const QString& destructive, const QString& cancel,
                                       QWidget* parent, const QString& message)
    : QDialog(parent) {
  setObjectName(u"confirmation"_s);
  setWindowModality(Qt::WindowModal);
  setWindowTitle(title);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(16);
  auto* heading = new TokenLabel(title, AppFont::heading(), AppColor::ink, this);
  heading->setObjectName(u"confirmation.title"_s);
  heading->setWordWrap(true);
  column->addWidget(heading);
  if (!message.isEmpty()) {
    auto* text = new TokenLabel(message, AppFont::secondary(), SystemColor::secondary, this);
    text->setObjectName(u"confirmation.message"_s);
    text->setWordWrap(true);
    column->addWidget(text);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  cancel_ = new QPushButton(buttonText(cancel), this);
  cancel_->setObjectName(u"confirmation.cancel"_s);
  destructive_ = new QPushButton(buttonText(destructive), this);
  destructive_->setObjectName(u"confirmation.destructive"_s);
  QPalette danger = destructive_->palette();
  danger.setColor(QPalette::ButtonText, SystemColor::red.in(danger));
  destructive_->setPalette(danger);
  for (QPushButton* button : {cancel_, destructive_}) {
    button->setAutoDefault(false);
    button->setDefault(false);
    buttons->addWidget(button);
  }
  column->addLayout(buttons);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(destructive_, &QPushButton::clicked, this, &QDialog::accept);
  connect(this, &QDialog::finished, this, [this](int result) { emit answered(result == QDialog::Accepted); });
}

ConfirmationDialog* ConfirmationDialog::ask(QWidget& parent, const QString& title, const QString& destructive,
                                            const QString& cancel, std::function<void()> onDestructive,
                                            const QString& message) {
  auto* dialog = new ConfirmationDialog(title, destructive, cancel, &parent, message);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &ConfirmationDialog::answered, &parent, [onDestructive = std::move(onDestructive)](bool chosen) {
    if (chosen) onDestructive();
  });
  dialog->open();
  return dialog;
}

}  // namespace lumarc
