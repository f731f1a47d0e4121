// A project with two plans waiting, one of them overtaken so that it can no longer be approved, as a user meets
// it: the waiting plans are in view as the project opens, each named by what it does (never by a hash), on the
// projects page and on AI access alike, and the way on from the blocked one is its sheet's main button. Both
// languages, both window sizes; pictured.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTextLayout>
#include <chrono>
#include <tuple>

#include "LumarcApp/Model/Plans/PlanName.hpp"
#include "LumarcApp/Model/Plans/PlanReview.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/Projects/ProjectRail.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/Plans/PlanSheetViewing.hpp"
#include "LumarcAppViewsTests/Projects/ProjectsWindowRig.hpp"
#include "LumarcAppViewsTests/TestSupport/DrawnPadding.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

struct TwoWaiting {
  StoredDeploymentPlan blocked;  // the writer skill and the rules, overtaken by the same changes approved
  StoredDeploymentPlan open;     // the rules taken out again, closed unapproved
};

StoredDeploymentPlan previewAndClose(testing::ProjectsWindowRig& rig) {
  rig.click(u"projects.previewChanges"_s);
  EXPECT_NE(rig.sheet(), nullptr);
  const StoredDeploymentPlan plan = *rig.model().preparedPlan();
  QTest::mouseClick(&rig.sheet()->cancelButton(), Qt::LeftButton);
  QApplication::processEvents();
  return plan;
}

TwoWaiting leaveTwoPlansWaiting(testing::ProjectsWindowRig& rig) {
  rig.nextFolder(rig.folder("alpha"));
  rig.click(u"projects.addProject"_s);
  rig.model().toggleSkill(rig.skill);
  rig.model().toggleInstructionID("base-zh");
  TwoWaiting waiting;
  waiting.blocked = previewAndClose(rig);
  rig.click(u"projects.previewChanges"_s);
  EXPECT_NE(rig.sheet(), nullptr);
  if (rig.sheet()) testing::confirmApproval(*rig.sheet());
  rig.model().toggleInstructionID("base-zh");
  waiting.open = previewAndClose(rig);
  EXPECT_EQ(rig.model().pendingPlans().size(), 2u);
  EXPECT_EQ(rig.model().changedPlans().count(waiting.blocked.id().string()), 1u);
  return waiting;
}

// Why `widget` cannot be read whole in `window` without scrolling; empty when it can.
std::string notInView(const QWidget& widget, const QWidget& window) {
  if (!widget.isVisibleTo(&window)) return "hidden";
  const QRect whole(widget.mapTo(&window, QPoint(0, 0)), widget.size());
  QRect shown = whole & window.rect();
  for (const QWidget* up = widget.parentWidget(); up != nullptr && up != &window; up = up->parentWidget()) {
    if (const auto* area = qobject_cast<const QScrollArea*>(up)) {
      shown &= QRect(area->viewport()->mapTo(&window, QPoint(0, 0)), area->viewport()->size());
    }
  }
  return shown == whole ? std::string() : "below the fold or cut (" + std::to_string(whole.y()) + ".." +
                                              std::to_string(whole.bottom()) + " in a window " +
                                              std::to_string(window.height()) + " high)";
}

// The visible texts of `root` that look like a digest or another long hexadecimal identifier.
QStringList hashesShown(const QWidget& root) {
  static const QRegularExpression hash(u"[0-9a-f]{32,}"_s);
  QStringList found;
  for (const QLabel* label : root.findChildren<QLabel*>()) {
    if (label->isVisibleTo(&root) && hash.match(label->text()).hasMatch()) found << label->text();
  }
  return found;
}

QStringList titlesShown(const QWidget& root, const QString& name) {
  QStringList titles;
  for (const QLabel* label : root.findChildren<QLabel*>(name)) {
    if (label->isVisibleTo(&root)) titles << label->text();
  }
  return titles;
}

QStringList sorted(QStringList texts) {
  texts.sort();
  return texts;
}

