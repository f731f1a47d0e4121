// A plan overtaken by the same changes, as a new user meets it: previewed, closed unapproved, the same changes
// made through a second plan, then the first one opened again from the project's list. It is shown as a plan
// that can no longer be approved, naming the file that changed and what to do, and it is discarded from there.
// Both languages, the smallest window and the starting size; pictured.

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <functional>

#include "LumarcApp/Model/Plans/PlanReview.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/PathSentenceLabel.hpp"
#include "LumarcApp/Views/Window/ContentView.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/Plans/PlanSheetViewing.hpp"
#include "LumarcAppViewsTests/Projects/ProjectsWindowRig.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/TreeSnapshot.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

using testing::confirmApproval;

// The project "alpha" with the skill (and the fragment "base-zh") in its draft, its plan open in the sheet.
PlanSheet* previewAlpha(testing::ProjectsWindowRig& rig, bool withFragment) {
  rig.nextFolder(rig.folder("alpha"));
  rig.click(u"projects.addProject"_s);
  rig.model().toggleSkill(rig.skill);
  if (withFragment) rig.model().toggleInstructionID("base-zh");
  rig.click(u"projects.previewChanges"_s);
  return rig.sheet();
}

TEST(PlanSheetChangedPlan, AClosedPlanOvertakenByAnotherIsShownBlockedNamingTheFileAndIsDiscarded) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    for (const QSize windowSize : {ContentView::minimumWindowSize, testing::kWindowSize}) {
      testing::ScopedLanguage chosen(language);
      const QString languageName = language == AppLanguage::chinese ? u"zh"_s : u"en"_s;
      SCOPED_TRACE(languageName.toStdString() + " at " + std::to_string(windowSize.width()));
      testing::ProjectsWindowRig rig;
      rig.preferences().setLanguage(language);
      rig.window().resize(windowSize);
      // Preview, then close it unapproved.
      ASSERT_NE(previewAlpha(rig, true), nullptr);
      const StoredDeploymentPlan first = *rig.model().preparedPlan();
      QTest::mouseClick(&rig.sheet()->cancelButton(), Qt::LeftButton);
      QApplication::processEvents();
      ASSERT_FALSE(rig.model().planPresented());

      // Preview again and approve: the same changes are made.
      rig.click(u"projects.previewChanges"_s);
      ASSERT_NE(rig.sheet(), nullptr);
      confirmApproval(*rig.sheet());
      ASSERT_FALSE(rig.model().planPresented()) << L10n::tr(rig.model().actionMessage()).toStdString();
      const QString changed = QString::fromStdString(first.plan.projectPath + "/" + first.plan.changes[0].relativePath);

      // The project's list still holds the first plan, saying it can no longer be approved and why.
      testing::settleLayouts();
      auto* note = rig.window().findChild<PathSentenceLabel*>(u"plan.changedNote"_s);
      ASSERT_NE(note, nullptr);
      EXPECT_TRUE(note->isVisible());
      EXPECT_EQ(note->sentence(),
                L10n::tr(LocalizedText(u"%@ 已是这份计划要写入的内容，计划的其他改动也都已在文件中。"_s, {changed})));
      // Pictured where the user scrolls to it on the page.
      for (QWidget* up = note->parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (auto* page = qobject_cast<QScrollArea*>(up)) page->ensureWidgetVisible(note);
      }
      testing::settleLayouts();
      testing::saveScreenshots(rig.window(), u"changed-plan-list-%1-%2"_s.arg(languageName).arg(windowSize.width()),
                               windowSize);

      // Opened again: the blocked form, the file named, the next step, all in view; approval impossible.
      rig.click(u"projects.reviewPlan."_s + QString::fromStdString(first.plan.id.string()));
      PlanSheet* sheet = rig.sheet();
      ASSERT_NE(sheet, nullptr);
      testing::settleLayouts();
      ASSERT_EQ(rig.model().preparedPlan()->plan.id, first.plan.id);
      ASSERT_TRUE(sheet->review().badge.has_value());
      EXPECT_EQ(sheet->review().badge->text, L10n::text(u"无法批准"_s));
      EXPECT_EQ(sheet->review().badge->tone, BadgeTone::danger);
      const auto* problem = sheet->findChild<QLabel*>(u"plan.problem"_s);
      ASSERT_NE(problem, nullptr);
      // The second plan wrote the same: the sheet says the changes are there, not to make the plan again.
      EXPECT_EQ(problem->text(),
                L10n::tr(LocalizedText(u"%@ 已是这份计划要写入的内容，计划的其他改动也都已在文件中。"_s, {changed})));
      EXPECT_EQ(testing::notInView(*problem, *sheet), "");
      const auto* next = sheet->findChild<QLabel*>(u"plan.nextStep"_s);
      ASSERT_NE(next, nullptr);
      EXPECT_EQ(testing::notInView(*next, *sheet), "");
      EXPECT_FALSE(sheet->approveButton().isEnabled());
      EXPECT_TRUE(sheet->discardButton().isVisible());
      EXPECT_TRUE(sheet->discardButton().isEnabled());
      EXPECT_EQ(testing::notInView(sheet->discardButton(), *sheet), "");
      testing::saveScreenshots(*sheet, u"plan-sheet-changed-%1-%2"_s.arg(languageName).arg(windowSize.width()),
                               sheet->size());

      // Discarded: the sheet closes, the plan leaves the list, and the project keeps what was written.
      const auto project = testing::TreeSnapshot::of(rig.folder("alpha"));
      QTest::mouseClick(&sheet->discardButton(), Qt::LeftButton);
      QApplication::processEvents();
      EXPECT_FALSE(rig.model().planPresented());
      EXPECT_EQ(rig.sheet() == nullptr || !rig.sheet()->isVisible(), true);
      EXPECT_TRUE(rig.model().pendingPlans().empty());
      EXPECT_EQ(rig.window().findChild<QLabel*>(u"plan.changedNote"_s), nullptr);
      EXPECT_EQ(rig.model().actionMessage(), LocalizedText(u"已放弃这份计划，未写入或运行任何内容。"_s));
      EXPECT_EQ(testing::TreeSnapshot::of(rig.folder("alpha")), project);
    }
  }
}

