#include "LumarcApp/Views/Components/DetailPane.hpp"

#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "LumarcApp/Views/Components/EmptyState.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/SurfaceCard.hpp"

namespace lumarc {

namespace {

constexpr int kCardSpacing = 16;

}  // namespace

DetailPane::DetailPane(const QString& emptyIcon, const QString& emptyObjectName, QWidget* parent)
    : QWidget(parent), stack_(new QStackedLayout(this)) {
  empty_ = new EmptyState(emptyIcon, {}, {}, this);
  empty_->setObjectName(emptyObjectName);
  stack_->addWidget(empty_);
  scroll_ = new QScrollArea(this);
  plainScrolling(*scroll_);
  scroll_->viewport()->setAutoFillBackground(false);
  stack_->addWidget(scroll_);
}

void DetailPane::setEmptyTexts(const QString& title, const QString& detail) {
  empty_->setTexts(title, detail);
}

void DetailPane::showEmpty() {
  dropDetail();
  stack_->setCurrentWidget(empty_);
}

void DetailPane::showDetail(QWidget* detail) {
  dropDetail();
  scroll_->setWidget(detail);
  detail->setAutoFillBackground(false);
  stack_->setCurrentWidget(scroll_);
}

QVBoxLayout* DetailPane::detailColumn(QWidget& detail) {
  auto* column = new QVBoxLayout(&detail);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kCardSpacing);
  return column;
}

SurfaceCard* DetailPane::detailCard(bool emphasised, int spacing, QWidget* parent) {
  auto* card = new SurfaceCard(emphasised, parent);
  card->contentLayout()->setSpacing(spacing);
  card->contentLayout()->setAlignment({});
  return card;
}

void DetailPane::dropDetail() {
  if (QWidget* old = scroll_->takeWidget()) {
    old->hide();
    old->deleteLater();
  }
}

}  // namespace lumarc