// Whether `label`, laid out at its width as it wraps, ends a line inside `part` of its text.
bool breaksInside(const QLabel& label, const QString& part) {
  const QString text = label.text();
  const qsizetype begin = text.indexOf(part);
  if (begin < 0) return false;
  QTextLayout layout(text, label.font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(label.contentsRect().width() - 2 * label.margin());
  }
  layout.endLayout();
  return layout.lineForTextPosition(static_cast<int>(begin)).lineNumber() !=
         layout.lineForTextPosition(static_cast<int>(begin + part.size() - 1)).lineNumber();
}

// The narrow column of a project's waiting plans says until when each may be approved and when it was made: a
// date stays whole on its line ("2026年12" over "月16日" was read as two things), in both languages, at every
// window size.
TEST(WaitingPlans, TheirDatesNeverBreakInsideThemselves) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    testing::ScopedLanguage chosen(language);
    testing::ProjectsWindowRig rig;
    rig.preferences().setLanguage(language);
    const TwoWaiting waiting = leaveTwoPlansWaiting(rig);
    rig.click(u"projects.showPendingPlans"_s);
    for (const QSize size : testing::kWindowSizes) {
      SCOPED_TRACE((language == AppLanguage::chinese ? "zh at " : "en at ") + std::to_string(size.width()));
      rig.window().resize(size);
      testing::settleLayouts();
      std::size_t datesShown = 0;
      for (const StoredDeploymentPlan* plan : {&waiting.open, &waiting.blocked}) {
        for (const QString& date : {L10n::date(plan->expiresAt), L10n::date(plan->plan.createdAt)}) {
          for (const QLabel* label : rig.page().findChildren<QLabel*>()) {
            if (!label->isVisibleTo(&rig.page()) || !label->text().contains(date)) continue;
            ++datesShown;
            EXPECT_FALSE(breaksInside(*label, date))
                << label->text().toStdString() << " at " << label->width() << " px";
          }
        }
      }
      EXPECT_GE(datesShown, 3u) << "both plans' times and the open one's validity are shown";
    }
  }
}

