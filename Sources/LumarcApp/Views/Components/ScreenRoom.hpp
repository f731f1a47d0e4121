#pragma once

// The room the screens leave a window: what of each screen windows may use (QScreen::availableGeometry, less
// panels and docks), the frame the window manager draws around a window, and fitting a window's geometry into
// one screen. Used by the main window and by the sheets opened over it, so that neither stands out past the
// screen on the smallest one.

#include <QList>
#include <QMargins>
#include <QRect>

class QScreen;
class QWidget;

namespace lumarc {

// The available areas of the screens there are now, the primary screen's first.
QList<QRect> availableScreenAreas();

// The screen that holds the middle of the top-level `window`, else the one Qt puts it on (which may lag
// behind a move on some platforms).
QScreen* screenOf(const QWidget& window);

// The frame drawn around the top-level `window`; none until the window manager has framed it.
QMargins windowFrame(const QWidget& window);

// `wanted` (a window's geometry without its frame) within one of `screens`: the one that holds most of it
// with its frame, else `fallback`; shrunk to the room that screen leaves less `frame`, then moved in as far
// as needed.
QRect fitIntoScreens(QRect wanted, QMargins frame, const QList<QRect>& screens, QRect fallback);

}  // namespace lumarc
