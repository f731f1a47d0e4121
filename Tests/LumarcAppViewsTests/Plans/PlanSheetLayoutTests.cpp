// The plan sheet opened over the window at its smallest and its starting size, in both languages, for plans
// of every shape the reviewer meets (24 and 36 changes of a project, a user-level plan, an MCP plan, a plugin
// plan, a plan with more notes than are shown at once, a plan with eight notes that ask for care, a plan that
// cannot be approved, plans whose notes say what each host reads after them): the sheet stays inside the
// window; the changes scroll in their own list, which fills its view (a card cut at its edge shows more
// follow, no blank strip), shows whole cards and not the state files among them, and gives its height to the
// orange notes down to one whole card at the smallest window and two at the starting size; what must be read
// before approving (every orange note, a problem that blocks approval and what to do then) is in view without
// scrolling, and only neutral lines (the promises, the informing notes) fold under "还有 N 条", as they do for
// a long list; no text is squeezed or drawn over another. Each state is pictured.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/DisclosureGroup.hpp"
#include "LumarcApp/Views/Components/SymbolLabel.hpp"
#include "LumarcApp/Views/Plans/PlanNotices.hpp"
#include "LumarcApp/Views/Plans/PlanSheet.hpp"
#include "LumarcApp/Views/Window/ContentView.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/Plans/PlanSheetPlans.hpp"
#include "LumarcAppViewsTests/Plans/PlanSheetViewing.hpp"
#include "LumarcAppViewsTests/Projects/ProjectsWindowRig.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

using testing::notInView;
using testing::shownRect;

int wholeCardsShown(const PlanSheet& sheet) {
  const auto* list = sheet.findChild<QScrollArea*>(u"plan.changes"_s);
  if (list == nullptr) return 0;
  const QRect viewport(QPoint(0, 0), list->viewport()->size());
  int whole = 0;
  for (const QWidget* card : sheet.findChildren<QWidget*>(u"plan.change"_s)) {
    if (!card->isVisibleTo(&sheet)) continue;
    if (viewport.contains(QRect(card->mapTo(list->viewport(), QPoint(0, 0)), card->size()))) ++whole;
  }
  return whole;
}

struct PlanShape {
  const char* name;
  testing::PlanFixture (*make)(const testing::ModelHomes&);
  int warnings;   // the orange notes, every one in view
  int moreNotes;  // N of "还有 N 条"; 0 when every note is shown
  bool hasStateFiles;
  bool blocked;  // its staged AGENTS.md altered after planning: a problem blocks approval
  // The whole cards the list shows at least, at the smallest window and at the starting size.
  int cardsAtSmallest;
  int cardsAtStart;
};

const PlanShape kShapes[] = {
    {"project-24", &testing::projectPlanOf24Changes, 0, 0, true, false, 2, 3},
    {"user-level", &testing::userLevelPlan, 0, 0, false, false, 1, 1},
    {"mcp", &testing::mcpPlan, 0, 0, false, false, 0, 0},
    {"mcp-plain-text", &testing::mcpPlanWithPlainTextCredential, 1, 0, false, false, 0, 0},
    // Its command leads the list (PlanSheetContentInView), its one card follows.
    {"plugin", &testing::pluginPlan, 2, 3, false, false, 0, 1},
    {"many-notes", &testing::planWithManyNotes, 5, 6, false, false, 1, 1},
    {"many-warnings", &testing::planWithEightWarnings, 8, 5, false, false, 1, 2},
    {"blocked", &testing::projectPlanOf24Changes, 0, 0, true, true, 1, 2},
    // The neutral checklist folds for a long list: three whole cards where one was shown at the smallest.
    {"project-36-copies", &testing::projectPlanOf36Copies, 0, 0, true, false, 3, 4},
    // What each host reads once the plan is applied: Claude Code stops reading AGENTS.md, or reads it again
    // and with it the rules chosen for Codex alone, which is a warning: a host loads what was not chosen for it.
    {"host-stops-reading", &testing::planAfterWhichClaudeStopsReadingAgents, 2, 0, false, false, 2, 2},
    {"host-reads-again", &testing::planAfterWhichClaudeReadsAgentsAgain, 1, 0, false, false, 2, 2},
};

