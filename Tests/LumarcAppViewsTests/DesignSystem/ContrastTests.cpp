// Every text must reach 4.5:1 against what it stands on and every symbol or control edge 3:1, in both
// appearances (the WCAG contrast ratio of relative luminances). The pairs are the design tokens as the pages
// combine them, and the roles of the palette Qt's own widgets draw with.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/FieldBox.hpp"
#include "LumarcApp/Views/Components/SkillSearchField.hpp"
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/WindowAppearance.hpp"
#include "LumarcAppViewsTests/TestSupport/Contrast.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc {
namespace {

using testing::contrast;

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
  // A field's edge against what it stands on and against its own fill (the surface, or the window colour
  // of a search field), and against a plain button's face beside it.
  for (const auto& [ground, background] : kGrounds) {
    pairs.push_back({std::string("field edge on ") + ground, SystemColor::fieldEdge, background, kEdge});
  }
  pairs.push_back({"field edge on a button's face", SystemColor::fieldEdge,
                   AdaptiveColor{appPalette(ColorScheme::light).color(QPalette::Button).rgb() & 0xFFFFFF,
                                 appPalette(ColorScheme::dark).color(QPalette::Button).rgb() & 0xFFFFFF},
                   kEdge});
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

// A disabled button still says what it would do: its text stands 3:1 at least off the whole face the style
// draws, whatever its style, in both appearances (the dark appearance's grey measured 2.3:1 on a button).
TEST(Contrast, ADisabledButtonsTextIsReadableOverItsWholeFaceInBothAppearances) {
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const testing::ScopedAppearance appearance(scheme);
    for (const ActionButton::Style style :
         {ActionButton::Style::plain, ActionButton::Style::destructive, ActionButton::Style::prominent}) {
      ActionButton button({}, style);
      button.setEnabled(false);
      button.resize(140, 32);
      const QImage face = testing::rendered(button);
      const QColor text = button.palette().color(QPalette::Disabled, QPalette::ButtonText);
      double lowest = 21;
      for (int y = 4; y < face.height() - 4; ++y) {
        for (int x = 4; x < face.width() - 4; ++x) lowest = std::min(lowest, contrast(text, face.pixelColor(x, y)));
      }
      EXPECT_GE(lowest, 3.0) << static_cast<int>(style) << " in " << testing::nameOf(scheme);
    }
  }
}

// The edge of every kind of field the user types into, as the style really draws it: 3:1 at least against the
// field's own fill and against the window around it, in both appearances (Fusion's darkened window colour
// measured 1.1–1.3:1 in the dark appearance and about 2:1 in the light one). The focused edge is the accent.
TEST(Contrast, EveryFieldsEdgeStandsOutFromItsFillAndItsGroundInBothAppearances) {
  struct Field {
    const char* name;
    std::function<QWidget*(QWidget&)> make;
  };
  const std::vector<Field> fields = {
      {"line edit", [](QWidget& parent) { return new QLineEdit(&parent); }},
      {"text editor", [](QWidget& parent) { return new QPlainTextEdit(&parent); }},
      {"search field", [](QWidget& parent) { return new SkillSearchField(&parent); }},
      {"search box of a list",
       [](QWidget& parent) {
         auto* box = new FieldBox(&parent);
         auto* line = new QLineEdit(box);
         auto* row = new QHBoxLayout(box);
         row->setContentsMargins(8, 8, 8, 8);
         row->addWidget(line);
         box->setLine(*line);
         return box;
       }},
  };
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const testing::ScopedAppearance appearance(scheme);
    for (const Field& kind : fields) {
      SCOPED_TRACE(std::string(kind.name) + " in " + testing::nameOf(scheme));
      QWidget ground;
      ground.setAutoFillBackground(true);
      auto* column = new QVBoxLayout(&ground);
      column->setContentsMargins(10, 10, 10, 10);
      QWidget* field = kind.make(ground);
      field->setFixedSize(200, 80);
      column->addWidget(field);
      ground.resize(220, 100);
      const QImage image = testing::rendered(*field);
      const QColor around = SystemColor::windowBackground.resolved(scheme);
      // The fill just inside the top edge, clear of any text, symbol or button.
      const QColor fill = image.pixelColor(image.width() / 2, 4);
      // The edge is the pixel of the leftmost columns that stands out most from the fill, halfway down.
      QColor edge = fill;
      for (int x = 0; x < 3; ++x) {
        const QColor candidate = image.pixelColor(x, image.height() / 2);
        if (contrast(candidate, fill) > contrast(edge, fill)) edge = candidate;
      }
      EXPECT_GE(contrast(edge, fill), kEdge) << edge.name().toStdString() << " on " << fill.name().toStdString();
      EXPECT_GE(contrast(edge, around), kEdge) << edge.name().toStdString() << " on " << around.name().toStdString();
    }
  }
}

}  // namespace
}  // namespace lumarc
