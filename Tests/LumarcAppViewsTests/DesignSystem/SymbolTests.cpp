/*
 * Checks that each symbol name in symbolNamesInUse() has an image that draws in the asked colour,
 * and that a name without one throws SymbolNotFoundError instead of giving an empty picture.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QSet>

#include "LumarcApp/Model/State/NavigationItem.hpp"
#include "LumarcApp/Views/DesignSystem/Symbol.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

// Every symbol name the window draws: the sections' and those the components name themselves.
QStringList symbolNamesInUse() {
  // A name that a component writes out itself has to be added here by hand; the sections' names
  // come from kAllNavigationItems below.
  QStringList names = {u"chevron.down"_s,      u"chevron.right"_s, u"magnifyingglass"_s,
                       u"xmark.circle.fill"_s, u"gearshape"_s,     u"circle.lefthalf.filled"_s,
                       u"arrow.down.circle"_s, u"lock.shield"_s,   u"rectangle.3.group"_s};
  for (const NavigationItem item : kAllNavigationItems) names << systemImage(item);
  return names;
}

TEST(Symbol, EveryNameTheWindowUsesHasAnImageThatDrawsInTheAskedColour) {
  const QColor color(0xA6, 0x47, 0x2D);
  for (const QString& name : symbolNamesInUse()) {
    Symbol symbol = Symbol::named(name);
    const QImage image = symbol.pixmap(QSize(24, 24), color, 1).toImage();
    int drawn = 0;
    bool onlyThatColor = true;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor shown = image.pixelColor(x, y);
        if (shown.alpha() == 0) continue;
        ++drawn;
        // Smoothed edge pixels are partly transparent and their colour can shift by rounding, so
        // only fully opaque pixels are compared with the asked colour.
        if (shown.alpha() == 255 && shown.rgb() != color.rgb()) onlyThatColor = false;
      }
    }
    EXPECT_GT(drawn, 20) << name.toStdString() << " draws (almost) nothing";
    EXPECT_TRUE(onlyThatColor) << name.toStdString();
  }
}

TEST(Symbol, ANameWithoutAnImageFailsLoudly) {
  // The last two look like paths: a name must not reach a file outside the symbols or be accepted
  // with a folder in front.
  for (const QString& name : {u"no.such.symbol"_s, u""_s, u"../English"_s, u"icons/globe"_s}) {
    try {
      Symbol::named(name);
      // Reached only when no exception was thrown.
      ADD_FAILURE() << "no error for \"" << name.toStdString() << '"';
    } catch (const SymbolNotFoundError& error) {
      EXPECT_EQ(error.code(), "SYMBOL_NOT_FOUND");
    }
  }
}

}  // namespace
}  // namespace lumarc