TEST(PlanSheetChangedPlan, APlanStillFittingTheFilesHasNoDiscardButton) {
  testing::ScopedLanguage chinese(AppLanguage::chinese);
  testing::ProjectsWindowRig rig;
  ASSERT_NE(previewAlpha(rig, false), nullptr);
  EXPECT_FALSE(rig.sheet()->discardButton().isVisibleTo(rig.sheet()));
  EXPECT_TRUE(rig.sheet()->approveButton().isEnabled());
}

TEST(PlanSheetChangedPlan, ARefusedApprovalTurnsTheSheetIntoTheBlockedFormNamingTheFile) {
  testing::ScopedLanguage chinese(AppLanguage::chinese);
  testing::ProjectsWindowRig rig;
  PlanSheet* sheet = previewAlpha(rig, true);
  ASSERT_NE(sheet, nullptr);
  // Written meanwhile, behind the open sheet.
  testing::writeFile(rig.folder("alpha") / "AGENTS.md", "# written meanwhile\n");
  confirmApproval(*sheet);
  ASSERT_EQ(rig.sheet(), sheet) << "the sheet stays open";
  EXPECT_TRUE(sheet->failureText().contains(QString::fromStdString(
      (std::filesystem::canonical(rig.folder("alpha")) / "AGENTS.md").string())))
      << sheet->failureText().toStdString();
  EXPECT_EQ(sheet->review().badge->text, u"无法批准"_s);
  EXPECT_FALSE(sheet->approveButton().isEnabled());
  EXPECT_TRUE(sheet->discardButton().isVisible());
  EXPECT_EQ(rig.model().changedPlans().count(rig.model().preparedPlan()->plan.id.string()), 1u);
}

