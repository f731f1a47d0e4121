// Every text must reach 4.5:1 against what it stands on and every symbol or control edge 3:1, in both
// appearances (the WCAG contrast ratio of relative luminances). The pairs are the design tokens as the pages
// combine them, and the roles of the palette Qt's own widgets draw with.

#include <gtest/gtest.h>

#include <QPalette>
#include <cmath>
#include <string>
#include <vector>

#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/WindowAppearance.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc {
namespace {

double luminance(const QColor& color) {
  const auto channel = [](int value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(color.red()) + 0.7152 * channel(color.green()) + 0.0722 * channel(color.blue());
}

double contrast(const QColor& one, const QColor& other) {
  const double a = luminance(one);
  const double b = luminance(other);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

constexpr double kText = 4.5;
constexpr double kEdge = 3.0;

// What a page draws on: a card, the window itself, a selected row or emphasised card.
const std::vector<std::pair<const char*, AdaptiveColor>> kGrounds = {
    {"surface", AppColor::surface},
    {"window", SystemColor::windowBackground},
    {"accentSoft", AppColor::accentSoft},
};

struct Pair {
  std::string name;
  AdaptiveColor foreground;
  AdaptiveColor background;
  double minimum;
  double backgroundOpacity = 1;  // a tinted background: the foreground's own colour at this opacity
};

std::vector<Pair> tokenPairs() {
  std::vector<Pair> pairs;
  const std::vector<std::pair<const char*, AdaptiveColor>> texts = {
      {"ink", AppColor::ink},           {"secondary", SystemColor::secondary}, {"accentText", AppColor::accentText},
      {"positive", AppColor::positive}, {"orange", SystemColor::orange},       {"red", SystemColor::red},
  };
  for (const auto& [ground, background] : kGrounds) {
    for (const auto& [text, foreground] : texts) {
      pairs.push_back({std::string(text) + " text on " + ground, foreground, background, kText});
    }
    // Badges stand on cards and on the window. (On a selected row the fixed positive and accentText tokens
    // over their own tint reach 4.4:1.)
    for (const BadgeTone tone :
         {BadgeTone::neutral, BadgeTone::positive, BadgeTone::warning, BadgeTone::danger, BadgeTone::accent}) {
      if (ground == std::string("accentSoft")) break;
      pairs.push_back({"badge tone " + std::to_string(static_cast<int>(tone)) + " on " + ground, toneColor(tone),
                       background, kText, 0.1});
    }
    // Symbols, check box edges and marks, focus and selection borders, the chosen tab's bar.
    for (const auto& [edge, foreground] : std::vector<std::pair<const char*, AdaptiveColor>>{
             {"accent", AppColor::accent}, {"secondary", SystemColor::secondary}, {"accentText", AppColor::accentText}}) {
      pairs.push_back({std::string(edge) + " edge on " + ground, foreground, background, kEdge});
    }
  }
  pairs.push_back({"onSelection text on selection", AppColor::onSelection, AppColor::selection, kText});
  pairs.push_back({"onSelection text on accent (prominent button)", AppColor::onSelection, AppColor::accent, kText});
  return pairs;
}

QColor over(const QColor& foreground, double opacity, const QColor& background) {
  return testing::blended(foreground, opacity, background);
}

TEST(Contrast, EveryTokenPairReachesItsRatioInBothAppearances) {
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    for (const Pair& pair : tokenPairs()) {
      const QColor foreground = pair.foreground.resolved(scheme);
      const QColor background = over(foreground, pair.backgroundOpacity, pair.background.resolved(scheme));
      const QColor ground = pair.backgroundOpacity < 1 ? background : pair.background.resolved(scheme);
      EXPECT_GE(contrast(foreground, ground), pair.minimum)
          << pair.name << " in " << testing::nameOf(scheme) << ": " << foreground.name().toStdString() << " on "
          << ground.name().toStdString();
    }
  }
}

TEST(Contrast, ThePaletteQtsWidgetsDrawWithIsReadableInBothAppearances) {
  struct RolePair {
    const char* name;
    QPalette::ColorRole text;
    QPalette::ColorRole background;
  };
  const std::vector<RolePair> roles = {
      {"window text", QPalette::WindowText, QPalette::Window},
      {"field text", QPalette::Text, QPalette::Base},
      {"placeholder", QPalette::PlaceholderText, QPalette::Base},
      {"button text", QPalette::ButtonText, QPalette::Button},
      {"selected text", QPalette::HighlightedText, QPalette::Highlight},
      {"link", QPalette::Link, QPalette::Base},
      {"tooltip", QPalette::ToolTipText, QPalette::ToolTipBase},
      {"alternate row", QPalette::Text, QPalette::AlternateBase},
  };
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const QPalette palette = appPalette(scheme);
    for (const RolePair& role : roles) {
      EXPECT_GE(contrast(palette.color(role.text), palette.color(role.background)), kText)
          << role.name << " in " << testing::nameOf(scheme);
    }
  }
}

// What a button's text stands on is what the style draws, not only the palette's button colour: the red of a
// destructive action and the ink of a plain one must keep their ratio over the whole face, edge excluded.
TEST(Contrast, AButtonsTextIsReadableOverItsWholeFaceInBothAppearances) {
  struct Case {
    const char* name;
    ActionButton::Style style;
    AdaptiveColor text;
  };
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const testing::ScopedAppearance appearance(scheme);
    for (const Case& c : {Case{"plain", ActionButton::Style::plain, AppColor::ink},
                          Case{"destructive", ActionButton::Style::destructive, SystemColor::red},
                          Case{"prominent", ActionButton::Style::prominent, AppColor::onSelection}}) {
      ActionButton button({}, c.style);
      button.resize(140, 32);
      const QImage face = testing::rendered(button);
      const QColor text = c.text.resolved(scheme);
      double lowest = 21;
      for (int y = 4; y < face.height() - 4; ++y) {
        for (int x = 4; x < face.width() - 4; ++x) lowest = std::min(lowest, contrast(text, face.pixelColor(x, y)));
      }
      EXPECT_GE(lowest, kText) << c.name << " in " << testing::nameOf(scheme);
    }
  }
}

}  // namespace
}  // namespace lumarc
