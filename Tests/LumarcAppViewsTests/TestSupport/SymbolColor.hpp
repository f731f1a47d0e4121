#pragma once

// The colour a button's symbol is drawn in, for tests that switch the appearance and check that a symbol
// follows: its most opaque pixel (a thin outline may have none fully opaque).

#include <QAbstractButton>
#include <QColor>
#include <QImage>

namespace lumarc::testing {

inline QColor symbolColor(const QAbstractButton& button) {
  const QImage image = button.icon().pixmap(button.iconSize(), button.devicePixelRatioF()).toImage();
  QColor strongest(0, 0, 0, 0);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y).alpha() > strongest.alpha()) strongest = image.pixelColor(x, y);
    }
  }
  return strongest;
}

}  // namespace lumarc::testing
