#pragma once

// The WCAG contrast ratio of two colours (of their relative luminances), and the strongest contrast anything
// drawn in an area of a widget reaches against the colour it stands on: for text, its glyphs' cores.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace lumarc::testing {

inline double luminance(const QColor& color) {
  const auto channel = [](int value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(color.red()) + 0.7152 * channel(color.green()) + 0.0722 * channel(color.blue());
}

inline double contrast(const QColor& one, const QColor& other) {
  const double a = luminance(one);
  const double b = luminance(other);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// `area` in `window`'s coordinates, measured in what the window draws now against `ground`.
inline double strongestContrast(QWidget& window, const QRect& area, const QColor& ground) {
  const QImage image = window.grab().toImage();
  const qreal scale = image.devicePixelRatio();
  double strongest = 1;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      strongest = std::max(strongest, contrast(image.pixelColor(QPoint(x, y) * scale), ground));
    }
  }
  return strongest;
}

}  // namespace lumarc::testing