TEST(WaitingPlans, AreInViewAsTheProjectOpensNamedByWhatTheyDo) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    for (const QSize size : testing::kWindowSizes) {
      const QString languageName = language == AppLanguage::chinese ? u"zh"_s : u"en"_s;
      SCOPED_TRACE(languageName.toStdString() + " at " + std::to_string(size.width()));
      testing::ScopedLanguage chosen(language);
      testing::ProjectsWindowRig rig;
      rig.preferences().setLanguage(language);
      rig.window().resize(size);
      const TwoWaiting waiting = leaveTwoPlansWaiting(rig);
      // Opened afresh, as after a start or a visit elsewhere.
      rig.state().setSection(NavigationItem::skills);
      rig.state().setSection(NavigationItem::projects);
      testing::settleLayouts();

      const QWidget& window = rig.window();
      const PlanName open = PlanName::of(waiting.open);
      const PlanName blockedName = PlanName::of(waiting.blocked);
      EXPECT_NE(open.title, blockedName.title);
      EXPECT_EQ(sorted(titlesShown(window, u"projects.planTitle"_s)), sorted({open.title, blockedName.title}));
      // At the top: how many wait, and which one can no longer be approved, by its name.
      const auto* line = window.findChild<QWidget*>(u"projects.pendingPlansLine"_s);
      ASSERT_NE(line, nullptr) << "a line at the top says that plans wait";
      EXPECT_EQ(notInView(*line, window), "");
      EXPECT_EQ(rig.named<QLabel>(u"projects.pendingPlansSummary"_s).text(),
                L10n::tr(LocalizedText(u"%@ 份计划等待你批准，其中 %@ 份已无法批准：%@"_s,
                                       {2, 1, LocalizedText(u"“%@”"_s, {blockedName.title})})));
      EXPECT_EQ(hashesShown(rig.page()), QStringList());
      testing::saveScreenshots(rig.window(), u"projects-two-waiting-plans-%1-%2"_s.arg(languageName).arg(size.width()),
                               size);
      testing::expectTextWhole(rig.window(), languageName + u" at "_s + QString::number(size.width()));

      // It leads to the plans: each of them, its review and the line saying why one is blocked, in view.
      rig.click(u"projects.showPendingPlans"_s);
      testing::settleLayouts();
      for (const QLabel* title : window.findChildren<QLabel*>(u"projects.planTitle"_s)) {
        EXPECT_EQ(notInView(*title, window), "") << title->text().toStdString();
      }
      for (const StoredDeploymentPlan* plan : {&waiting.open, &waiting.blocked}) {
        const auto& review = rig.named(u"projects.reviewPlan."_s + QString::fromStdString(plan->id().string()));
        EXPECT_EQ(notInView(review, window), "");
      }
      const auto* blocked = window.findChild<QLabel*>(u"plan.changedNote"_s);
      ASSERT_NE(blocked, nullptr);
      EXPECT_EQ(notInView(*blocked, window), "");
      // The file that blocks it takes one line of the narrow column, cut in its folders (its name and its
      // folder stay), and stands whole in the tooltip; the sentence around it is the plan sheet's own.
      const auto mismatch = rig.model().changedPlans().find(waiting.blocked.id().string());
      ASSERT_NE(mismatch, rig.model().changedPlans().end());
      const QString path = QString::fromUtf8(mismatch->second.path.string());
      const QString sentence = planMismatchLine(mismatch->second);
      const qsizetype at = sentence.indexOf(path);
      ASSERT_GE(at, 0);
      const QString drawn = blocked->text();
      ASSERT_TRUE(drawn.startsWith(sentence.left(at)) && drawn.endsWith(sentence.mid(at + path.size())))
          << drawn.toStdString();
      const QString cut = drawn.mid(at, drawn.size() - sentence.size() + path.size());
      const QString end = QString::fromUtf8((mismatch->second.path.parent_path().filename() /
                                             mismatch->second.path.filename()).string());
      EXPECT_TRUE(cut.endsWith(end)) << cut.toStdString();
      EXPECT_LE(QFontMetrics(blocked->font()).horizontalAdvance(cut), blocked->contentsRect().width())
          << cut.toStdString();
      EXPECT_TRUE(blocked->toolTip().contains(path)) << blocked->toolTip().toStdString();
      testing::saveScreenshots(rig.window(), u"projects-two-waiting-plans-shown-%1-%2"_s.arg(languageName).arg(size.width()),
                               size);

      // AI access lists both by the same names, so that the two plans of the one project differ there too.
      rig.state().setSection(NavigationItem::aiAccess);
      testing::settleLayouts();
      EXPECT_EQ(sorted(titlesShown(window, u"aiAccess.planTitle"_s)), sorted({open.title, blockedName.title}));
      auto* card = window.findChild<QWidget*>(u"aiAccess.pendingPlans"_s);
      ASSERT_NE(card, nullptr);
      EXPECT_EQ(hashesShown(*card), QStringList());
      for (QWidget* up = card->parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (auto* page = qobject_cast<QScrollArea*>(up)) page->ensureWidgetVisible(card);
      }
      testing::settleLayouts();
      testing::saveScreenshots(rig.window(), u"ai-access-two-plans-%1-%2"_s.arg(languageName).arg(size.width()),
                               size);
    }
  }
}

