// What the plan sheet keeps closed so that the changes and the notices stay in view, and how it opens in
// place: the whole text of a rule block, the program's state files, the informing notes past the first ones
// (the orange ones are never closed).

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include "LumarcApp/Views/Components/DisclosureGroup.hpp"
#include "LumarcApp/Views/Plans/PlanChangeCard.hpp"
#include "LumarcApp/Views/Plans/PlanSheet.hpp"
#include "LumarcApp/Views/Window/ContentView.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/Plans/PlanSheetPlans.hpp"
#include "LumarcAppViewsTests/Plans/PlanSheetViewing.hpp"
#include "LumarcAppViewsTests/Projects/ProjectsWindowRig.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/SmallestScreen.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

// The rig's window at `size` with `plan` open in the sheet.
PlanSheet& openOver(testing::ProjectsWindowRig& rig, QSize size, const StoredDeploymentPlan& plan) {
  rig.window().resize(size);
  QApplication::processEvents();
  rig.model().setPreparedPlan(plan);
  rig.model().setPlanPresented(true);
  QApplication::processEvents();
  EXPECT_NE(rig.sheet(), nullptr);
  testing::settleLayouts();
  return *rig.sheet();
}

void open(const DisclosureGroup& group) {
  QTest::mouseClick(group.header(), Qt::LeftButton);
  testing::settleLayouts();
}

// The boxes of what the plan writes or runs, in list order.
std::vector<const PlanDisclosure*> contentBoxes(const PlanSheet& sheet) {
  std::vector<const PlanDisclosure*> boxes;
  for (const QWidget* box : sheet.findChildren<QWidget*>(u"plan.content"_s)) {
    boxes.push_back(dynamic_cast<const PlanDisclosure*>(box));
    EXPECT_NE(boxes.back(), nullptr);
  }
  return boxes;
}

// The part of `widget` its scroll area shows, in the area's viewport.
QRect shownInArea(const QWidget& widget, const QScrollArea& area) {
  return QRect(widget.mapTo(area.viewport(), QPoint(0, 0)), widget.size()) & area.viewport()->rect();
}

TEST(PlanSheetFolding, LongTextsAndTheStateFilesAreClosedAndOpenInPlace) {
  testing::ScopedLanguage chinese(AppLanguage::chinese);
  testing::ProjectsWindowRig rig;
  const testing::PlanFixture project = testing::projectPlanOf24Changes(rig.homes);
  PlanSheet& sheet = openOver(rig, ContentView::minimumWindowSize, project.stored);
  const auto& list = *sheet.findChild<QScrollArea*>(u"plan.changes"_s);

  // Both rule blocks are closed; one opens where it stands, in the list.
  const auto boxes = contentBoxes(sheet);
  ASSERT_EQ(boxes.size(), 2u);
  for (const PlanDisclosure* box : boxes) {
    EXPECT_FALSE(box->group().isExpanded());
    EXPECT_FALSE(box->findChild<QLabel*>(u"plan.content.lines"_s)->isVisibleTo(&sheet));
  }
  const QSize sheetSize = sheet.size();
  open(boxes[0]->group());
  const auto* lines = boxes[0]->findChild<QLabel*>(u"plan.content.lines"_s);
  EXPECT_TRUE(lines->isVisibleTo(&sheet));
  EXPECT_TRUE(lines->text().contains(u"Rule 24"_s));
  EXPECT_TRUE(list.isAncestorOf(lines));
  EXPECT_FALSE(boxes[1]->group().isExpanded());
  EXPECT_EQ(sheet.size(), sheetSize);

  // The two state files under one closed line, opened in place.
  const auto* stateFiles =
      dynamic_cast<const PlanDisclosure*>(sheet.findChild<QWidget*>(u"plan.stateFiles"_s));
  ASSERT_NE(stateFiles, nullptr);
  EXPECT_EQ(stateFiles->group().header()->accessibleLabel(), u"鸾匣状态文件"_s);
  const auto stateCards = stateFiles->findChildren<QWidget*>(u"plan.change"_s);
  ASSERT_EQ(stateCards.size(), 2);
  EXPECT_FALSE(stateCards[0]->isVisibleTo(&sheet));
  open(stateFiles->group());
  for (const QWidget* card : stateCards) EXPECT_TRUE(card->isVisibleTo(&sheet));

  // A short server entry stays open.
  rig.model().setPlanPresented(false);
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(rig.sheet(), nullptr);
  const testing::PlanFixture mcp = testing::mcpPlan(rig.homes);
  PlanSheet& mcpSheet = openOver(rig, ContentView::minimumWindowSize, mcp.stored);
  const auto entries = contentBoxes(mcpSheet);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0]->group().isExpanded());
  const auto* entry = entries[0]->findChild<QLabel*>(u"plan.content.lines"_s);
  EXPECT_TRUE(entry->isVisibleTo(&mcpSheet));
  const auto& mcpList = *mcpSheet.findChild<QScrollArea*>(u"plan.changes"_s);
  EXPECT_FALSE(shownInArea(*entry, mcpList).isEmpty()) << "in the list's first view";
}

