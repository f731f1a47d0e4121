/*
 * Checks the text components of a page: what they show, which fonts and colours they take and
 * where their parts stand. Most tests give a component a size, show it so that its layout runs,
 * and then read label geometry and text. Components whose height depends on their width are first
 * resized to their own heightForWidth. Positions are worked out from column widths and gaps, while
 * text heights are compared with font metrics, so they hold for whichever font is found.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QVBoxLayout>

#include "LumarcApp/Views/Components/EmptyState.hpp"
#include "LumarcApp/Views/Components/KeyValueLine.hpp"
#include "LumarcApp/Views/Components/PageHeader.hpp"
#include "LumarcApp/Views/Components/SymbolView.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/TextFitting.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

// Too long for two lines at 400 pixels, with Chinese text that has no spaces followed by a path,
// so wrapping cannot rely on spaces.
const QString kLongValue =
    u"这个技能会读取项目中的规则文件，并在生成计划之前检查每一个目标路径是否安全，"
    u"然后把检查结果写入变更计划的说明里，供本机人工审阅后再批准写入。"_s
    u"/home/someone/projects/example/.agents/skills/review-helper/SKILL.md"_s;

struct EyebrowCase {
  QString given;
  QString shown;
};

TEST(PageHeader, ShowsTheEyebrowInCapitalsWhateverTheLocale) {
  const std::vector<EyebrowCase> cases = {
      {u"settings"_s, u"SETTINGS"_s},
      {u"SETTINGS"_s, u"SETTINGS"_s},
      {u"Skill Library"_s, u"SKILL LIBRARY"_s},
      {u"straße"_s, u"STRASSE"_s},  // the full mapping, not one letter for one
      {u"istanbul"_s, u"ISTANBUL"_s},  // no Turkish dotted capital I, whatever the locale says
      {u"mcp · 技能"_s, u"MCP · 技能"_s},
  };
  const QLocale saved;
  // Turkish maps "i" to a dotted capital, so a header that used the default locale would fail on
  // "istanbul". The default is set before the headers are built, and it is global to the process,
  // so it is put back below; the EXPECT in between does not leave the test early.
  QLocale::setDefault(QLocale(QLocale::Turkish));
  for (const EyebrowCase& test : cases) {
    PageHeader header(test.given, u"技能库"_s, u"查找、阅读和编辑技能"_s);
    EXPECT_EQ(header.eyebrowLabel().text(), test.shown);
  }
  QLocale::setDefault(saved);
}

TEST(PageHeader, LinesTakeTheirStylesAndFollowTheAppearance) {
  PageHeader header(u"settings"_s, u"设置"_s, u"外观与语言"_s);
  EXPECT_NEAR(header.eyebrowLabel().font().letterSpacing(), 1.1, 0.01);
  EXPECT_EQ(header.eyebrowLabel().font().weight(), QFont::DemiBold);
  EXPECT_EQ(header.titleLabel().font().pixelSize(), 30);
  EXPECT_EQ(header.detailLabel().font().pixelSize(), 15);
  // The header was built before either appearance was set, so both passes show that existing
  // labels take new colours.
  for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
    const testing::ScopedAppearance appearance(scheme);
    EXPECT_EQ(header.eyebrowLabel().palette().color(QPalette::WindowText), AppColor::accentText.resolved(scheme));
    EXPECT_EQ(header.titleLabel().palette().color(QPalette::WindowText), AppColor::ink.resolved(scheme));
    EXPECT_EQ(header.detailLabel().palette().color(QPalette::WindowText), SystemColor::secondary.resolved(scheme));
  }
}

TEST(KeyValueLine, KeysTakeEightyEightSoConsecutiveValuesStartTogether) {
  QWidget column;
  auto* stack = new QVBoxLayout(&column);
  // Without margins each line gets the full 500 pixels, on which the numbers below depend.
  stack->setContentsMargins(0, 0, 0, 0);
  // An empty key must still take up its column, or this value would start further left than the
  // others.
  auto* empty = new KeyValueLine(QString(), u"abc"_s, false);
  auto* wrapping = new KeyValueLine(u"一个很长很长的键名会在列内换行"_s, u"def"_s, false);
  auto* code = new KeyValueLine(u"提交"_s, u"3f2a9c"_s, true);
  for (KeyValueLine* line : {empty, wrapping, code}) stack->addWidget(line);
  column.resize(500, 300);
  column.show();
  for (KeyValueLine* line : {empty, wrapping, code}) {
    EXPECT_EQ(line->keyLabel().geometry().width(), 88);
    // The key column of 88 and a gap of 12 put the value at 100, which leaves it 500 - 100 = 400.
    EXPECT_EQ(line->valueLabel().geometry().left(), 100);
    EXPECT_EQ(line->valueLabel().geometry().width(), 400);
  }
  EXPECT_GT(wrapping->keyLabel().geometry().height(), QFontMetrics(AppFont::secondary()).height())
      << "a long key wraps inside its column";
  // bottom() is the last row inside a QRect, so one is added to get the height needed.
  EXPECT_GE(wrapping->height(), wrapping->keyLabel().geometry().bottom() + 1) << "and the line makes room for it";
}

TEST(KeyValueLine, AnOrdinaryValueStopsAtTwoLinesAndAMonospacedOneWrapsWhole) {
  KeyValueLine ordinary(u"说明"_s, kLongValue, false);
  KeyValueLine monospaced(u"说明"_s, kLongValue, true);
  for (KeyValueLine* line : {&ordinary, &monospaced}) {
    // The height is taken from the line itself, so that neither value is cut for lack of room.
    line->resize(400, line->heightForWidth(400));
    line->show();
  }

  const QString shown = ordinary.valueLabel().text();
  EXPECT_EQ(shown.count(u'\n'), 1) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  // Only the last line may carry the ellipsis; the first must be an unchanged beginning of the
  // value.
  EXPECT_TRUE(kLongValue.startsWith(shown.section(u'\n', 0, 0)));
  // The height follows the two lines shown, not the whole value.
  EXPECT_EQ(ordinary.height(), wrappedHeight(shown, AppFont::secondary(), ordinary.valueLabel().width()));
  EXPECT_EQ(ordinary.value(), kLongValue) << "the line keeps the whole value";

  EXPECT_EQ(monospaced.valueLabel().text(), kLongValue);
  EXPECT_EQ(monospaced.valueLabel().font().family(), AppFont::codeFamily);
  EXPECT_GT(monospaced.height(), 3 * QFontMetrics(AppFont::code()).lineSpacing());
  EXPECT_TRUE(monospaced.valueLabel().textInteractionFlags().testFlag(Qt::TextSelectableByMouse));

  // A value that fits is shown as it is.
  KeyValueLine shortLine(u"版本"_s, u"1.2.0"_s, false);
  shortLine.resize(400, shortLine.heightForWidth(400));
  shortLine.show();
  EXPECT_EQ(shortLine.valueLabel().text(), u"1.2.0"_s);
}

TEST(KeyValueLine, KeyAndValueShareTheirFirstBaseline) {
  // The value's font changes with the flag while the key's does not, so equal tops would not be
  // enough for equal baselines.
  for (const bool monospaced : {false, true}) {
    KeyValueLine line(u"路径"_s, u"/tmp/a"_s, monospaced);
    line.resize(400, line.heightForWidth(400));
    line.show();
    const auto baseline = [](const TokenLabel& label) {
      // The baseline lies one ascent below the label's top, which assumes that the text starts at
      // the top of its label.
      return label.geometry().top() + QFontMetrics(label.font()).ascent();
    };
    EXPECT_EQ(baseline(line.keyLabel()), baseline(line.valueLabel())) << "monospaced " << monospaced;
  }
}

TEST(EmptyState, CentresASymbolATitleAndADetailNoWiderThan360) {
  EmptyState state(u"wand.and.stars"_s, u"没有匹配的技能"_s, kLongValue);
  state.resize(900, 600);
  state.show();
  const QRect symbol = state.symbolView().geometry();
  const QRect detail = state.detailLabel().geometry();
  EXPECT_EQ(symbol.size(), QSize(28, 28));
  // The symbol spans 436 to 463 in a width of 900, and QRect rounds its centre down to 449.
  EXPECT_EQ(symbol.center().x(), 450 - 1) << "centred";
  // The state is 900 wide, so the detail is held back by its own limit and not by lack of room.
  EXPECT_EQ(detail.width(), 360);
  EXPECT_NEAR(detail.center().x(), 450, 1);
  EXPECT_GT(detail.height(), 2 * QFontMetrics(AppFont::body()).height()) << "the detail wraps";
  EXPECT_EQ(state.detailLabel().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  // The first row below the symbol is bottom() + 1, and the gap of 12 comes after it; the same sum
  // gives the detail's top.
  EXPECT_EQ(state.titleLabel().geometry().top(), symbol.bottom() + 1 + 12);
  EXPECT_EQ(detail.top(), state.titleLabel().geometry().bottom() + 1 + 12);
}

}  // namespace
}  // namespace lumarc
