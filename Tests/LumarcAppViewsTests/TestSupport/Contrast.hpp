#pragma once

// The WCAG contrast ratio of two colours (of their relative luminances), the strongest contrast anything
// drawn in an area of a widget reaches against the colour it stands on (for text, its glyphs' cores), and how
// far a button stands out from what it stands on.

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

// A button as `window` draws it now: the ground just outside its left side, its edge (of its three outer
// columns halfway down, the pixel that differs most from that ground) and its face (just inside its top edge,
// halfway across, clear of its text). A button stands out when its edge or its face reaches 3:1 on the ground.
struct ButtonOnGround {
  QColor ground;
  QColor edge;
  QColor face;

  double ratio() const { return std::max(contrast(edge, ground), contrast(face, ground)); }
};

inline ButtonOnGround buttonOnGround(QWidget& window, const QWidget& button) {
  const QImage image = window.grab().toImage();
  const qreal scale = image.devicePixelRatio();
  const QPoint origin = button.mapTo(&window, QPoint(0, 0));
  const auto at = [&](int x, int y) { return image.pixelColor((origin + QPoint(x, y)) * scale); };
  ButtonOnGround drawn;
  const int middle = button.height() / 2;
  drawn.ground = at(-3, middle);
  drawn.face = at(button.width() / 2, 3);
  drawn.edge = drawn.face;
  for (int x = 0; x < 3; ++x) {
    const QColor candidate = at(x, middle);
    if (contrast(candidate, drawn.ground) > contrast(drawn.edge, drawn.ground)) drawn.edge = candidate;
  }
  return drawn;
}

}  // namespace lumarc::testing
