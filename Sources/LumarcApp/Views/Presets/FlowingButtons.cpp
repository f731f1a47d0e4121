/*
 * Lays out a set of buttons with one box layout whose direction is switched on each resize, by
 * comparing the summed width hints with the new width.
 */
#include "LumarcApp/Views/Presets/FlowingButtons.hpp"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QResizeEvent>
#include <algorithm>

namespace lumarc {

FlowingButtons::FlowingButtons(const std::vector<QAbstractButton*>& buttons, int spacing, QWidget* parent)
    : QWidget(parent), buttons_(buttons), layout_(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(spacing);
  for (QAbstractButton* button : buttons_) {
    // The group becomes the parent of the buttons it is given, so they are destroyed with it.
    button->setParent(this);
    layout_->addWidget(button, 0, Qt::AlignLeft);
  }
  layout_->addStretch(1);
  // Keeps the layout from setting the widget's size limits, so the narrower minimum from
  // minimumSizeHint can take effect.
  layout_->setSizeConstraint(QLayout::SetNoConstraint);
}

bool FlowingButtons::isRow() const {
  return layout_->direction() == QBoxLayout::LeftToRight;
}

QSize FlowingButtons::minimumSizeHint() const {
  QSize minimum = QWidget::minimumSizeHint();
  int widest = 0;
  for (const QAbstractButton* button : buttons_) widest = std::max(widest, button->sizeHint().width());
  minimum.setWidth(widest);
  return minimum;
}

int FlowingButtons::rowWidth() const {
  // There is one gap fewer than there are buttons: three buttons of 100 with a spacing of 10 need
  // 320. A width of 320 still gives a row, 319 a column.
  int width = layout_->spacing() * (static_cast<int>(buttons_.size()) - 1);
  for (const QAbstractButton* button : buttons_) width += button->sizeHint().width();
  return width;
}

void FlowingButtons::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QBoxLayout::Direction wanted = rowWidth() <= event->size().width() ? QBoxLayout::LeftToRight
                                                                           : QBoxLayout::TopToBottom;
  if (layout_->direction() != wanted) layout_->setDirection(wanted);
}

}  // namespace lumarc