// A plan overtaken in the program's own record of the project is blocked by a file whose folder is named by a
// hash: the line naming it wraps within the narrow detail, which stays beside the project list, so that the
// line at the top is in view as the project opens.
TEST(WaitingPlans, APlanBlockedByTheProjectsRecordKeepsTheDetailBesideTheList) {
  testing::ScopedLanguage chinese(AppLanguage::chinese);
  testing::ProjectsWindowRig rig;
  rig.window().resize(ContentView::minimumWindowSize);
  rig.nextFolder(rig.folder("alpha"));
  rig.click(u"projects.addProject"_s);
  const StoredDeploymentPlan blocked = previewAndClose(rig);
  rig.click(u"projects.previewChanges"_s);
  ASSERT_NE(rig.sheet(), nullptr);
  testing::confirmApproval(*rig.sheet());
  ASSERT_EQ(rig.model().changedPlans().count(blocked.id().string()), 1u);
  const std::string changed = rig.model().changedPlans().at(blocked.id().string()).path.string();
  ASSERT_NE(changed.find("project-state"), std::string::npos) << changed;
  rig.state().setSection(NavigationItem::skills);
  rig.state().setSection(NavigationItem::projects);
  testing::settleLayouts();
  const QWidget& window = rig.window();
  const auto* detail = window.findChild<QWidget*>(u"projects.detail"_s);
  ASSERT_NE(detail, nullptr);
  EXPECT_GT(detail->mapTo(&window, QPoint(0, 0)).x(), rig.page().rail().mapTo(&window, QPoint(0, 0)).x())
      << "the detail stands beside the project list";
  const auto* line = window.findChild<QWidget*>(u"projects.pendingPlansLine"_s);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(notInView(*line, window), "");
  testing::expectTextWhole(rig.window(), u"a plan blocked by the project's record"_s);
}

// The user leaves the window open, edits a file a waiting plan writes, and comes back: the plan is said to be
// blocked at once, not only after the next start.
TEST(WaitingPlans, APlanAFileChangedUnderIsBlockedWhenTheUserComesBackToTheWindow) {
  testing::ProjectsWindowRig rig;
  rig.nextFolder(rig.folder("alpha"));
  rig.click(u"projects.addProject"_s);
  rig.model().toggleInstructionID("base-zh");
  const StoredDeploymentPlan waiting = previewAndClose(rig);
  ASSERT_EQ(rig.model().changedPlans().count(waiting.id().string()), 0u);
  // The user's editor takes the focus while they change the file.
  QWidget editor;
  ASSERT_TRUE(testing::showActive(editor, {200, 100}));
  testing::writeFile(rig.folder("alpha") / "AGENTS.md", "# my own rules, written while the plan waited\n");
  ASSERT_EQ(rig.model().changedPlans().count(waiting.id().string()), 0u);

  rig.window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&rig.window()));
  ASSERT_EQ(rig.model().changedPlans().count(waiting.id().string()), 1u);
  EXPECT_EQ(rig.model().changedPlans().at(waiting.id().string()).path.filename(), "AGENTS.md");
  testing::settleLayouts();
  EXPECT_NE(rig.window().findChild<QWidget*>(u"projects.pendingPlansLine"_s), nullptr);
}

