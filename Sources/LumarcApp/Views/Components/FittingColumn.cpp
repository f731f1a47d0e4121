#include "LumarcApp/Views/Components/FittingColumn.hpp"

#include <QEvent>
#include <QLayout>
#include <algorithm>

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
  layout()->activate();
  // Never less than what the sections ask for unwrapped: a section whose height does not follow its width
  // (a button row with its own layout) still gets its whole height.
  int needed = std::max(layout()->totalMinimumSize().height(), layout()->totalSizeHint().height());
  if (layout()->hasHeightForWidth()) needed = std::max(needed, layout()->totalHeightForWidth(width()));
  if (needed > 0 && needed != minimumHeight()) setMinimumHeight(needed);
}

}  // namespace lumarc
