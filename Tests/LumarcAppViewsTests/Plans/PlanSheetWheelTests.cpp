// The plan sheet's list of changes scrolls by the mouse wheel wherever the pointer stands over it, from the
// moment the sheet opens to the list's end, on the smallest screen, in both languages: a turn is never taken
// by a part of the list that does not scroll it.

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>

#include "LumarcApp/Views/Plans/PlanSheet.hpp"
#include "LumarcAppViewsTests/Plans/SmallestScreenSheet.hpp"
#include "LumarcAppViewsTests/TestSupport/WheelTurn.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(PlanSheetWheel, TheListScrollsUnderThePointerFromTheMomentTheSheetOpensToItsEnd) {
  for (const testing::LongPlan& shape : testing::kLongPlans) {
    for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
      // Over the middle of the list, and low in it, where the view is drawn in above a card it leaves out.
      for (const double height : {0.5, 0.95}) {
        SCOPED_TRACE(std::string(shape.name) + (language == AppLanguage::chinese ? " zh" : " en") + " at " +
                     std::to_string(height));
        testing::SheetOnSmallestScreen opened(language, shape);
        testing::ProjectsWindowRig& rig = opened.rig;
        PlanSheet* sheet = rig.sheet();
        ASSERT_NE(sheet, nullptr);
        auto* list = sheet->findChild<QScrollArea*>(u"plan.changes"_s);
        ASSERT_NE(list, nullptr);
        const QScrollBar& bar = *list->verticalScrollBar();
        const QPoint pointer =
            list->mapTo(sheet, QPoint(list->width() / 2, static_cast<int>(list->height() * height)));

        // The first turn, as the sheet has just been drawn.
        ASSERT_GT(bar.maximum(), 0) << "the list is longer than its view";
        EXPECT_TRUE(testing::turnWheel(*sheet, pointer));
        EXPECT_GT(bar.value(), 0) << "the first turn moves the list";

        // Every later turn moves it on, past the second card, down to its end.
        int turns = 0;
        while (bar.value() < bar.maximum() && turns < 200) {
          const int before = bar.value();
          testing::turnWheel(*sheet, pointer);
          ++turns;
          ASSERT_GT(bar.value(), before)
              << "stuck at " << before << " of " << bar.maximum() << " after " << turns << " turns";
        }
        EXPECT_EQ(bar.value(), bar.maximum());
        // And back up to its start.
        while (bar.value() > 0 && turns < 400) {
          const int before = bar.value();
          testing::turnWheel(*sheet, pointer, 1);
          ++turns;
          ASSERT_LT(bar.value(), before) << "stuck going up at " << before;
        }
        EXPECT_EQ(bar.value(), 0);
        rig.model().setPlanPresented(false);
        QApplication::processEvents();
      }
    }
  }
}

}  // namespace
}  // namespace lumarc
