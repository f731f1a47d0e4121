/*
 * Compares the design tokens with literal values: a colour for each appearance, a size, weight and
 * family for each text style, and the style, font and palette that end up on the application. A
 * changed token therefore fails here until its expected value is changed with it. The family
 * depends on the language, so the tests about families first hold a ScopedLanguage, then call
 * announceLanguageChange(), and only then read a font. The application's palette is read in the
 * same way, while a ScopedAppearance is alive.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QProxyStyle>
#include <QStyle>

#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/LanguageChange.hpp"
#include "LumarcApp/Views/DesignSystem/WindowAppearance.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::application;

// The two values are written 0xRRGGBB without alpha. QColor::fromRgb ignores the alpha of a QRgb
// and gives an opaque colour, so 0xA6472D stands for red 166, green 71, blue 45 at alpha 255.
struct ColorCase {
  const char* name;
  AdaptiveColor token;
  QRgb light;
  QRgb dark;
};

TEST(AppColor, EveryTokenResolvesToItsValueInEachAppearance) {
  const std::vector<ColorCase> cases = {
      {"accent", AppColor::accent, 0xA6472D, 0xDC896B},
      {"accentText", AppColor::accentText, 0xA6472D, 0xE6A48B},
      {"accentSoft", AppColor::accentSoft, 0xF7EAE3, 0x3C2C26},
      {"ink", AppColor::ink, 0x302B26, 0xF1E9DF},
      {"surface", AppColor::surface, 0xFFFDFA, 0x2B2927},
      {"border", AppColor::border, 0xE3DDD5, 0x47413C},
      {"positive", AppColor::positive, 0x2D7050, 0x88C5A0},
      {"selection", AppColor::selection, 0xA6472D, 0xDC896B},
      {"onSelection", AppColor::onSelection, 0xFFFFFF, 0x302B26},
  };
  for (const ColorCase& test : cases) {
    EXPECT_EQ(test.token.resolved(ColorScheme::light), QColor::fromRgb(test.light)) << test.name;
    EXPECT_EQ(test.token.resolved(ColorScheme::dark), QColor::fromRgb(test.dark)) << test.name;
    EXPECT_EQ(test.token.resolved(ColorScheme::dark).alpha(), 255) << test.name;
    // A widget learns its appearance from the palette it is drawn with.
    EXPECT_EQ(test.token.in(appPalette(ColorScheme::dark)), QColor::fromRgb(test.dark)) << test.name;
  }
}

TEST(AppColor, APaletteThatIsNotTheWindowsOwnCountsAsLightUnlessItsWindowIsDark) {
  EXPECT_EQ(colorSchemeOf(appPalette(ColorScheme::light)), ColorScheme::light);
  EXPECT_EQ(colorSchemeOf(appPalette(ColorScheme::dark)), ColorScheme::dark);
  // A palette made from a single button colour takes that colour for its window too, so these two
  // lines check palettes the application did not build: light grey counts as light, 0x202020 as
  // dark.
  EXPECT_EQ(colorSchemeOf(QPalette(QColor(Qt::lightGray))), ColorScheme::light);
  EXPECT_EQ(colorSchemeOf(QPalette(QColor(0x20, 0x20, 0x20))), ColorScheme::dark);
}

TEST(AppColor, BadgeTonesTakeTheirTokensOrTheSystemColours) {
  EXPECT_EQ(toneColor(BadgeTone::neutral), SystemColor::secondary);
  EXPECT_EQ(toneColor(BadgeTone::positive), AppColor::positive);
  EXPECT_EQ(toneColor(BadgeTone::warning), SystemColor::orange);
  EXPECT_EQ(toneColor(BadgeTone::danger), SystemColor::red);
  // accentText and accent are the same in the light appearance (0xA6472D) and differ only in the
  // dark one (0xE6A48B against 0xDC896B), so a mix-up would not show in a light window.
  EXPECT_EQ(toneColor(BadgeTone::accent), AppColor::accentText);
}

// One row per text style; `monospaced` decides both which family is expected and whether a narrow
// and a wide letter must be equally wide.
struct FontCase {
  const char* name;
  QFont font;
  int pixelSize;
  QFont::Weight weight;
  bool monospaced;
};

TEST(AppFont, StylesHaveTheirSizesAndWeightsInTheInstalledChineseFamily) {
  const testing::ScopedLanguage chinese(AppLanguage::chinese);
  // The announcement has to come before the table: its rows call AppFont while the table is being
  // built, so they hold the fonts of that moment.
  announceLanguageChange();
  const std::vector<FontCase> cases = {
      {"body", AppFont::body(), 15, QFont::Normal, false},
      {"secondary", AppFont::secondary(), 14, QFont::Normal, false},
      {"metadata", AppFont::metadata(), 13, QFont::Normal, false},
      {"heading", AppFont::heading(), 17, QFont::DemiBold, false},
      {"title", AppFont::title(), 22, QFont::DemiBold, false},
      {"pageTitle", AppFont::pageTitle(), 30, QFont::DemiBold, false},
      {"code", AppFont::code(), 13, QFont::Normal, true},
  };
  for (const FontCase& test : cases) {
    EXPECT_EQ(test.font.pixelSize(), test.pixelSize) << test.name;
    EXPECT_EQ(test.font.weight(), test.weight) << test.name;
    // The family must be installed: a fallback would change every text's metrics and may draw boxes.
    const QFontInfo actual(test.font);
    EXPECT_EQ(actual.family(), test.monospaced ? AppFont::codeFamily : AppFont::family) << test.name;
    const QFontMetrics metrics(test.font);
    // In a monospaced font 'i' and 'W' advance equally, so the comparison gives true; in a
    // proportional one it gives false. Comparing it with the flag checks both directions.
    EXPECT_EQ(metrics.horizontalAdvance(u'i') == metrics.horizontalAdvance(u'W'), test.monospaced) << test.name;
  }
}

TEST(AppFont, ChineseTextHasGlyphsInEveryStyle) {
  const QString brand = QStringLiteral("鸾匣，技能库");
  for (const QFont& font : {AppFont::body(), AppFont::code(), AppFont::semibold(AppFont::metadata())}) {
    const QFontMetrics metrics(font);
    for (const QChar character : brand) EXPECT_TRUE(metrics.inFont(character)) << QString(character).toStdString();
  }
}

// English must not be drawn in the CJK family: its quotation marks are full-width there. The family changes
// with a live switch of the language, on widgets that were given a style before it.
TEST(AppFont, EnglishIsDrawnInALatinFamilyAndALiveSwitchChangesTheFamilyOfEveryWidget) {
  QWidget window;
  QLabel heading(u"Add “Projects”"_s, &window);
  heading.setFont(AppFont::heading());
  QLabel code(u"~/.codex/config.toml"_s, &window);
  code.setFont(AppFont::code());
  window.show();
  struct LanguageCase {
    AppLanguage language;
    QString family;
    bool narrowQuotes;
  };
  // English stands on both sides of Chinese, so the last case has to undo the family that the
  // middle one set on the same two labels.
  for (const LanguageCase& test : std::vector<LanguageCase>{{AppLanguage::english, u"Noto Sans"_s, true},
                                                            {AppLanguage::chinese, AppFont::family, false},
                                                            {AppLanguage::english, u"Noto Sans"_s, true}}) {
    const testing::ScopedLanguage chosen(test.language);
    announceLanguageChange();
    EXPECT_EQ(heading.fontInfo().family(), test.family) << "the font is installed (scripts/install-deps)";
    EXPECT_EQ(heading.fontInfo().pixelSize(), 17);
    EXPECT_EQ(heading.fontInfo().weight(), QFont::DemiBold);
    EXPECT_EQ(code.fontInfo().family(), AppFont::codeFamily);
    const QFontMetrics metrics(heading.font());
    // A quotation mark counts as narrow when two of them fit in less than one Chinese character.
    // With a character 17 pixels wide, a 7 pixel mark gives 14 < 17, while a full-width mark gives
    // 34 < 17, which is false.
    EXPECT_EQ(metrics.horizontalAdvance(u'“') * 2 < metrics.horizontalAdvance(u'中'), test.narrowQuotes);
    EXPECT_TRUE(metrics.inFont(u'中')) << "Chinese characters in an English text still have glyphs";
  }
  // The loop's last ScopedLanguage is gone by now; announcing once more keeps the family of the
  // last case from being what later tests start with.
  announceLanguageChange();
}

TEST(WindowAppearance, PutsFusionTheFontAndThePaletteOfTheAppearanceOnTheApplication) {
  const testing::ScopedLanguage chinese(AppLanguage::chinese);
  announceLanguageChange();
  for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
    const testing::ScopedAppearance appearance(scheme);
    // The application's style is a proxy around Fusion, so the name is read from the base style,
    // and the null check must stop the test before that pointer is used.
    const auto* style = dynamic_cast<const QProxyStyle*>(application().style());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->baseStyle()->name().toLower(), u"fusion") << testing::nameOf(scheme);
    EXPECT_EQ(QApplication::font().family(), AppFont::family);
    EXPECT_EQ(QApplication::font().pixelSize(), 15);
    EXPECT_EQ(QApplication::palette(), appPalette(scheme)) << testing::nameOf(scheme);
    EXPECT_EQ(colorSchemeOf(QApplication::palette()), scheme);
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), AppColor::selection.resolved(scheme));
  }
}

}  // namespace
}  // namespace lumarc
