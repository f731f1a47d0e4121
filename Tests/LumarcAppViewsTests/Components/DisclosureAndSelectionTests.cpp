/*
 * Drives a disclosure group and selection rows as a user or a screen reader would, then reads back
 * their state, signals, geometry and pixels. The disclosure tests each start from a fresh,
 * collapsed group and act on its header, by mouse, arrow keys or the accessible press action. The
 * row tests compare drawn colours in both appearances and check that selection is set by the
 * caller. The last test lays out wrapping text in a narrow scroll area and expects no text faults.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QKeyEvent>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "LumarcApp/Views/Components/DisclosureGroup.hpp"
#include "LumarcApp/Views/Components/EmptyState.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/SelectionRow.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::blended;
using testing::nameOf;
using testing::near;
using testing::pixel;
using testing::rendered;

struct Disclosure {
  Disclosure()
      : group(new TokenLabel(u"高级选项"_s, AppFont::body(), AppColor::ink), new QWidget) {
    // Gives the otherwise empty content a height, so that there is something to place below the
    // header.
    group.content()->setMinimumHeight(40);
    group.resize(600, 200);
    group.show();
  }
  // Asks for the header, since that is the control assistive technologies operate. Qt keeps the
  // interface in its own cache, so the caller must not delete it.
  QAccessibleInterface* accessible() { return QAccessible::queryAccessibleInterface(group.header()); }

  DisclosureGroup group;
};

TEST(DisclosureGroup, AClickAnywhereOnTheHeaderRowTogglesIt) {
  Disclosure disclosure;
  DisclosureGroup& group = disclosure.group;
  QSignalSpy changes(&group, &DisclosureGroup::expandedChanged);
  EXPECT_FALSE(group.isExpanded());
  EXPECT_FALSE(group.content()->isVisibleTo(&group));
  EXPECT_GE(group.header()->height(), 32) << "a one-line label still gets a 32-pixel row";

  // Far right of the label's text, on empty space of the row.
  const QPoint emptySpace(group.header()->width() - 5, group.header()->height() / 2);
  QTest::mouseClick(group.header(), Qt::LeftButton, {}, emptySpace);
  EXPECT_TRUE(group.isExpanded());
  EXPECT_TRUE(group.content()->isVisibleTo(&group));
  // QRect::bottom() is the last row inside the rectangle, hence the + 1: a header 32 pixels high
  // at the top ends at 31 and the content starts at 32.
  EXPECT_EQ(group.content()->geometry().top(), group.header()->geometry().bottom() + 1);
  EXPECT_EQ(group.content()->width(), group.width()) << "the content takes the full width";

  // On the label itself.
  QTest::mouseClick(group.header(), Qt::LeftButton, {}, {30, group.header()->height() / 2});
  EXPECT_FALSE(group.isExpanded());
  // One signal for each of the two clicks.
  EXPECT_EQ(changes.count(), 2);
}

struct KeyCase {
  bool expandedBefore;
  Qt::Key key;
  bool expandedAfter;
};

TEST(DisclosureGroup, ArrowKeysOpenAndCloseAndAreConsumedEvenWithoutAChange) {
  const std::vector<KeyCase> cases = {
      {false, Qt::Key_Left, false}, {false, Qt::Key_Right, true}, {true, Qt::Key_Right, true},
      {true, Qt::Key_Left, false},
  };
  for (const KeyCase& test : cases) {
    Disclosure disclosure;
    DisclosureGroup& group = disclosure.group;
    // Set before the spy exists, so that a signal from this preparation is not counted.
    group.setExpanded(test.expandedBefore);
    QSignalSpy changes(&group, &DisclosureGroup::expandedChanged);
    // The event is built by hand because its accepted flag is read after delivery, which
    // QTest::keyClick doesn't give back.
    QKeyEvent press(QEvent::KeyPress, test.key, Qt::NoModifier);
    QCoreApplication::sendEvent(group.header(), &press);
    // An ignored key press would travel on to the parent widgets, where an arrow key could scroll
    // the page.
    EXPECT_TRUE(press.isAccepted()) << "key " << test.key << " from " << test.expandedBefore;
    EXPECT_EQ(group.isExpanded(), test.expandedAfter);
    EXPECT_EQ(group.content()->isVisibleTo(&group), test.expandedAfter);
    // Right on a closed group changes it and signals once; Left on a closed group is consumed but
    // signals nothing.
    EXPECT_EQ(changes.count(), test.expandedBefore == test.expandedAfter ? 0 : 1);
  }
}

TEST(DisclosureGroup, AssistiveTechnologiesSeeAnExpandableControlNamedByItsLabel) {
  Disclosure disclosure;
  QAccessibleInterface* header = disclosure.accessible();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->text(QAccessible::Name), u"高级选项"_s);
  EXPECT_TRUE(header->state().expandable);
  EXPECT_TRUE(header->state().collapsed);
  ASSERT_NE(header->actionInterface(), nullptr);
  // Presses through the accessibility interface, with no mouse or key event, and must reach the
  // same toggle.
  header->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(disclosure.group.isExpanded());
  // Expanded and collapsed are separate flags in the accessible state, so both are checked to have
  // changed.
  EXPECT_TRUE(header->state().expanded);
  EXPECT_FALSE(header->state().collapsed);
}

TEST(SelectionRow, OnlyTheSelectedRowShowsTheSoftFillAndTheAccentBorder) {
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const testing::ScopedAppearance appearance(scheme);
    SelectionRow row;
    row.resize(300, 56);
    const QColor window = SystemColor::windowBackground.resolved(scheme);
    const QImage plain = rendered(row);
    // In a row of 300 by 56, (150, 28) is the middle and (0, 28) is the left edge at half height,
    // away from the corners.
    EXPECT_EQ(pixel(plain, {150, 28}), window) << nameOf(scheme);
    EXPECT_EQ(pixel(plain, {0, 28}), window) << nameOf(scheme) << ": no border on a plain row";

    row.setSelected(true);
    const QImage selected = rendered(row);
    const QColor soft = AppColor::accentSoft.resolved(scheme);
    EXPECT_EQ(pixel(selected, {150, 28}), soft) << nameOf(scheme);
    // One pixel of accent at 28 % inside the edge, over the fill.
    EXPECT_TRUE(near(pixel(selected, {0, 28}), blended(AppColor::accent.resolved(scheme), 0.28, soft)))
        << nameOf(scheme) << ": " << pixel(selected, {0, 28}).name().toStdString();
    // The next pixel inward is pure fill again, which shows that the border is one pixel wide.
    EXPECT_EQ(pixel(selected, {1, 28}), soft) << nameOf(scheme);
  }
}

TEST(SelectionRow, TheSelectedStateMovesWithTheSelection) {
  QWidget list;
  auto* column = new QVBoxLayout(&list);
  auto* first = new SelectionRow;
  auto* second = new SelectionRow;
  first->setMinimumHeight(40);
  second->setMinimumHeight(40);
  column->addWidget(first);
  column->addWidget(second);
  first->setSelected(true);
  // Queries the state anew at each call, so the checks see what a screen reader would be told at
  // that moment.
  const auto selected = [](SelectionRow* row) {
    return QAccessible::queryAccessibleInterface(row)->state().selected;
  };
  EXPECT_TRUE(selected(first));
  EXPECT_FALSE(selected(second));

  QSignalSpy clicks(second, &QAbstractButton::clicked);
  list.resize(300, 120);
  list.show();
  // The click needs a window that is really on screen, so the test stops here if it isn't exposed.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  QTest::mouseClick(second, Qt::LeftButton);
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_FALSE(second->isSelected()) << "a row is selected by its caller, not by the click";
  // The caller clears the old row and sets the new one; the test makes both calls itself.
  first->setSelected(false);
  second->setSelected(true);
  EXPECT_FALSE(selected(first));
  EXPECT_TRUE(selected(second));
}

// A list narrow enough to wrap a row's text, in a scroll area as every list is: the row grows instead of
// holding the height of its text on one line; and an empty state's detail, centred and narrower than the
// state, wraps into the lines it needs.
TEST(SelectionRow, ARowAndAnEmptyStateGrowWithTheTextTheyWrap) {
  QScrollArea area;
  plainScrolling(area);
  auto* holder = new QWidget;
  auto* rows = new QVBoxLayout(holder);
  auto* row = new SelectionRow;
  auto* texts = new QVBoxLayout(row);
  texts->setContentsMargins(8, 8, 8, 8);
  auto* wrapped = new TokenLabel(u"10 个技能 · Claude Code · Codex · 最近一次写入在昨天下午"_s, AppFont::secondary(),
                                 SystemColor::secondary);
  // With wrapping on, the height the label needs depends on the width it is given, and the row has
  // to pass that on to the layout around it.
  wrapped->setWordWrap(true);
  texts->addWidget(wrapped);
  rows->addWidget(row);
  rows->addWidget(new EmptyState(u"folder"_s, u"还没有片段"_s,
                                 u"在左侧选择片段查看正文，或点击“新增片段”创建规则。这一句再长一些，要折成好几行。"_s));
  // Takes up the spare height of the 600-pixel area. Without it the rows could be stretched, and a
  // row that failed to grow by itself might go unnoticed.
  rows->addStretch(1);
  // The holder gets its layout before this call, as QScrollArea requires; a layout added
  // afterwards would leave the holder invisible.
  area.setWidget(holder);
  area.resize(220, 600);
  area.show();
  // Wrapped heights follow from the final width, so the layouts must come to rest before the texts
  // are measured.
  testing::settleLayouts();
  // Each fault is one string, and an empty list means success; joined by line, they become the
  // failure message.
  const QStringList faults = testing::textFaults(area);
  EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

}  // namespace
}  // namespace lumarc
