#pragma once

// What of a widget a user sees in its window without scrolling: its rectangle in the window, cut to what each
// scroll area it lies in shows of it and to the window. Empty when none of it shows or it is hidden.

#include <QRect>
#include <QScrollArea>
#include <QWidget>

namespace lumarc::testing {

inline QRect shownPart(const QWidget& widget, const QWidget& window) {
  if (!widget.isVisibleTo(&window)) return {};
  QRect rect(widget.mapTo(&window, QPoint(0, 0)), widget.size());
  for (const QWidget* up = widget.parentWidget(); up != nullptr && up != &window; up = up->parentWidget()) {
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(up)) {
      rect &= QRect(area->viewport()->mapTo(&window, QPoint(0, 0)), area->viewport()->size());
    }
  }
  return rect & window.rect();
}

// Whether all of `widget` is in view.
inline bool wholeInView(const QWidget& widget, const QWidget& window) {
  return !shownPart(widget, window).isEmpty() && shownPart(widget, window).size() == widget.size();
}

}  // namespace lumarc::testing
