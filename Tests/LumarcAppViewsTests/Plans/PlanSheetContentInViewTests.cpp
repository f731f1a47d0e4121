// What is under review, in view at the smallest window without scrolling: the command a plugin plan runs and
// the server entry an MCP plan writes (the argument its plain-text note is about among its lines) lead the
// list, and the plan's identifiers give up their rows for a panel below the changes. Eight orange notes stand
// apart, each with its own mark and its wrapped lines under its own text. Both languages; pictured.

#include <gtest/gtest.h>

#include <QLabel>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/SymbolLabel.hpp"
#include "LumarcApp/Views/Components/SymbolView.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Window/ContentView.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/Plans/PlanSheetPlans.hpp"
#include "LumarcAppViewsTests/Plans/PlanSheetViewing.hpp"
#include "LumarcAppViewsTests/Projects/ProjectsWindowRig.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

struct Opened {
  std::unique_ptr<testing::ProjectsWindowRig> rig;
  testing::PlanFixture plan;
  PlanSheet* sheet;
};

Opened open(testing::PlanFixture (*make)(const testing::ModelHomes&), AppLanguage language, QSize windowSize) {
  auto rig = std::make_unique<testing::ProjectsWindowRig>();
  rig->preferences().setLanguage(language);
  rig->window().resize(windowSize);
  QApplication::processEvents();
  testing::PlanFixture plan = make(rig->homes);
  rig->model().setPreparedPlan(plan.stored);
  rig->model().setPlanPresented(true);
  QApplication::processEvents();
  PlanSheet* sheet = rig->sheet();
  testing::settleLayouts();
  return {std::move(rig), std::move(plan), sheet};
}

TEST(PlanSheetContentInView, ThePluginCommandAndTheMCPEntryLeadTheListWholeInView) {
  struct Shape {
    const char* name;
    testing::PlanFixture (*make)(const testing::ModelHomes&);
    QString mustShow;  // a line of the command or entry
  };
  const Shape shapes[] = {
      {"plugin", &testing::pluginPlan, u"--scope"_s},
      {"mcp-plain-text", &testing::mcpPlanWithPlainTextCredential, u"--token"_s},
  };
  for (const Shape& shape : shapes) {
    for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
      for (const QSize windowSize : {ContentView::minimumWindowSize, testing::kWindowSize}) {
        testing::ScopedLanguage chosen(language);
        const QString languageName = language == AppLanguage::chinese ? u"zh"_s : u"en"_s;
        SCOPED_TRACE(std::string(shape.name) + " " + languageName.toStdString() + " at " +
                     std::to_string(windowSize.width()));
        Opened opened = open(shape.make, language, windowSize);
        ASSERT_NE(opened.sheet, nullptr);
        const PlanSheet& sheet = *opened.sheet;
        const auto* lines = sheet.findChild<QLabel*>(u"plan.content.lines"_s);
        ASSERT_NE(lines, nullptr);
        EXPECT_TRUE(lines->text().contains(shape.mustShow)) << lines->text().toStdString();
        // Every line of it, without scrolling the list.
        EXPECT_EQ(testing::notInView(*lines, sheet, false), "") << lines->text().toStdString();
        // The identifiers are still there, below the changes.
        const auto* identifiers = sheet.findChild<QWidget*>(u"plan.identifiers"_s);
        ASSERT_NE(identifiers, nullptr);
        bool named = false;
        for (const QLabel* label : identifiers->findChildren<QLabel*>()) {
          named = named || label->text() == QString::fromStdString(opened.plan.stored.plan.id.string());
        }
        EXPECT_TRUE(named) << "the plan's identifier";
        testing::saveScreenshots(*opened.sheet,
                                 u"plan-sheet-in-view-%1-%2-%3"_s.arg(QString::fromLatin1(shape.name), languageName)
                                     .arg(windowSize.width()),
                                 opened.sheet->size());
      }
    }
  }
}

TEST(PlanSheetContentInView, EachOfEightWarningsKeepsItsOwnMarkAndItsWrappedLinesUnderItsText) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    testing::ScopedLanguage chosen(language);
    SCOPED_TRACE(language == AppLanguage::chinese ? "zh" : "en");
    Opened opened = open(&testing::planWithEightWarnings, language, ContentView::minimumWindowSize);
    ASSERT_NE(opened.sheet, nullptr);
    const auto* warnings = opened.sheet->findChild<QWidget*>(u"plan.warnings"_s);
    ASSERT_NE(warnings, nullptr);
    const QList<SymbolLabel*> notes = warnings->findChildren<SymbolLabel*>(u"plan.note"_s);
    ASSERT_EQ(notes.size(), 8);
    const auto textLeft = [&](const SymbolLabel& note) { return note.textLabel().mapTo(warnings, QPoint(0, 0)).x(); };
    bool wrapped = false;
    for (qsizetype index = 0; index < notes.size(); ++index) {
      const SymbolLabel& note = *notes[index];
      EXPECT_EQ(note.textLabel().text().count(u'\n'), 0) << "one note per mark";
      EXPECT_TRUE(note.symbolView().isVisibleTo(opened.sheet)) << index;
      // Every line of the text, wrapped or not, starts right of the mark, where the other notes' texts start.
      const QRect mark(note.symbolView().mapTo(warnings, QPoint(0, 0)), note.symbolView().size());
      EXPECT_GT(textLeft(note), mark.right()) << index;
      EXPECT_EQ(textLeft(note), textLeft(*notes[0])) << index;
      wrapped = wrapped || note.textLabel().height() > 2 * note.textLabel().fontMetrics().height() - 2;
      // A gap before the next note, which starts with its own mark.
      if (index + 1 < notes.size()) {
        const int bottom = note.mapTo(warnings, QPoint(0, note.height())).y();
        EXPECT_GT(notes[index + 1]->mapTo(warnings, QPoint(0, 0)).y(), bottom) << index;
      }
    }
    EXPECT_TRUE(wrapped) << "at the smallest window some of the eight wrap";
  }
}

}  // namespace
}  // namespace lumarc
