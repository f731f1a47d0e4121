// The plan sheet over a window on the smallest screen, 1080 x 700: the sheet, its frame included, and its
// buttons lie within the screen, and what the reviewer must read is in view, the list of changes giving up
// its height; in both languages, pictured in both appearances.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "LumarcApp/Views/Plans/PlanSheet.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcAppViewsTests/Plans/PlanSheetViewing.hpp"
#include "LumarcAppViewsTests/Plans/SmallestScreenSheet.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(PlanSheetScreen, TheSheetAndItsButtonsLieWithinTheSmallestScreen) {
  for (const testing::LongPlan& shape : testing::kLongPlans) {
    for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
      const QString languageName = language == AppLanguage::chinese ? u"zh"_s : u"en"_s;
      SCOPED_TRACE(std::string(shape.name) + " " + languageName.toStdString());
      testing::SheetOnSmallestScreen opened(language, shape);
      testing::ProjectsWindowRig& rig = opened.rig;
      PlanSheet* sheet = rig.sheet();
      ASSERT_NE(sheet, nullptr);
      testing::settleLayouts();

      const QRect screen = testing::smallestScreen().availableGeometry();
      EXPECT_TRUE(screen.contains(sheet->frameGeometry())) << sheet->frameGeometry() << " on " << screen;
      EXPECT_LE(sheet->maximumHeight(), screen.height()) << "nor can it be made taller than the screen";
      for (const QPushButton* button : {&sheet->approveButton(), &sheet->cancelButton()}) {
        EXPECT_EQ(testing::notInView(*button, *sheet), "") << button->objectName().toStdString();
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_TRUE(screen.contains(onScreen)) << button->objectName().toStdString() << " at " << onScreen;
      }
      // Every orange note in view; the list scrolls what does not fit.
      const QString warnings = sheet->review().warnings;
      for (const QString& warning : warnings.isEmpty() ? QStringList() : warnings.split(u'\n')) {
        bool shown = false;
        for (const QLabel* label : sheet->findChildren<QLabel*>()) {
          shown = shown || (label->text().contains(warning) && testing::notInView(*label, *sheet).empty());
        }
        EXPECT_TRUE(shown) << warning.toStdString();
      }
      const auto* list = sheet->findChild<QScrollArea*>(u"plan.changes"_s);
      ASSERT_NE(list, nullptr);
      EXPECT_GT(list->verticalScrollBar()->maximum(), 0);
      EXPECT_GT(list->viewport()->height(), 0);

      testing::saveScreenshots(
          *sheet, u"plan-sheet-smallest-screen-%1-%2"_s.arg(QString::fromLatin1(shape.name), languageName),
          sheet->size());
      rig.model().setPlanPresented(false);
      QApplication::processEvents();
    }
  }
}

}  // namespace
}  // namespace lumarc
