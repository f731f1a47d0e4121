#pragma once

// Turns the mouse wheel over a point of a window as the platform delivers a user's turn: to the widget under
// the pointer, then to each widget above it in turn until one accepts the event (QApplication's rule for a
// turn of the wheel; an event a test sends itself would stop at the first widget, accepted or not).

#include <QApplication>
#include <QPoint>
#include <QWheelEvent>
#include <QWidget>

namespace lumarc::testing {

// One notch is 120 eighths of a degree; negative notches turn the wheel towards the user, which scrolls
// down. Returns whether a widget took the turn.
inline bool turnWheel(QWidget& window, QPoint point, int notches = -1) {
  QWidget* under = window.childAt(point);
  for (QWidget* widget = under != nullptr ? under : &window; widget != nullptr;
       widget = widget->parentWidget()) {
    QWheelEvent turn(QPointF(widget->mapFrom(&window, point)), QPointF(window.mapToGlobal(point)), QPoint(),
                     QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    turn.ignore();
    QApplication::sendEvent(widget, &turn);
    if (turn.isAccepted()) {
      QApplication::processEvents();
      return true;
    }
    if (widget->isWindow()) break;
  }
  return false;
}

}  // namespace lumarc::testing
