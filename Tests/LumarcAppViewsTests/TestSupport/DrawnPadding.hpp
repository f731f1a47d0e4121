#pragma once

// The room a push button leaves between its edges and its text, read from what it draws: in its middle band,
// the first and last columns inside its edge that hold a pixel of another colour than its face (the letters'
// anti-aliased rims and its symbol count), from the left and the right edge, in logical pixels. The style's
// own margin shows 3 to 5 here; a button cut to its text 1 or 2 (its edge's 2 columns are never read).

#include <QPalette>
#include <QPushButton>
#include <algorithm>
#include <cstdlib>

#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc::testing {

// The least room beside the text of a button that answers a question the window puts to the user.
inline constexpr int kUsualButtonSidePadding = 10;

struct SidePadding {
  int left = 0;
  int right = 0;
  int least() const { return std::min(left, right); }
};

inline SidePadding drawnSidePadding(QPushButton& button) {
  const QImage image = button.grab().toImage();
  const QColor face = button.palette().color(QPalette::Active, QPalette::Button);
  // What a letter's faintest rim still differs from the face by, in its most different channel.
  constexpr int kRim = 40;
  const auto marked = [&](int x, int y) {
    const QColor color = image.pixelColor(x, y);
    return std::max({std::abs(color.red() - face.red()), std::abs(color.green() - face.green()),
                     std::abs(color.blue() - face.blue())}) > kRim;
  };
  const qreal ratio = image.devicePixelRatio();
  const int edge = qRound(2 * ratio);
  int first = -1;
  int last = -1;
  for (int x = edge; x < image.width() - edge; ++x) {
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
      if (marked(x, y)) {
        if (first < 0) first = x;
        last = x;
        break;
      }
    }
  }
  if (first < 0) return {};
  return {qRound(first / ratio), qRound((image.width() - 1 - last) / ratio)};
}

}  // namespace lumarc::testing
