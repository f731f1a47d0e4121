// Buttons made in one appearance must be drawn right in the other after a live switch: text, fill and symbol
// are resolved again, never kept from the appearance they were made in.

#include <gtest/gtest.h>

#include <QVBoxLayout>
#include <optional>

#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

// The colour of the symbol's opaque pixels.
std::optional<QColor> symbolColor(const QPushButton& button) {
  // The pixmap is made at the button's device pixel ratio and the image is measured in device
  // pixels, so the loops cover the whole symbol on a scaled screen too.
  const QImage image = button.icon().pixmap(button.iconSize(), button.devicePixelRatioF()).toImage();
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor color = image.pixelColor(x, y);
      // Softened edge pixels are partly transparent and don't carry the plain colour, so only full
      // alpha counts. A symbol with no such pixel yields nullopt, which the caller asserts against
      // before comparing.
      if (color.alpha() == 255) return color;
    }
  }
  return std::nullopt;
}

struct ButtonCase {
  const char* name;
  ActionButton::Style style;
  // Left empty, setTint is not called and the colours of the style itself are checked.
  std::optional<AdaptiveColor> tint;
  AdaptiveColor text;    // expected
  AdaptiveColor symbol;  // expected
};

TEST(ActionButton, TextFillAndSymbolFollowALiveSwitchOfTheAppearance) {
  const std::vector<ButtonCase> cases = {
      {"plain (add a project)", ActionButton::Style::plain, std::nullopt, AppColor::ink, AppColor::ink},
      {"plain tinted (a chosen host)", ActionButton::Style::plain, AppColor::accentText, AppColor::accentText,
       AppColor::accentText},
      {"prominent", ActionButton::Style::prominent, std::nullopt, AppColor::onSelection, AppColor::onSelection},
      {"destructive", ActionButton::Style::destructive, std::nullopt, SystemColor::red, SystemColor::red},
      {"flat (new preset)", ActionButton::Style::flat, std::nullopt, AppColor::ink, AppColor::accentText},
  };
  for (const ButtonCase& test : cases) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* button = new ActionButton(u"Add"_s, test.style, u"plus"_s, &window);
    if (test.tint) button->setTint(*test.tint);
    column->addWidget(button);
    window.show();
    // Whichever appearance the button was made in, the list holds the other one, and the same
    // button is kept through all three steps.
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light, ColorScheme::dark}) {
      const testing::ScopedAppearance appearance(scheme);
      const char* shown = testing::nameOf(scheme);
      EXPECT_EQ(button->palette().color(QPalette::ButtonText), test.text.resolved(scheme)) << test.name << shown;
      const std::optional<QColor> symbol = symbolColor(*button);
      ASSERT_TRUE(symbol.has_value()) << test.name;
      // The symbol's colour is read back from drawn pixels, so a small rounding difference is
      // allowed, while palette colours must match exactly.
      EXPECT_TRUE(testing::near(*symbol, test.symbol.resolved(scheme))) << test.name << shown;
      // The fill is compared for the prominent style alone, the one expected to carry the accent.
      if (test.style == ActionButton::Style::prominent) {
        EXPECT_EQ(button->palette().color(QPalette::Button), AppColor::accent.resolved(scheme)) << shown;
      }
    }
  }
}

}  // namespace
}  // namespace lumarc
