#pragma once

// Helpers of the view tests: switching the appearance for one test, reading drawn pixels, and colours that
// print as hexadecimal in failure messages.

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <ostream>

#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/WindowAppearance.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QColor& color, std::ostream* stream) {
  *stream << color.name(QColor::HexArgb).toStdString();
}
QT_END_NAMESPACE

namespace lumarc::testing {

inline QApplication& application() {
  return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

// Draws the window in `scheme` for the life of the object; light again after.
class ScopedAppearance {
 public:
  explicit ScopedAppearance(ColorScheme scheme) { applyAppearance(application(), scheme); }
  ~ScopedAppearance() { applyAppearance(application(), ColorScheme::light); }
  ScopedAppearance(const ScopedAppearance&) = delete;
  ScopedAppearance& operator=(const ScopedAppearance&) = delete;
};

inline const char* nameOf(ColorScheme scheme) {
  return scheme == ColorScheme::dark ? "dark" : "light";
}

// Shows the window at `size` and makes it the active one, as a user's window is: keyboard shortcuts and
// focus work only there. False when the platform did not activate it.
inline bool showActive(QWidget& window, QSize size) {
  window.resize(size);
  window.show();
  window.activateWindow();
  return QTest::qWaitForWindowActive(&window);
}

// Lets the layouts that depend on a width (wrapping labels, flowing rows, an item view's delayed layout)
// settle as they do in a running program before anything is measured or pictured.
inline void settleLayouts() {
  // A change travels up one layout per pass (a list's rows, its scroll area, the card, the page): enough passes
  // for the deepest page.
  for (int pass = 0; pass < 8; ++pass) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
  }
}

// What the widget draws now (its background included), as an image of device pixels.
inline QImage rendered(QWidget& widget) {
  return widget.grab().toImage();
}

inline QColor pixel(const QImage& image, QPoint point) {
  return image.pixelColor(point);
}

// `over` drawn at `opacity` on the opaque `under`.
inline QColor blended(const QColor& over, qreal opacity, const QColor& under) {
  const auto channel = [&](int top, int bottom) { return qRound(top * opacity + bottom * (1 - opacity)); };
  return QColor(channel(over.red(), under.red()), channel(over.green(), under.green()),
                channel(over.blue(), under.blue()));
}

// Equal up to `tolerance` in every channel (antialiasing and rounding of blended colours).
inline bool near(const QColor& actual, const QColor& expected, int tolerance = 2) {
  return std::abs(actual.red() - expected.red()) <= tolerance &&
         std::abs(actual.green() - expected.green()) <= tolerance &&
         std::abs(actual.blue() - expected.blue()) <= tolerance;
}

}  // namespace lumarc::testing