// A long text opened by a click on its header fills the list's view below the header at once, its lines
// shown down to the view's edge, not a blank view that waits for another click.
TEST(PlanSheetFolding, ALongTextOpenedByItsHeaderFillsTheViewAtOnce) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    SCOPED_TRACE(language == AppLanguage::chinese ? "Chinese" : "English");
    testing::ScopedLanguage chosen(language);
    testing::ProjectsWindowRig rig;
    rig.preferences().setLanguage(language);
    const auto placement = testing::openOnSmallestScreen(rig.window(), rig.preferences());
    const testing::PlanFixture project = testing::projectPlanOf24Changes(rig.homes);
    PlanSheet& sheet = openOver(rig, rig.window().size(), project.stored);
    auto& list = *sheet.findChild<QScrollArea*>(u"plan.changes"_s);
    const auto boxes = contentBoxes(sheet);
    ASSERT_FALSE(boxes.empty());
    const PlanDisclosure& box = *boxes.front();
    // Its header as high in the view as the list goes.
    list.verticalScrollBar()->setValue(box.mapTo(list.widget(), QPoint(0, 0)).y());
    testing::settleLayouts();
    const QRect header = shownInArea(*box.group().header(), list);
    ASSERT_FALSE(header.isEmpty());
    ASSERT_LT(header.bottom(), list.height() * 3 / 4);
    open(box.group());

    const auto& lines = *box.findChild<QLabel*>(u"plan.content.lines"_s);
    const int lineHeight = lines.fontMetrics().lineSpacing();
    const int below = list.height() - shownInArea(*box.group().header(), list).bottom();
    EXPECT_GE(shownInArea(lines, list).height(), below - 3 * lineHeight)
        << "the lines fill the view under the header";
    testing::saveScreenshots(
        sheet, u"plan-sheet-rule-text-opened-"_s + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s),
        sheet.size());
  }
}

TEST(PlanSheetFolding, InformingNotesPastTheFirstOpenInPlaceWithoutPushingTheListOrTheButtonsAway) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    testing::ScopedLanguage chosen(language);
    testing::ProjectsWindowRig rig;
    rig.preferences().setLanguage(language);
    SCOPED_TRACE(language == AppLanguage::chinese ? "Chinese" : "English");
    const testing::PlanFixture plan = testing::planWithManyNotes(rig.homes);
    PlanSheet& sheet = openOver(rig, ContentView::minimumWindowSize, plan.stored);
    auto* more = sheet.findChild<DisclosureGroup*>(u"plan.notes.more"_s);
    ASSERT_NE(more, nullptr);
    // Where the sheet has room the lines are shown in place: it is made as small as they fold in.
    for (int height = sheet.height(); !more->header()->isVisibleTo(&sheet) && height >= PlanSheet::kMinimumSize.height();
         height -= 20) {
      sheet.resize(sheet.width(), height);
      QApplication::processEvents();
      testing::settleLayouts();
    }
    ASSERT_TRUE(more->header()->isVisibleTo(&sheet));
    const QSize sheetSize = sheet.size();
    const auto& notices = *sheet.findChild<QScrollArea*>(u"plan.notices"_s);
    // All five orange notes are open and in view; the three that only inform are closed.
    const auto* warnings = sheet.findChild<QWidget*>(u"plan.warnings"_s);
    ASSERT_NE(warnings, nullptr);
    EXPECT_EQ(shownInArea(*warnings, notices).size(), warnings->size());
    EXPECT_EQ(sheet.findChild<QWidget*>(u"plan.warnings.more"_s), nullptr);
    const auto* rest = sheet.findChild<QWidget*>(u"plan.information.more"_s);
    ASSERT_NE(rest, nullptr);
    EXPECT_FALSE(rest->isVisibleTo(&sheet));

    open(*more);
    EXPECT_TRUE(rest->isVisibleTo(&sheet));
    // The notes scroll in their own area when they outgrow their share; the opened ones are scrolled to.
    EXPECT_LE(notices.height(), sheet.height() / 2);
    EXPECT_FALSE(shownInArea(*rest, notices).isEmpty());
    EXPECT_EQ(sheet.size(), sheetSize);
    const auto& list = *sheet.findChild<QScrollArea*>(u"plan.changes"_s);
    const auto* card = sheet.findChild<QWidget*>(u"plan.change"_s);
    EXPECT_FALSE(shownInArea(*card, list).isEmpty()) << "the change still in view in its list";
    const QRect approve(sheet.approveButton().mapTo(&sheet, QPoint(0, 0)), sheet.approveButton().size());
    EXPECT_TRUE(sheet.rect().contains(approve));
    testing::saveScreenshots(
        sheet, u"plan-sheet-many-notes-opened-"_s + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s),
        sheet.size());
  }
}

