/*
 * Keeps badges in one box layout whose direction flips between row and column. Each resize
 * compares the width the badges need side by side with the width given, and the layout is changed
 * only when the answer differs from the last one. Three vectors, grown together by addBadge,
 * describe each badge under a shared index.
 */
#include "LumarcApp/Views/Projects/AdaptiveBadgeRow.hpp"

#include <QBoxLayout>
#include <QResizeEvent>
#include <algorithm>

namespace lumarc {

namespace {

constexpr int kRowSpacing = 8;
constexpr int kColumnSpacing = 6;

}  // namespace

AdaptiveBadgeRow::AdaptiveBadgeRow(QWidget* parent)
    : QWidget(parent), layout_(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(kRowSpacing);
  // This trailing stretch holds the badges at the leading edge; addBadge inserts before it, hence
  // count() - 1.
  layout_->addStretch(1);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void AdaptiveBadgeRow::addBadge(QWidget* badge, int reservedWidth) {
  badge->setParent(this);
  badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  layout_->insertWidget(layout_->count() - 1, badge, 0, stacked_ ? Qt::AlignLeft : Qt::AlignVCenter);
  badges_.push_back(badge);
  reserved_.push_back(reservedWidth);
  shortening_.push_back(false);
}

void AdaptiveBadgeRow::addShorteningBadge(QWidget* badge) {
  addBadge(badge);
  // Must follow addBadge, which sets a fixed size policy and records the badge as not shortening.
  badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  shortening_.back() = true;
}

QSize AdaptiveBadgeRow::minimumSizeHint() const {
  int widest = 0;
  for (std::size_t index = 0; index < badges_.size(); ++index) {
    const QWidget& badge = *badges_[index];
    const int needs = shortening_[index] ? badge.minimumSizeHint().width() : badge.sizeHint().width();
    widest = std::max({widest, needs, reserved_[index]});
  }
  return {widest, layout_->totalMinimumSize().height()};
}

void AdaptiveBadgeRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange(event->size().width());
}

// Badges 100 and 80 wide, the second with 120 reserved, need 100 + 120 + 8 = 228: they stand side
// by side at 228 and stack at 227. The row spacing is counted even while stacked, so the result
// depends on the width alone and cannot flip back and forth.
void AdaptiveBadgeRow::arrange(int width) {
  int needed = 0;
  for (std::size_t index = 0; index < badges_.size(); ++index) {
    needed += std::max(badges_[index]->sizeHint().width(), reserved_[index]);
  }
  needed += kRowSpacing * std::max<int>(0, static_cast<int>(badges_.size()) - 1);
  const bool stack = needed > width;
  if (stack == stacked_) return;
  stacked_ = stack;
  layout_->setDirection(stack ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  layout_->setSpacing(stack ? kColumnSpacing : kRowSpacing);
  for (QWidget* badge : badges_) layout_->setAlignment(badge, stack ? Qt::AlignLeft : Qt::AlignVCenter);
  updateGeometry();
}

}  // namespace lumarc
