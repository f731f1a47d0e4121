/*
 * Checks cards and badges by what they draw and by the sizes they ask for. The colour tests render
 * a widget under a scoped light or dark appearance, read single pixels and compare them with
 * colours blended here from the design tokens. The size and text tests compare hints, geometry and
 * shown text with font metrics plus the badge's padding. A scoped appearance has to outlive both
 * the rendering and the resolving of colours it is compared with.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>

#include "LumarcApp/Views/Components/PathBadge.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/Components/SurfaceCard.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc {
namespace {

using testing::blended;
using testing::near;
using testing::nameOf;
using testing::pixel;
using testing::rendered;
using testing::ScopedAppearance;

struct CardCase {
  ColorScheme scheme;
  bool emphasis;
  QColor fill;
  QColor outline;  // as drawn on the card's edge
};

TEST(SurfaceCard, FillAndOutlineFollowEmphasisAndAppearance) {
  // Gives the colour expected on the outermost pixel. A plain card shows the border token as it
  // is. For an emphasised one two blends are stacked, and their order matters: first the soft fill
  // at half strength over the window background, then the accent at 0.22 over that result.
  const auto edgeOf = [](ColorScheme scheme, bool emphasis) {
    if (!emphasis) return AppColor::border.resolved(scheme);
    // Accent at 22 % over the edge, where the fill covers half of the outermost pixel.
    const QColor under = blended(AppColor::accentSoft.resolved(scheme), 0.5,
                                 SystemColor::windowBackground.resolved(scheme));
    return blended(AppColor::accent.resolved(scheme), 0.22, under);
  };
  const std::vector<CardCase> cases = {
      {ColorScheme::light, false, QColor(0xFFFDFA), edgeOf(ColorScheme::light, false)},
      {ColorScheme::light, true, QColor(0xF7EAE3), edgeOf(ColorScheme::light, true)},
      {ColorScheme::dark, false, QColor(0x2B2927), QColor(0x47413C)},
      {ColorScheme::dark, true, QColor(0x3C2C26), edgeOf(ColorScheme::dark, true)},
  };
  for (const CardCase& test : cases) {
    // Set before the card is built and kept until the end of the pass, so that the card is drawn
    // in the scheme its expected colours belong to.
    const ScopedAppearance appearance(test.scheme);
    SurfaceCard card(test.emphasis);
    card.resize(200, 120);
    const QImage image = rendered(card);
    const std::string label = std::string(nameOf(test.scheme)) + (test.emphasis ? " emphasised" : " plain");
    // The card is 200 by 120, so {100, 60} is its centre, and {0, 60} and {1, 60} are the first
    // two pixels of its left edge, far from the corners.
    EXPECT_EQ(pixel(image, {100, 60}), test.fill) << label;
    // The edge is a blend and is compared with a tolerance, while the fill has to match exactly.
    EXPECT_TRUE(near(pixel(image, {0, 60}), test.outline)) << label << ": " << pixel(image, {0, 60}).name().toStdString();
    EXPECT_EQ(pixel(image, {1, 60}), test.fill) << label << ": the outline is one pixel wide";
  }
}

TEST(SurfaceCard, StacksItsContentFourteenApartInsideTwentyOfPadding) {
  SurfaceCard card;
  auto* first = new QWidget(&card);
  auto* second = new QWidget(&card);
  // A bare QWidget has no size hint of its own, so the fixed heights are what the layout and the
  // card's hint are computed from.
  first->setFixedHeight(30);
  second->setFixedHeight(30);
  card.contentLayout()->addWidget(first);
  card.contentLayout()->addWidget(second);
  card.resize(400, 200);
  card.show();
  // The width is 400 - 2 * 20 = 360. The card is 200 high but needs only 114, so the tops at 20
  // and 64 also show that spare height is not spread between the children.
  EXPECT_EQ(first->geometry(), QRect(20, 20, 360, 30)) << "the full width, less the padding";
  EXPECT_EQ(second->geometry().top(), 20 + 30 + 14);
  EXPECT_EQ(card.sizeHint().height(), 20 + 30 + 14 + 30 + 20);
}

struct ToneCase {
  BadgeTone tone;
  AdaptiveColor color;
};

TEST(StatusBadge, DrawsTheToneColourOnItselfAtTenPercent) {
  const std::vector<ToneCase> cases = {
      {BadgeTone::neutral, SystemColor::secondary}, {BadgeTone::positive, AppColor::positive},
      {BadgeTone::warning, SystemColor::orange},    {BadgeTone::danger, SystemColor::red},
      {BadgeTone::accent, AppColor::accentText},
  };
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const ScopedAppearance appearance(scheme);
    for (const ToneCase& test : cases) {
      StatusBadge badge(QStringLiteral("已启用"), test.tone);
      badge.resize(badge.sizeHint());
      const QImage image = rendered(badge);
      const QColor tone = test.color.resolved(scheme);
      // The expected background is the tone at a tenth of its strength over the window background,
      // so it differs for each tone and each scheme.
      const QColor background = blended(tone, 0.1, SystemColor::windowBackground.resolved(scheme));
      // Inside the rounded corner but left of the text.
      EXPECT_TRUE(near(pixel(image, {3, image.height() / 2}), background))
          << nameOf(scheme) << " tone " << static_cast<int>(test.tone);
      // The text's strokes are drawn in the tone colour itself.
      bool textInTone = false;
      // Looks for one pixel near the tone and stops at the first. The margins of 8 and 4 skip the
      // padding, and the background holds only a tenth of the tone, so a match comes from the
      // text.
      for (int x = 8; x < image.width() - 8 && !textInTone; ++x) {
        for (int y = 4; y < image.height() - 4 && !textInTone; ++y) textInTone = near(pixel(image, {x, y}), tone, 8);
      }
      EXPECT_TRUE(textInTone) << nameOf(scheme) << " tone " << static_cast<int>(test.tone);
    }
  }
}

TEST(StatusBadge, AWordGivenItsSizeHintIsDrawnWhole) {
  // Words whose exact advance is a fraction above the whole pixels of the hint.
  for (const QString& word : {QStringLiteral("Completed"), QStringLiteral("Managed by Lumarc"), QStringLiteral("已完成")}) {
    StatusBadge fitted(word, BadgeTone::positive);
    fitted.resize(fitted.sizeHint());
    StatusBadge roomy(word, BadgeTone::positive);
    // The same word with 40 pixels to spare serves as the reference: it cannot be cut there, so
    // any cut or clipped stroke in the fitted badge shows as a difference.
    roomy.resize(roomy.sizeHint() + QSize(40, 0));
    const QImage tight = rendered(fitted);
    const QImage wide = rendered(roomy);
    // The last 8 columns are left out because the narrow badge ends there while the wide one goes
    // on. ASSERT stops at the first differing pixel instead of reporting each one.
    for (int x = 8; x < tight.width() - 8; ++x) {
      for (int y = 0; y < tight.height(); ++y) {
        ASSERT_EQ(pixel(tight, {x, y}), pixel(wide, {x, y})) << word.toStdString() << " at " << x << "," << y;
      }
    }
  }
}

TEST(StatusBadge, StaysOneLinePaddedAndKeepsTheWholeTextInItsTooltip) {
  const QString longText = QStringLiteral("这是一段很长的状态文字，放不下时在结尾截断");
  StatusBadge badge(longText, BadgeTone::warning);
  const QFontMetrics metrics(AppFont::semibold(AppFont::metadata()));
  // 16 is the padding of 8 on the left and right, and 8 is 4 above and below; the height allows
  // for one line of text.
  EXPECT_EQ(badge.sizeHint(), QSize(metrics.horizontalAdvance(longText) + 16, metrics.height() + 8));
  EXPECT_EQ(badge.toolTip(), longText);
  EXPECT_LT(badge.minimumSizeHint().width(), badge.sizeHint().width() / 4) << "a badge can be cut short";
  EXPECT_EQ(badge.minimumSizeHint().height(), badge.sizeHint().height()) << "never a second line";

  // A new text must replace the tooltip and the size hint together, or a layout would go on giving
  // the width of the old word.
  badge.setText(QStringLiteral("正常"));
  EXPECT_EQ(badge.toolTip(), QStringLiteral("正常"));
  EXPECT_EQ(badge.sizeHint().width(), metrics.horizontalAdvance(QStringLiteral("正常")) + 16);
}

}  // namespace
}  // namespace lumarc

namespace lumarc {
namespace {

// A badge naming a long absolute path, given less width than it asks for: the folders give way, the file's
// name and the words around the path stay whole; the tooltip keeps everything. Narrower still than the
// words and the name, it is cut as a whole.
TEST(PathBadge, CutsThePathsFoldersAndKeepsTheFileName) {
  using namespace Qt::Literals::StringLiterals;
  const QString path = u"/tmp/lumarc-test-home-3f9a/projects/a-project-with-a-long-name/nested/AGENTS.md"_s;
  const QString text = u"Conflict in "_s + path + u": check it first"_s;
  // The path is passed beside the text that contains it, so the badge can tell which part may be
  // shortened and which words must stay.
  PathBadge badge(text, path, BadgeTone::warning);
  const QFontMetrics metrics(badge.font());
  // Each step takes more pixels off the full width, and at each of them the folders alone must
  // make up for the loss.
  for (const int less : {40, 120, 260}) {
    SCOPED_TRACE(less);
    badge.resize(badge.sizeHint().width() - less, badge.sizeHint().height());
    const QString shown = badge.shownText();
    EXPECT_TRUE(shown.startsWith(u"Conflict in "_s)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(u"/AGENTS.md: check it first"_s)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    // The 16 pixels of padding are not available to the text.
    EXPECT_LE(metrics.horizontalAdvance(shown), badge.width() - 16) << shown.toStdString();
  }
  EXPECT_EQ(badge.toolTip(), text);
  badge.resize(60, badge.sizeHint().height());
  // At a width of 60 only 44 pixels are left for the text, so the check is just that it fits, not
  // which parts of it remain.
  EXPECT_LE(metrics.horizontalAdvance(badge.shownText()), 60 - 16);
}

}  // namespace
}  // namespace lumarc
