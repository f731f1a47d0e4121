/*
 * Stacks a symbol, a title and a detail between two equal stretches, which keep the group in the
 * middle of whatever height is offered. The labels start empty and take their words from setTexts,
 * in the constructor as on later changes.
 */
#include "LumarcApp/Views/Components/EmptyState.hpp"

#include <QVBoxLayout>
#include <initializer_list>

#include "LumarcApp/Views/Components/SymbolView.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

namespace {

constexpr int kPadding = 40;
constexpr int kSpacing = 12;
constexpr int kSymbolSize = 28;
constexpr int kDetailMaximumWidth = 360;

}  // namespace

EmptyState::EmptyState(const QString& icon, const QString& title, const QString& detail, QWidget* parent)
    : QWidget(parent),
      symbol_(new SymbolView(icon, kSymbolSize, AppColor::accentText, this)),
      title_(new TokenLabel({}, AppFont::heading(), AppColor::ink, this)),
      detail_(new TokenLabel({}, AppFont::body(), SystemColor::secondary, this)) {
  title_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  detail_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  detail_->setWrapWidth(kDetailMaximumWidth);

  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  stack->setSpacing(kSpacing);
  stack->addStretch(1);
  // The list's type is spelled out because the pointers differ in type and none could be deduced.
  // The alignment lets each part keep its own width instead of being stretched across the column.
  for (QWidget* part : std::initializer_list<QWidget*>{symbol_, title_, detail_}) {
    stack->addWidget(part, 0, Qt::AlignHCenter);
  }
  stack->addStretch(1);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setTexts(title, detail);
}

void EmptyState::setPadding(int padding) {
  layout()->setContentsMargins(padding, padding, padding, padding);
}

void EmptyState::setTexts(const QString& title, const QString& detail) {
  title_->setText(title);
  detail_->setText(detail);
}

}  // namespace lumarc
