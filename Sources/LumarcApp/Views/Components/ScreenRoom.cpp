/*
 * Finds the screens' usable areas and a window's frame, and places a window's geometry within one
 * screen. The placing works on plain rectangles, so it needs no window and no real screens.
 */
#include "LumarcApp/Views/Components/ScreenRoom.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace lumarc {

namespace {

qint64 areaOf(const QRect& rect) {
  // An empty overlap counts as 0; the product is taken in 64 bits so that it cannot overflow an
  // int.
  return rect.isValid() ? qint64(rect.width()) * rect.height() : 0;
}

}  // namespace

QList<QRect> availableScreenAreas() {
  QList<QRect> areas;
  if (const QScreen* primary = QGuiApplication::primaryScreen()) areas << primary->availableGeometry();
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen != QGuiApplication::primaryScreen()) areas << screen->availableGeometry();
  }
  return areas;
}

QScreen* screenOf(const QWidget& window) {
  if (QScreen* holding = QGuiApplication::screenAt(window.frameGeometry().center())) return holding;
  return window.screen();
}

QMargins windowFrame(const QWidget& window) {
  const QRect inner = window.geometry();
  const QRect outer = window.frameGeometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

QRect fitIntoScreens(QRect wanted, QMargins frame, const QList<QRect>& screens, QRect fallback) {
  QRect area = fallback;
  qint64 most = 0;
  for (const QRect& screen : screens) {
    const qint64 shared = areaOf(screen & wanted.marginsAdded(frame));
    // Strictly more, so of two screens with equal shares the earlier in the list wins, and without
    // any overlap the fallback stays.
    if (shared > most) {
      most = shared;
      area = screen;
    }
  }
  const QRect room = area.marginsRemoved(frame);
  QRect placed(wanted.topLeft(), wanted.size().boundedTo(room.size()));
  // In a room from 0 to 1919, a window 800 wide at 1500 ends at 2299 and is moved back to start at
  // 1120.
  if (placed.right() > room.right()) placed.moveRight(room.right());
  if (placed.bottom() > room.bottom()) placed.moveBottom(room.bottom());
  if (placed.left() < room.left()) placed.moveLeft(room.left());
  if (placed.top() < room.top()) placed.moveTop(room.top());
  return placed;
}

}  // namespace lumarc