// The blank the change list leaves under its cards in its view (negative: what it lacks).
int blankUnderTheCards(const PlanSheet& sheet) {
  const auto& list = *sheet.findChild<QScrollArea*>(u"plan.changes"_s);
  const QWidget& cards = *list.widget();
  const int width = list.viewport()->width();
  return list.viewport()->height() - (cards.hasHeightForWidth() ? cards.heightForWidth(width) : cards.sizeHint().height());
}

// The lines past the first fold only where they do not fit: in the starting window the sheet has room and
// shows every note in place, "还有 N 条" gone and no fold to open; made as small as the window goes, the
// list needs that room and they fold under "还有 N 条" again; given the room back, they are shown again. At
// every size, nothing stays folded while the list leaves blank the folded lines would fit in.
TEST(PlanSheetFolding, TheNotesFoldOnlyWhereTheSheetHasNoRoomForThem) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    testing::ScopedLanguage chosen(language);
    testing::ProjectsWindowRig rig;
    rig.preferences().setLanguage(language);
    SCOPED_TRACE(language == AppLanguage::chinese ? "Chinese" : "English");
    const testing::PlanFixture plan = testing::planWithManyNotes(rig.homes);
    PlanSheet& sheet = openOver(rig, testing::kWindowSize, plan.stored);
    auto* more = sheet.findChild<DisclosureGroup*>(u"plan.notes.more"_s);
    ASSERT_NE(more, nullptr);
    const auto* rest = sheet.findChild<QWidget*>(u"plan.information.more"_s);
    ASSERT_NE(rest, nullptr);
    const auto& notices = *sheet.findChild<QScrollArea*>(u"plan.notices"_s);
    const auto everyNoteShown = [&] {
      for (const QLabel* note : more->content()->findChildren<QLabel*>()) {
        if (!note->isVisibleTo(&sheet) || shownInArea(*note, notices).size() != note->size()) return false;
      }
      return true;
    };
    const QWidget& lines = *more->content();
    const auto folded = [&] {
      const int width = notices.viewport()->width();
      return lines.hasHeightForWidth() ? lines.heightForWidth(width) : lines.sizeHint().height();
    };

    EXPECT_FALSE(more->header()->isVisibleTo(&sheet)) << "no fold while there is room";
    EXPECT_TRUE(everyNoteShown());
    EXPECT_GE(blankUnderTheCards(sheet), 0) << "the list lacks nothing for it";
    testing::saveScreenshots(sheet, u"plan-sheet-many-notes-room-"_s +
                                        (language == AppLanguage::chinese ? u"zh"_s : u"en"_s),
                             sheet.size());

    // The sheet made smaller, step by step down to its least height: folded only where the blank cannot
    // hold them.
    const QSize opened = sheet.size();
    bool foldedOnce = false;
    for (int height = opened.height(); height >= PlanSheet::kMinimumSize.height(); height -= 20) {
      sheet.resize(opened.width(), height);
      QApplication::processEvents();
      testing::settleLayouts();
      if (more->header()->isVisibleTo(&sheet)) {
        if (!foldedOnce) {
          EXPECT_EQ(testing::notInView(*more->header(), sheet), "") << "first folded at " << height;
        }
        foldedOnce = true;
        EXPECT_FALSE(more->isExpanded()) << "at " << height;
        EXPECT_LT(blankUnderTheCards(sheet), folded()) << "folded at " << height << " with room for them";
      } else {
        EXPECT_TRUE(everyNoteShown()) << "at " << height;
        EXPECT_GE(blankUnderTheCards(sheet), 0) << "spread at " << height << " while the list lacks room";
      }
    }
    EXPECT_TRUE(foldedOnce) << "folded in the smallest sheet";

    sheet.resize(opened);
    QApplication::processEvents();
    testing::settleLayouts();
    EXPECT_FALSE(more->header()->isVisibleTo(&sheet)) << "shown again with the room back";
    EXPECT_TRUE(everyNoteShown());
  }
}

}  // namespace
}  // namespace lumarc
