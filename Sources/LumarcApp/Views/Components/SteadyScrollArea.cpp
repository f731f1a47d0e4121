/*
 * Takes a focus move as the user's own only while the focused widget is still enabled and visible;
 * otherwise, or with no focused widget, both scroll positions are put back after the move.
 */
#include "LumarcApp/Views/Components/SteadyScrollArea.hpp"

#include <QApplication>
#include <QScrollBar>

namespace lumarc {

bool SteadyScrollArea::focusNextPrevChild(bool next) {
  const QWidget* leaving = QApplication::focusWidget();
  if (leaving != nullptr && leaving->isEnabled() && leaving->isVisible()) return QScrollArea::focusNextPrevChild(next);
  const int across = horizontalScrollBar()->value();
  const int down = verticalScrollBar()->value();
  const bool moved = QScrollArea::focusNextPrevChild(next);
  horizontalScrollBar()->setValue(across);
  verticalScrollBar()->setValue(down);
  return moved;
}

}  // namespace lumarc
