/*
 * Holds the widget's minimum height at what its layout needs for the current width, measured again
 * after every resize and layout request, so that wrapped text is not squeezed. An unchanged height
 * is not set again, which stops needless relayout.
 */
#include "LumarcApp/Views/Projects/FittingColumn.hpp"

#include <QEvent>
#include <QLayout>

namespace lumarc {

bool FittingColumn::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::LayoutRequest) fit();
  return handled;
}

void FittingColumn::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fit();
}

void FittingColumn::fit() {
  if (!layout() || width() <= 0) return;
  const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                   : layout()->totalMinimumSize().height();
  if (needed > 0 && needed != minimumHeight()) setMinimumHeight(needed);
}

}  // namespace lumarc
