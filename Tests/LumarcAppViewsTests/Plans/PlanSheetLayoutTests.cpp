// The plan sheet of a plan of ten skills for both hosts, opened over the window at its smallest and its
// starting size, in both languages: the list of changes is the body and shows at least three whole cards,
// and no text of the sheet is squeezed below the height it needs or drawn over another.

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>

#include "LumarcApp/Views/Plans/PlanSheet.hpp"
#include "LumarcApp/Views/Window/ContentView.hpp"
#include "LumarcAppTests/TestSupport/PlanFixtures.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/Projects/ProjectsWindowRig.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

// A plan as the project planner makes it for ten skills and both hosts: twenty skill folders, both rule
// files, the two state files, and its notes (each skill's licence, the object store).
testing::PlanFixture tenSkillPlan(const testing::ModelHomes& homes) {
  testing::PlanFixture plan(homes.temp / "plans", "skill-deployment", *homes.now);
  const std::string rules =
      "<!-- lumarc:begin id=project-rules schema=1 -->\nWrite tests first.\n<!-- lumarc:end id=project-rules -->\n";
  for (int skill = 0; skill < 10; ++skill) {
    const std::string name = "skill-" + std::to_string(skill);
    for (const char* folder : {".agents/skills/", ".claude/skills/"}) {
      plan.change("add", folder + name, std::nullopt, std::string(64, 'a'));
    }
    plan.warning("local/" + name + " 仍处于 snapshotted；许可审查为 required。");
  }
  plan.staged("add", "AGENTS.md", rules).staged("add", "CLAUDE.md", rules);
  plan.change("add", "lumarc.json", std::nullopt, std::string(64, 'c'), "project-state")
      .change("add", "lumarc.lock.json", std::nullopt, std::string(64, 'd'), "project-state");
  plan.warning("对象存储新增 40 个对象，共 81234 字节；项目锁绑定 manifest " + std::string(64, 'e') + "。");
  return plan;
}

// A label's rectangle in the sheet, cut to what its scroll area shows of it; empty when none of it shows.
QRect shownRect(const QLabel& label, const PlanSheet& sheet) {
  QRect rect(label.mapTo(&sheet, QPoint(0, 0)), label.size());
  for (const QWidget* up = label.parentWidget(); up != nullptr && up != &sheet; up = up->parentWidget()) {
    if (const auto* area = qobject_cast<const QScrollArea*>(up)) {
      rect &= QRect(area->viewport()->mapTo(&sheet, QPoint(0, 0)), area->viewport()->size());
    }
  }
  return rect;
}

int wholeCardsShown(const PlanSheet& sheet) {
  const auto* list = sheet.findChild<QScrollArea*>(u"plan.changes"_s);
  if (list == nullptr) return 0;
  const QRect viewport(QPoint(0, 0), list->viewport()->size());
  int whole = 0;
  for (const QWidget* card : sheet.findChildren<QWidget*>(u"plan.change"_s)) {
    if (!card->isVisible()) continue;
    if (viewport.contains(QRect(card->mapTo(list->viewport(), QPoint(0, 0)), card->size()))) ++whole;
  }
  return whole;
}

TEST(PlanSheetLayout, TheChangesAreTheBodyAndNoTextIsSqueezedOrOverlapped) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    for (const QSize windowSize : {ContentView::minimumWindowSize, testing::kWindowSize}) {
      testing::ScopedLanguage chosen(language);
      testing::ProjectsWindowRig rig;
      rig.preferences().setLanguage(language);  // the rig's preferences decide the language
      const std::string where = std::string(language == AppLanguage::chinese ? "Chinese" : "English") + " at " +
                                std::to_string(windowSize.width()) + "x" + std::to_string(windowSize.height());
      SCOPED_TRACE(where);
      rig.window().resize(windowSize);
      QApplication::processEvents();
      testing::PlanFixture plan = tenSkillPlan(rig.homes);
      rig.model().setPreparedPlan(plan.stored);
      rig.model().setPlanPresented(true);
      QApplication::processEvents();
      PlanSheet* sheet = rig.sheet();
      ASSERT_NE(sheet, nullptr);
      for (int round = 0; round < 5; ++round) QApplication::processEvents();

      // As large as the window allows: inside it, with no more than a margin left above and below.
      const QSize window = rig.window().size();
      EXPECT_LE(sheet->height(), window.height());
      EXPECT_LE(sheet->width(), window.width());
      EXPECT_GE(sheet->height(), window.height() - 64);
      EXPECT_LT(sheet->minimumSize().height(), sheet->height()) << "the user can make it smaller";
      EXPECT_LT(sheet->height(), sheet->maximumSize().height()) << "or larger";
      EXPECT_GE(wholeCardsShown(*sheet), 3);

      std::vector<std::pair<const QLabel*, QRect>> shown;
      for (const QLabel* label : sheet->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        // The height of the text's lines (a label that does not wrap keeps its line breaks).
        const int lines = static_cast<int>(label->text().count(u'\n')) + 1;
        const int needed = label->wordWrap() ? label->heightForWidth(label->width())
                                             : lines * label->fontMetrics().height();
        // One pixel of slack per line: the summary rows place their labels by the font's line height, one
        // less than QLabel's own measure of the same line; a squeezed text loses at least a line.
        const int slack = needed / std::max(1, label->fontMetrics().height());
        EXPECT_GE(label->height() + slack, needed) << "squeezed: " << label->text().toStdString();
        const QRect rect = shownRect(*label, *sheet);
        if (!rect.isEmpty()) shown.emplace_back(label, rect);
      }
      for (std::size_t a = 0; a < shown.size(); ++a) {
        for (std::size_t b = a + 1; b < shown.size(); ++b) {
          EXPECT_FALSE(shown[a].second.intersects(shown[b].second))
              << "\"" << shown[a].first->text().toStdString() << "\" over \""
              << shown[b].first->text().toStdString() << "\"";
        }
      }
      testing::saveScreenshots(
          *sheet,
          u"plan-sheet-ten-skills-%1-%2"_s.arg(language == AppLanguage::chinese ? u"zh"_s : u"en"_s)
              .arg(windowSize.width()),
          sheet->size());
      rig.model().setPlanPresented(false);
      QApplication::processEvents();
    }
  }
}

}  // namespace
}  // namespace lumarc
