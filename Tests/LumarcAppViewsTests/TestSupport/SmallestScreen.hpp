#pragma once

// The smallest screen the window is made for, 1080 x 700, which the view tests' platform offers beside its
// wide primary screen (screens.json beside this file), and a window opened on it as the program opens one
// there: as large as the screen allows, frame included.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <memory>
#include <ostream>

#include "LumarcApp/Model/Preferences/AppPreferences.hpp"
#include "LumarcApp/Views/Components/ScreenRoom.hpp"
#include "LumarcApp/Views/Window/WindowPlacement.hpp"

QT_BEGIN_NAMESPACE
// Rectangles in failure messages as "x,y width x height".
inline std::ostream& operator<<(std::ostream& stream, const QRect& rect) {
  return stream << rect.x() << ',' << rect.y() << ' ' << rect.width() << 'x' << rect.height();
}
QT_END_NAMESPACE

namespace lumarc::testing {

inline QScreen& smallestScreen() {
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen->geometry().size() == QSize(1080, 700)) return *screen;
  }
  ADD_FAILURE() << "the platform offers no 1080 x 700 screen";
  return *QGuiApplication::primaryScreen();
}

// The pointer at `point` for the life of the object, back where it was after (where it stands decides which
// widgets other tests find under it).
class PointerAt {
 public:
  explicit PointerAt(QPoint point) : earlier_(QCursor::pos()) { QCursor::setPos(point); }
  ~PointerAt() { QCursor::setPos(earlier_); }
  PointerAt(const PointerAt&) = delete;
  PointerAt& operator=(const PointerAt&) = delete;

 private:
  QPoint earlier_;
};

// Places the shown `window` as a first start with the pointer on the smallest screen does.
inline std::unique_ptr<WindowPlacement> openOnSmallestScreen(QWidget& window, AppPreferences& preferences) {
  QScreen& smallest = smallestScreen();
  std::unique_ptr<WindowPlacement> placement;
  {
    const PointerAt pointer(smallest.geometry().center());
    placement = std::make_unique<WindowPlacement>(window, preferences);
  }
  QApplication::processEvents();
  EXPECT_EQ(screenOf(window), &smallest);
  EXPECT_TRUE(smallest.availableGeometry().contains(window.frameGeometry()))
      << "the window within the screen";
  return placement;
}

}  // namespace lumarc::testing