// The widgets of `layout` and of the layouts nested in it, as rows of `content`: the list's items.
void itemRows(const QLayout& layout, std::vector<std::pair<int, int>>& rows) {
  for (int index = 0; index < layout.count(); ++index) {
    QLayoutItem* item = layout.itemAt(index);
    if (QWidget* widget = item->widget()) {
      if (widget->isVisibleTo(widget->parentWidget())) rows.emplace_back(widget->y(), widget->y() + widget->height());
    } else if (const QLayout* nested = item->layout()) {
      itemRows(*nested, rows);
    }
  }
}

TEST(PlanSheetLayout, WhatMustBeReadIsInViewAndTheChangesScrollInTheirOwnList) {
  for (const PlanShape& shape : kShapes) {
    for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
      for (const QSize windowSize : {ContentView::minimumWindowSize, testing::kWindowSize}) {
        testing::ScopedLanguage chosen(language);
        testing::ProjectsWindowRig rig;
        rig.preferences().setLanguage(language);  // the rig's preferences decide the language
        const QString languageName = language == AppLanguage::chinese ? u"zh"_s : u"en"_s;
        SCOPED_TRACE(std::string(shape.name) + " " + languageName.toStdString() + " at " +
                     std::to_string(windowSize.width()) + "x" + std::to_string(windowSize.height()));
        rig.window().resize(windowSize);
        QApplication::processEvents();
        testing::PlanFixture plan = shape.make(rig.homes);
        if (shape.blocked) testing::writeFile(plan.staging() / "AGENTS.md", "# changed after planning\n");
        rig.model().setPreparedPlan(plan.stored);
        rig.model().setPlanPresented(true);
        QApplication::processEvents();
        PlanSheet* sheet = rig.sheet();
        ASSERT_NE(sheet, nullptr);
        testing::settleLayouts();

        // As large as the window allows: inside it, with no more than a margin left around it.
        const QSize window = rig.window().size();
        EXPECT_LE(sheet->height(), window.height());
        EXPECT_LE(sheet->width(), window.width());
        EXPECT_GE(sheet->height(), window.height() - 64);
        EXPECT_LT(sheet->minimumSize().height(), sheet->height()) << "the user can make it smaller";
        EXPECT_LT(sheet->height(), sheet->maximumSize().height()) << "or larger";

        // The notices before approval, every orange note and the buttons, in view.
        const PlanReview& review = sheet->review();
        const QStringList mustRead = {L10n::text(u"批准前须知"_s), review.firstNotice,
                                      L10n::text(u"AI 不能代替你批准计划"_s), review.thirdNotice};
        const QStringList warnings = review.warnings.isEmpty() ? QStringList() : review.warnings.split(u'\n');
        EXPECT_EQ(warnings.size(), shape.warnings);
        const auto inView = [&](const QString& text) {
          std::string why = "not found";
          for (const QLabel* label : sheet->findChildren<QLabel*>()) {
            if (!label->text().contains(text)) continue;
            why = notInView(*label, *sheet);
            if (why.empty()) break;
          }
          return why;
        };
        // The three promises, the same for every plan of a kind, make room for more than three orange notes,
        // and with every informing note for a long list of changes.
        const auto fileChanges = std::count_if(review.changes.begin(), review.changes.end(),
                                               [](const PlanChangeRow& row) { return !row.projectState; });
        const bool longList = fileChanges > PlanNotices::kFewChanges;
        const bool promisesFolded = warnings.size() > PlanNotices::kFirstNotes || longList;
        const qsizetype moreNotes =
            longList && !shape.blocked
                ? (review.information.isEmpty() ? 0 : review.information.split(u'\n').size()) + 3
                : shape.moreNotes;
        if (shape.blocked) {
          // A plan that cannot be approved says what blocks it, and nothing about approving it.
          EXPECT_EQ(sheet->findChild<QWidget*>(u"plan.notices"_s), nullptr);
          EXPECT_EQ(inView(L10n::text(u"批准前须知"_s)), "not found");
          EXPECT_EQ(inView(L10n::text(u"有效至"_s)), "not found");
          EXPECT_EQ(inView(L10n::text(u"AI 不能代替你批准计划"_s)), "not found");
          EXPECT_TRUE(warnings.isEmpty());
        }
        for (const QString& text : promisesFolded || shape.blocked ? mustRead.mid(0, shape.blocked ? 0 : 1) : mustRead) {
          EXPECT_EQ(inView(text), "") << text.toStdString();
        }
        for (const QString& warning : warnings) EXPECT_EQ(inView(warning), "") << warning.toStdString();
        // The main button: approval, or for a plan that cannot be approved, taking it away.
        const QWidget& main = shape.blocked ? static_cast<const QWidget&>(sheet->discardButton())
                                            : static_cast<const QWidget&>(sheet->approveButton());
        for (const QWidget* button : {&main, static_cast<const QWidget*>(&sheet->cancelButton())}) {
          EXPECT_EQ(notInView(*button, *sheet), "");
        }
        const auto problems = sheet->findChildren<QLabel*>(u"plan.problem"_s);
        EXPECT_EQ(problems.isEmpty(), !shape.blocked);
        for (const QLabel* problem : problems) {
          EXPECT_EQ(notInView(*problem, *sheet), "") << problem->text().toStdString();
          // Named where the user knows the file, never by the plan's staging folder.
          EXPECT_TRUE(problem->text().contains(QString::fromStdString((plan.target() / "AGENTS.md").string())))
              << problem->text().toStdString();
          EXPECT_FALSE(problem->text().contains(QString::fromStdString(plan.staging().string())));
        }
        EXPECT_EQ(sheet->approveButton().isEnabled(), !shape.blocked);
        // A plan that cannot be approved says so, and what to do instead, in view.
        ASSERT_TRUE(review.badge.has_value());
        EXPECT_EQ(review.badge->text, L10n::text(shape.blocked ? u"无法批准"_s : u"待人工批准"_s));
        const auto* nextStep = sheet->findChild<QLabel*>(u"plan.nextStep"_s);
        EXPECT_EQ(nextStep != nullptr, shape.blocked);
        if (nextStep != nullptr) {
          EXPECT_EQ(notInView(*nextStep, *sheet), "");
        }
        // Each orange note has a line and a mark of its own.
        const auto* shownWarnings = sheet->findChild<QWidget*>(u"plan.warnings"_s);
        EXPECT_EQ(shownWarnings ? shownWarnings->findChildren<SymbolLabel*>(u"plan.note"_s).size() : 0,
                  shape.warnings);
        const DisclosureGroup* more = sheet->findChild<DisclosureGroup*>(u"plan.notes.more"_s);
        if (moreNotes == 0) {
          EXPECT_EQ(more, nullptr);
        } else {
          ASSERT_NE(more, nullptr);
          EXPECT_EQ(more->header()->accessibleLabel(),
                    L10n::tr(LocalizedText(u"还有 %@ 条"_s, {moreNotes})));
          // Folded only where the list leaves no blank the folded lines would fit in; else shown in place.
          const auto* changes = sheet->findChild<QScrollArea*>(u"plan.changes"_s);
          const QWidget& cards = *changes->widget();
          const int blank = changes->viewport()->height() -
                            (cards.hasHeightForWidth() ? cards.heightForWidth(changes->viewport()->width())
                                                       : cards.sizeHint().height());
          const QWidget& lines = *more->content();
          const int folded = lines.hasHeightForWidth() ? lines.heightForWidth(more->width()) : lines.sizeHint().height();
          if (more->header()->isVisibleTo(sheet)) {
            EXPECT_FALSE(more->isExpanded());
            EXPECT_EQ(notInView(*more->header(), *sheet), "");
            EXPECT_LT(blank, folded) << "folded with room for the lines";
          } else {
            for (const QLabel* note : lines.findChildren<QLabel*>()) {
              EXPECT_EQ(notInView(*note, *sheet), "") << note->text().toStdString();
            }
          }
          // Only notes that inform are folded.
          for (const QLabel* folded : more->content()->findChildren<QLabel*>()) {
            for (const QString& warning : warnings) {
              EXPECT_FALSE(folded->text().contains(warning)) << warning.toStdString();
            }
          }
        }
        // Outside the list, nothing is said twice (a user-level plan's "affects every project" line once).
        QStringList saidOutsideTheList;
        const auto* changeList = sheet->findChild<QScrollArea*>(u"plan.changes"_s);
        for (const QLabel* label : sheet->findChildren<QLabel*>()) {
          if (label->text().isEmpty() || (changeList != nullptr && changeList->isAncestorOf(label))) continue;
          for (const QString& line : label->text().split(u'\n')) {
            EXPECT_FALSE(saidOutsideTheList.contains(line)) << "twice: " << line.toStdString();
            saidOutsideTheList.append(line);
          }
        }

        // The list: whole cards of the project's files first, as many as the notes leave room for; the state
        // files closed under one line.
        EXPECT_GE(wholeCardsShown(*sheet),
                  windowSize == testing::kWindowSize ? shape.cardsAtStart : shape.cardsAtSmallest);
        const auto* stateFiles = sheet->findChild<QWidget*>(u"plan.stateFiles"_s);
        EXPECT_EQ(stateFiles != nullptr, shape.hasStateFiles);
        for (const QLabel* path : sheet->findChildren<QLabel*>(u"plan.change.path"_s)) {
          const bool isStateFile = path->toolTip().contains(u"project-state"_s);
          EXPECT_EQ(isStateFile, stateFiles != nullptr && stateFiles->isAncestorOf(path))
              << path->toolTip().toStdString();
          if (isStateFile) {
            EXPECT_FALSE(path->isVisibleTo(sheet)) << "closed at first";
          }
        }

        // No text squeezed below the height it needs, none over another.
        std::vector<std::pair<const QLabel*, QRect>> shown;
        for (const QLabel* label : sheet->findChildren<QLabel*>()) {
          if (!label->isVisible() || label->text().isEmpty()) continue;
          // The height of the text's lines (a label that does not wrap keeps its line breaks).
          const int textLines = static_cast<int>(label->text().count(u'\n')) + 1;
          const int needed = label->wordWrap() ? label->heightForWidth(label->width())
                                               : textLines * label->fontMetrics().height();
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

        // The list fills its view: where more follows than it shows, an item runs across its lower edge (a
        // card cut by the edge shows there is more), never a blank strip over the next change.
        if (changeList != nullptr) {
          const int top = changeList->verticalScrollBar()->value();
          const int bottom = top + changeList->viewport()->height();
          EXPECT_GE(changeList->viewport()->geometry().bottom(), changeList->height() - 2 * changeList->frameWidth() - 1)
              << "the view reaches the list's own edge";
          std::vector<std::pair<int, int>> rows;
          itemRows(*changeList->widget()->layout(), rows);
          const bool more = std::any_of(rows.begin(), rows.end(), [&](const auto& row) { return row.second > bottom; });
          if (more) {
            int lowest = top;
            for (const auto& [from, to] : rows) {
              if (from < bottom) lowest = std::max(lowest, std::min(to, bottom));
            }
            // At most the room between two cards is left blank.
            EXPECT_GE(lowest, bottom - 10) << "a blank strip of " << bottom - lowest << " px under the last item";
          }
        }

        testing::saveScreenshots(*sheet,
                                 u"plan-sheet-%1-%2-%3"_s.arg(QString::fromLatin1(shape.name), languageName)
                                     .arg(windowSize.width()),
                                 sheet->size());
        rig.model().setPlanPresented(false);
        QApplication::processEvents();
      }
    }
  }
}

TEST(PlanSheetLayout, TheSheetNeverOutgrowsItsWindow) {
  testing::ScopedLanguage chinese(AppLanguage::chinese);
  testing::ProjectsWindowRig rig;
  const testing::PlanFixture plan = testing::projectPlanOf24Changes(rig.homes);
  rig.model().setPreparedPlan(plan.stored);
  rig.model().setPlanPresented(true);
  QApplication::processEvents();
  PlanSheet* sheet = rig.sheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_LE(sheet->height(), rig.window().height());

  // The window made as small as it goes: the sheet follows.
  rig.window().resize(ContentView::minimumWindowSize);
  testing::settleLayouts();
  EXPECT_LE(sheet->height(), rig.window().height());
  EXPECT_LE(sheet->width(), rig.window().width());

  // Nor can it be made larger than the window.
  sheet->resize(3000, 3000);
  testing::settleLayouts();
  EXPECT_LE(sheet->height(), rig.window().height());
  EXPECT_LE(sheet->width(), rig.window().width());
}

}  // namespace
}  // namespace lumarc