// A waiting plan blocked in each of the three ways: the red line under it in the project's list is the line
// its sheet shows, so that the list never says a file the plan writes changed when the plan only read it or
// finds its changes made already.
TEST(PlanSheetChangedPlan, AListedBlockedPlanSaysWhatItsSheetSays) {
  struct Case {
    const char* what;
    PlanMismatchKind kind;
    // Leaves the plan that is to be blocked closed unapproved and blocks it; returns it.
    std::function<StoredDeploymentPlan(testing::ProjectsWindowRig&)> block;
  };
  const auto closed = [](testing::ProjectsWindowRig& rig) {
    const StoredDeploymentPlan plan = *rig.model().preparedPlan();
    QTest::mouseClick(&rig.sheet()->cancelButton(), Qt::LeftButton);
    QApplication::processEvents();
    return plan;
  };
  const Case cases[] = {
      {"its changes made by another plan", PlanMismatchKind::alreadyThere,
       [&](testing::ProjectsWindowRig& rig) {
         EXPECT_NE(previewAlpha(rig, true), nullptr);
         const StoredDeploymentPlan plan = closed(rig);
         rig.click(u"projects.previewChanges"_s);
         confirmApproval(*rig.sheet());
         return plan;
       }},
      {"a file it writes changed", PlanMismatchKind::changed,
       [&](testing::ProjectsWindowRig& rig) {
         EXPECT_NE(previewAlpha(rig, true), nullptr);
         const StoredDeploymentPlan plan = closed(rig);
         testing::writeFile(rig.folder("alpha") / "AGENTS.md", "# written meanwhile\n");
         return plan;
       }},
      {"only a file it read changed", PlanMismatchKind::readFileChanged,
       [&](testing::ProjectsWindowRig& rig) {
         EXPECT_NE(previewAlpha(rig, true), nullptr);
         confirmApproval(*rig.sheet());
         rig.model().toggleSkill(rig.skill);
         rig.click(u"projects.previewChanges"_s);
         const StoredDeploymentPlan plan = closed(rig);
         const std::filesystem::path rules = rig.folder("alpha") / "AGENTS.md";
         testing::writeFile(rules, testing::readFile(rules) + "\n- a rule of my own\n");
         return plan;
       }},
  };
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    testing::ScopedLanguage chosen(language);
    for (const Case& blocked : cases) {
      SCOPED_TRACE(std::string(blocked.what) + (language == AppLanguage::chinese ? " (zh)" : " (en)"));
      testing::ProjectsWindowRig rig;
      rig.preferences().setLanguage(language);
      const StoredDeploymentPlan plan = blocked.block(rig);
      // Opened afresh, as after a start or a visit elsewhere.
      rig.state().setSection(NavigationItem::skills);
      rig.state().setSection(NavigationItem::projects);
      testing::settleLayouts();
      const auto found = rig.model().changedPlans().find(plan.id().string());
      ASSERT_NE(found, rig.model().changedPlans().end());
      EXPECT_EQ(found->second.kind, blocked.kind);
      auto* note = rig.window().findChild<PathSentenceLabel*>(u"plan.changedNote"_s);
      ASSERT_NE(note, nullptr);
      const QString listed = note->sentence();

      rig.click(u"projects.reviewPlan."_s + QString::fromStdString(plan.id().string()));
      ASSERT_NE(rig.sheet(), nullptr);
      const auto* problem = rig.sheet()->findChild<QLabel*>(u"plan.problem"_s);
      ASSERT_NE(problem, nullptr);
      EXPECT_EQ(listed, problem->text());
      EXPECT_EQ(listed, planMismatchLine(found->second));
    }
  }
}

}  // namespace
}  // namespace lumarc
