/*
 * Switches a stacked layout between an empty state and the caller's detail. The pane has two
 * modes, told apart by whether scroll_ exists: with it the detail lives inside the scroll area,
 * without it directly in the stack and in shown_. Both ways of changing the content first let go
 * of the old detail through dropDetail.
 */
#include "LumarcApp/Views/Components/DetailPane.hpp"

#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <utility>

#include "LumarcApp/Views/Components/EmptyState.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/SteadyScrollArea.hpp"
#include "LumarcApp/Views/Components/SurfaceCard.hpp"

namespace lumarc {

namespace {

constexpr int kCardSpacing = 16;

}  // namespace

DetailPane::DetailPane(Scrolling scrolling, const QString& emptyIcon, const QString& emptyObjectName,
                       QWidget* parent)
    : QWidget(parent), stack_(new QStackedLayout(this)) {
  empty_ = new EmptyState(emptyIcon, {}, {}, this);
  empty_->setObjectName(emptyObjectName);
  // The first widget added to a stacked layout becomes the current one, so a new pane starts out
  // empty.
  stack_->addWidget(empty_);
  if (scrolling == Scrolling::withColumn) return;
  scroll_ = new SteadyScrollArea(this);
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
  // Must come before setWidget, which deletes the scroll area's previous widget on the spot,
  // perhaps while one of its buttons is still handling a click.
  dropDetail();
  detail->setAutoFillBackground(false);
  if (!scroll_) {
    shown_ = detail;
    stack_->addWidget(detail);
    stack_->setCurrentWidget(detail);
    return;
  }
  scroll_->setWidget(detail);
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
  // Either way the pane forgets the detail here: takeWidget gives up ownership, and the exchange
  // clears shown_, so a second call finds nothing to drop.
  QWidget* old = scroll_ ? scroll_->takeWidget() : std::exchange(shown_, nullptr);
  if (old) {
    // Matters only for a detail placed directly in the stack; one taken from the scroll area was
    // not in this layout, and the call does nothing.
    stack_->removeWidget(old);
    old->hide();
    // Out of the pane at once, as the scroll area hands its widget back: a search of the pane finds only the
    // detail now shown.
    old->setParent(nullptr);
    old->deleteLater();
  }
}

}  // namespace lumarc
