/*
 * Checks how text is shortened to a given width while the whole of it can still be read. The two
 * label tests place a label in a real layout, narrow its container, let the layout run and then
 * compare the shown text with the tooltip; setting a short text afterwards must undo the cut. The
 * last test calls the cutting function directly and derives its widths from the font it passes in,
 * so it needs no widget.
 */
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "LumarcApp/Views/Components/OneLineLabel.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/TextFitting.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(OneLineLabel, ALongTextIsCutAtTheEndAndStillReadWhole) {
  const QString text = u"Lumarc Ombrel — a rather long translated brand title"_s;
  QWidget row;
  auto* line = new QHBoxLayout(&row);
  auto* label = new OneLineLabel(text, AppFont::heading(), AppColor::ink);
  line->addWidget(label);
  // The extra 40 pixels leave room for the layout's own margins, which are not set to zero here;
  // without them the label could get less than its hint and be cut.
  row.resize(label->sizeHint().width() + 40, 40);
  row.show();
  EXPECT_EQ(label->text(), text) << "room enough: shown whole";
  EXPECT_TRUE(label->toolTip().isEmpty());

  row.resize(120, 40);
  // The new width reaches the label through its layout, so pending events are processed before the
  // label is read.
  QCoreApplication::processEvents();
  EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
  EXPECT_FALSE(label->text().contains(u'\n'));
  EXPECT_LE(label->width(), 120);
  EXPECT_EQ(label->toolTip(), text);
  EXPECT_EQ(label->accessibleName(), text);

  // The row keeps its width, so the new text alone must lift the cut and empty the tooltip.
  label->setFullText(u"鸾匣"_s);
  EXPECT_EQ(label->text(), u"鸾匣"_s);
  EXPECT_TRUE(label->toolTip().isEmpty());
}

TEST(LineLimitedLabel, ATextLongerThanItsLinesEndsInAnEllipsisAndItsLayoutGivesTheLinesWhole) {
  const QString longText = u"Pins down verification, boundaries and testing so that every task ends with evidence "
                           u"that it works, and keeps going well past the third line of a narrow column."_s;
  QWidget column;
  auto* stack = new QVBoxLayout(&column);
  auto* label = new LineLimitedLabel(longText, AppFont::secondary(), SystemColor::secondary, 2);
  stack->addWidget(label);
  stack->addStretch(1);
  column.resize(200, 300);
  column.show();
  testing::settleLayouts();

  // The label writes its line breaks into its text, so one newline means the two lines allowed by
  // the last constructor argument.
  EXPECT_EQ(label->text().count(u'\n'), 1) << label->text().toStdString();
  EXPECT_TRUE(label->text().endsWith(QChar(0x2026)));
  EXPECT_EQ(label->toolTip(), longText);
  EXPECT_GE(label->height(), wrappedHeight(label->text(), label->font(), label->width())) << "no line's foot cut";
  EXPECT_TRUE(testing::textFaults(column).isEmpty()) << testing::textFaults(column).join(u'\n').toStdString();

  label->setFullText(u"Short."_s);
  testing::settleLayouts();
  EXPECT_EQ(label->text(), u"Short."_s);
  EXPECT_TRUE(label->toolTip().isEmpty());
}

// A path cut at its start loses whole folders, and its last folder (what names the place) is never cut at
// its start: where even "…/last" does not fit, the last folder alone is cut in its middle, its first and last
// letters kept ("…gent-skills-collection-co" named nothing a user typed).
TEST(CutToWidth, APathCutAtItsStartKeepsItsLastFolderOrCutsItInItsMiddle) {
  const QFont font = AppFont::semibold(AppFont::body());
  const QFontMetrics metrics(font);
  struct Case {
    QString path;
    QString last;
    bool lastFits;
  };
  // The third path ends in a slash: its last folder is still the name before that slash, not the
  // empty string after it.
  const Case cases[] = {
      {u"/tmp/lumarc-test-Zx81/skill-collections/obra-superpowers"_s, u"obra-superpowers"_s, true},
      {u"/tmp/lumarc-test-Zx81/community-agent-skills-collection-co"_s, u"community-agent-skills-collection-co"_s, false},
      {u"/srv/shared/community-agent-skills-collection-co/"_s, u"community-agent-skills-collection-co"_s, false},
  };
  for (const Case& path : cases) {
    SCOPED_TRACE(path.path.toStdString());
    const int lastWidth = drawnWidth(QChar(0x2026) + u"/"_s + path.last, font);
    // A name that fits gets four pixels more than "…/last" needs; the others get half of that
    // width, too little even for the name alone.
    const int width = path.lastFits ? lastWidth + 4 : lastWidth / 2;
    const QString shown = cutToWidth(path.path, font, width, Qt::ElideLeft);
    EXPECT_LE(drawnWidth(shown, font), width) << shown.toStdString();
    if (path.lastFits) {
      EXPECT_TRUE(shown.endsWith(u"/"_s + path.last)) << shown.toStdString();
      continue;
    }
    EXPECT_FALSE(shown.contains(u'/')) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    // Three letters kept in front and two at the back prove a cut in the middle: "com" and "co"
    // for both long names above.
    EXPECT_TRUE(shown.startsWith(path.last.left(3))) << "its first letters: " << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(path.last.right(2))) << "its last letters: " << shown.toStdString();
  }
}

}  // namespace
}  // namespace lumarc
