#include "LumarcApp/Views/Plans/PlanConfirmation.hpp"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "LumarcApp/Model/L10n.hpp"
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kPadding = 22;
constexpr int kSpacing = 14;
constexpr int kWidth = 460;

}  // namespace

PlanConfirmation::PlanConfirmation(const QString& title, const QString& message, const QString& approvalTitle,
                                   QWidget* parent)
    : QDialog(parent),
      confirm_(new QPushButton(buttonText(approvalTitle), this)),
      back_(new QPushButton(buttonText(L10n::text(u"返回审阅"_s)), this)) {
  setObjectName(u"plan.confirmation"_s);
  setWindowTitle(title);
  setWindowModality(Qt::WindowModal);
  setFixedWidth(kWidth);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  stack->setSpacing(kSpacing);
  auto* heading = new TokenLabel(title, AppFont::heading(), AppColor::ink, this);
  heading->setObjectName(u"plan.confirmation.title"_s);
  heading->setWordWrap(true);
  stack->addWidget(heading);
  auto* text = new TokenLabel(message, AppFont::secondary(), SystemColor::secondary, this);
  text->setObjectName(u"plan.confirmation.message"_s);
  text->setWordWrap(true);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  stack->addWidget(text);

  confirm_->setObjectName(u"plan.confirm"_s);
  confirm_->setAutoDefault(false);
  confirm_->setDefault(false);
  // The destructive button says so in red.
  QPalette destructive = confirm_->palette();
  destructive.setColor(QPalette::ButtonText, SystemColor::red.in(palette()));
  confirm_->setPalette(destructive);
  back_->setObjectName(u"plan.backToReview"_s);
  back_->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(back_);
  buttons->addWidget(confirm_);
  stack->addLayout(buttons);
  back_->setFocus();

  connect(back_, &QPushButton::clicked, this, &QDialog::reject);
  connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace lumarc
