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

int FittingColumn::leastHeight(int width) const {
  return std::max(layout()->totalMinimumSize().height(), layout()->minimumHeightForWidth(width));
}

// A scroll area sizes a column whose layout wraps text by its height for the width; asking only for the
// least height, the parts stretch into the rest of the window instead of being laid out at their whole height.
int FittingColumn::heightForWidth(int width) const {
  if (asks_ == Asks::leastHeight && layout()) return leastHeight(width);
  return QWidget::heightForWidth(width);
}

void FittingColumn::fit() {
  if (!layout() || width() <= 0) return;
  layout()->activate();
  if (asks_ == Asks::leastHeight) {
    const int least = leastHeight(width());
    if (least > 0 && least != minimumHeight()) setMinimumHeight(least);
    return;
  }
  // Never less than what the sections ask for unwrapped: a section whose height does not follow its width
  // (a button row with its own layout) still gets its whole height.
  int needed = std::max(layout()->totalMinimumSize().height(), layout()->totalSizeHint().height());
  if (layout()->hasHeightForWidth()) needed = std::max(needed, layout()->totalHeightForWidth(width()));
  if (needed > 0 && needed != minimumHeight()) setMinimumHeight(needed);
}

}  // namespace lumarc