// The blocked plan does not look like the open one, on the projects page and on AI access: it carries its own
// mark and word, and its main button takes it away; the two stand newest first, in the same order each time
// they are read.
TEST(WaitingPlans, ABlockedPlanCarriesItsMarkAndItsMainButtonTakesItAway) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    const QString languageName = language == AppLanguage::chinese ? u"zh"_s : u"en"_s;
    SCOPED_TRACE(languageName.toStdString());
    testing::ScopedLanguage chosen(language);
    testing::ProjectsWindowRig rig;
    rig.preferences().setLanguage(language);
    rig.window().resize(ContentView::minimumWindowSize);
    const TwoWaiting waiting = leaveTwoPlansWaiting(rig);
    const QString blockedID = QString::fromStdString(waiting.blocked.id().string());
    const QString openID = QString::fromStdString(waiting.open.id().string());
    // Made within a second or two of each other: in the store's order (newest first, then by folder name),
    // the same at every reading, on both pages.
    const std::vector<StoredDeploymentPlan> first = rig.model().pendingPlans();
    ASSERT_EQ(first.size(), 2u);
    QStringList order;
    for (const StoredDeploymentPlan& plan : first) order << PlanName::of(plan).title;
    for (int reading = 0; reading < 3; ++reading) {
      rig.model().refreshPendingPlans();
      ASSERT_EQ(rig.model().pendingPlans().size(), 2u);
      EXPECT_EQ(rig.model().pendingPlans()[0].id(), first[0].id()) << "the same order at every reading";
    }
    for (const auto& [section, prefix, titles] :
         {std::tuple{NavigationItem::projects, u"projects."_s, u"projects.planTitle"_s},
          std::tuple{NavigationItem::aiAccess, u"aiAccess."_s, u"aiAccess.planTitle"_s}}) {
      SCOPED_TRACE(prefix.toStdString());
      rig.state().setSection(NavigationItem::skills);
      rig.state().setSection(section);
      testing::settleLayouts();
      const QWidget& window = rig.window();
      EXPECT_EQ(titlesShown(window, titles), order);
      const auto marks = window.findChildren<QWidget*>(u"plan.blockedMark"_s);
      ASSERT_EQ(marks.size(), 1);
      const StatusBadge* word = nullptr;
      for (const QWidget* part : marks.front()->findChildren<QWidget*>()) {
        if (const auto* badge = dynamic_cast<const StatusBadge*>(part)) word = badge;
      }
      ASSERT_NE(word, nullptr);
      EXPECT_EQ(word->text(), L10n::text(u"无法批准"_s));
      EXPECT_EQ(word->tone(), BadgeTone::danger);
      auto& discard = rig.named<ActionButton>(prefix + u"discardPlan."_s + blockedID);
      EXPECT_EQ(discard.buttonStyle(), ActionButton::Style::prominent);
      EXPECT_EQ(discard.text(), L10n::text(u"放弃计划"_s));
      EXPECT_EQ(window.findChild<QWidget*>(prefix + u"discardPlan."_s + openID), nullptr);
      EXPECT_NE(rig.named<ActionButton>(prefix + u"reviewPlan."_s + openID).buttonStyle(),
                ActionButton::Style::destructive);
    }
    rig.click(u"aiAccess.discardPlan."_s + blockedID);
    testing::settleLayouts();
    ASSERT_EQ(rig.model().pendingPlans().size(), 1u);
    EXPECT_EQ(rig.model().pendingPlans().front().id(), waiting.open.id());
    EXPECT_TRUE(rig.window().findChildren<QWidget*>(u"plan.blockedMark"_s).isEmpty());
  }
}

TEST(WaitingPlans, TheWayOnFromABlockedPlanIsItsSheetsMainButton) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    const QString languageName = language == AppLanguage::chinese ? u"zh"_s : u"en"_s;
    SCOPED_TRACE(languageName.toStdString());
    testing::ScopedLanguage chosen(language);
    testing::ProjectsWindowRig rig;
    rig.preferences().setLanguage(language);
    rig.window().resize(ContentView::minimumWindowSize);
    const TwoWaiting waiting = leaveTwoPlansWaiting(rig);
    testing::settleLayouts();
    rig.click(u"projects.reviewPlan."_s + QString::fromStdString(waiting.blocked.id().string()));
    PlanSheet* sheet = rig.sheet();
    ASSERT_NE(sheet, nullptr);
    testing::settleLayouts();
    ASSERT_TRUE(sheet->review().isBlocked());
    auto* discard = dynamic_cast<ActionButton*>(&sheet->discardButton());
    ASSERT_NE(discard, nullptr);
    EXPECT_EQ(discard->buttonStyle(), ActionButton::Style::prominent);
    EXPECT_TRUE(discard->isVisible());
    EXPECT_FALSE(sheet->approveButton().isVisibleTo(sheet)) << "no second main button that cannot be pressed";
    EXPECT_GT(discard->mapTo(sheet, QPoint(0, 0)).x(), sheet->cancelButton().mapTo(sheet, QPoint(0, 0)).x())
        << "where the main button stands";
    const testing::SidePadding padding = testing::drawnSidePadding(*discard);
    EXPECT_GE(padding.least(), testing::kUsualButtonSidePadding) << padding.left << " and " << padding.right;
    testing::saveScreenshots(*sheet, u"plan-sheet-blocked-%1"_s.arg(languageName), sheet->size());

    QTest::mouseClick(discard, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(rig.model().pendingPlans().size(), 1u);
    EXPECT_EQ(rig.model().pendingPlans().front().id(), waiting.open.id());
  }
}

}  // namespace
}  // namespace lumarc
