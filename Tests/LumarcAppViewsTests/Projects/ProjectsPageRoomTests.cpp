// The projects page in the smallest window as it is read: the page's title and the project list stay in view
// beside the plans "查看计划" leads to, and beside the question an interrupted write puts (which takes a good
// part of the window's height), in both languages. Pictured at both window sizes.

#include <gtest/gtest.h>

#include "LumarcApp/Views/Components/DisclosureGroup.hpp"
#include "LumarcApp/Views/Components/PageHeader.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Projects/ProjectRail.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/Projects/ProjectsWindowRig.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/ShownPart.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcAppViewsTests/Window/InterruptedWrite.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

QString nameOf(AppLanguage language) {
  return language == AppLanguage::chinese ? u"zh"_s : u"en"_s;
}

const TokenLabel& pageTitle(ProjectsView& page) {
  for (QWidget* child : page.findChildren<QWidget*>()) {
    if (auto* header = dynamic_cast<PageHeader*>(child)) return header->titleLabel();
  }
  throw std::runtime_error("the page has no header");
}

// Two projects, the second shown with two plans waiting (so that its detail runs well below the window).
void twoPlansWaiting(testing::ProjectsWindowRig& rig) {
  for (const char* name : {"alpha", "website"}) {
    rig.nextFolder(rig.folder(name));
    rig.click(u"projects.addProject"_s);
  }
  for (const bool withRules : {false, true}) {
    if (withRules)
      rig.model().toggleInstructionID("base-zh");
    else
      rig.model().toggleSkill(rig.skill);
    rig.click(u"projects.previewChanges"_s);
    ASSERT_NE(rig.sheet(), nullptr);
    QTest::mouseClick(&rig.sheet()->cancelButton(), Qt::LeftButton);
    QApplication::processEvents();
  }
  ASSERT_EQ(rig.model().pendingPlans().size(), 2u);
  rig.state().setSection(NavigationItem::skills);
  rig.state().setSection(NavigationItem::projects);
  testing::settleLayouts();
}

// What of the page the user reads must be in view: its title, the row of the project shown and the rest of
// the list beside the detail.
void expectTitleAndListInView(testing::ProjectsWindowRig& rig, const std::string& state) {
  const QWidget& window = rig.window();
  EXPECT_TRUE(testing::wholeInView(pageTitle(rig.page()), window)) << "the page's title, " << state;
  const QString selected = u"projects.project."_s + rig.model().selectedProjectID();
  EXPECT_TRUE(testing::wholeInView(rig.named(selected), window))
      << "the project shown in the list, " << state;
  const QRect list = testing::shownPart(rig.page().rail(), window);
  const QRect detail = testing::shownPart(*window.findChild<QWidget*>(u"projects.detail"_s), window);
  EXPECT_GE(list.height(), detail.height() / 2) << "the list beside the detail, not blank room, " << state;
}

// The question takes a few lines of the window: its warning line, what each choice does and the choices, all
// in view.
void expectQuestionLeavesItsRoom(testing::ProjectsWindowRig& rig, const std::string& state) {
  const QWidget& window = rig.window();
  const QWidget& panel = rig.named(u"window.status.question"_s);
  EXPECT_LE(panel.height(), window.height() / 3) << "the question's height, " << state;
  EXPECT_TRUE(testing::wholeInView(rig.named(u"window.status.questionText"_s), window)) << state;
  EXPECT_TRUE(testing::wholeInView(rig.named(u"window.status.questionChoices"_s), window)) << state;
  EXPECT_TRUE(testing::wholeInView(rig.named(u"window.status.keepFiles"_s), window)) << state;
}

TEST(ProjectsPageRoom, TheTitleAndTheListStayInViewBesideThePlansTheLineLeadsTo) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    for (const QSize size : testing::kWindowSizes) {
      const std::string state = nameOf(language).toStdString() + " at " + std::to_string(size.width());
      testing::ScopedLanguage chosen(language);
      testing::ProjectsWindowRig rig;
      rig.preferences().setLanguage(language);
      rig.window().resize(size);
      twoPlansWaiting(rig);
      rig.click(u"projects.showPendingPlans"_s);
      testing::settleLayouts();
      EXPECT_TRUE(testing::wholeInView(rig.named(u"projects.pendingPlans"_s), rig.window()) ||
                  testing::shownPart(rig.named(u"projects.pendingPlans"_s), rig.window()).top() <
                      rig.window().height() / 2)
          << "the plans are led to, " << state;
      expectTitleAndListInView(rig, state);
      testing::saveScreenshots(
          rig.window(), u"room-projects-plans-shown-%1-%2"_s.arg(nameOf(language)).arg(size.width()), size);
      testing::expectTextWhole(rig.window(), QString::fromStdString(state));
    }
  }
}

TEST(ProjectsPageRoom, TheTitleAndTheListStayInViewBesideTheQuestionOfAnInterruptedWrite) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    for (const QSize size : testing::kWindowSizes) {
      const std::string state = nameOf(language).toStdString() + " at " + std::to_string(size.width());
      testing::ScopedLanguage chosen(language);
      testing::InterruptedWrite write;
      testing::ProjectsWindowRig rig({}, [&write](const testing::ModelHomes& homes) {
        write.leaveIn(homes, homes.temp / "projects" / "beta");
      });
      rig.preferences().setLanguage(language);
      rig.window().resize(size);
      twoPlansWaiting(rig);
      ASSERT_TRUE(rig.named(u"window.status.question"_s).isVisible());
      expectQuestionLeavesItsRoom(rig, state);
      expectTitleAndListInView(rig, state);
      // Read down to the plans, the page still shows what it is and which project, and the list of plans
      // opens at its heading, every line of it, not in its middle.
      rig.click(u"projects.showPendingPlans"_s);
      testing::settleLayouts();
      expectTitleAndListInView(rig, state + ", the plans shown");
      EXPECT_TRUE(testing::wholeInView(rig.named(u"projects.pendingPlansHeading"_s), rig.window()))
          << "the plans' heading, " << state << ": shown "
          << testing::shownPart(rig.named(u"projects.pendingPlansHeading"_s), rig.window()).height() << " of "
          << rig.named(u"projects.pendingPlansHeading"_s).height() << " px";
      testing::saveScreenshots(rig.window(),
                               u"room-projects-question-%1-%2"_s.arg(nameOf(language)).arg(size.width()), size);
      testing::expectTextWhole(rig.window(), QString::fromStdString(state));
    }
  }
}

// A preview refused for a folder with a long name puts that name in a badge of the detail: the detail keeps
// its width beside the list (the badge shortens itself in its middle, its whole text in its tip), rather than
// pushing the list above it and leaving the detail a strip of the window.
TEST(ProjectsPageRoom, AConflictBadgeOfALongNameLeavesTheListBesideTheDetail) {
  const std::string slug = "single-cell-rna-sequencing-quality-control-report";
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    for (const QSize size : testing::kWindowSizes) {
      const std::string state = nameOf(language).toStdString() + " at " + std::to_string(size.width());
      testing::ScopedLanguage chosen(language);
      SkillEntry longNamed;
      testing::ProjectsWindowRig rig({}, [&](const testing::ModelHomes& homes) {
        longNamed = SkillLibraryStore(homes.paths().libraryRoot())
                        .save(SkillEditorDraft(slug, testing::skillDocument(slug), std::nullopt), std::nullopt);
      });
      rig.preferences().setLanguage(language);
      rig.window().resize(size);
      // A folder of the user's where the skill would go, for either host.
      for (const char* host : {".agents", ".claude"})
        testing::writeFile(rig.folder("alpha") / host / "skills" / slug / "SKILL.md", "Mine.\n");
      rig.nextFolder(rig.folder("alpha"));
      rig.click(u"projects.addProject"_s);
      rig.model().toggleSkill(longNamed);
      rig.click(u"projects.previewChanges"_s);
      ASSERT_EQ(rig.sheet(), nullptr) << "the preview was refused, " << state;
      testing::settleLayouts();
      const QWidget& window = rig.window();
      const QWidget& badge = rig.named(u"projects.conflict"_s);
      EXPECT_TRUE(badge.toolTip().contains(QString::fromStdString(slug))) << state;
      const QRect list = testing::shownPart(rig.page().rail(), window);
      const QRect detail = testing::shownPart(rig.named(u"projects.detail"_s), window);
      EXPECT_LT(list.right(), detail.left()) << "the list beside the detail, " << state;
      const QRect badgeRect(badge.mapTo(&window, QPoint(0, 0)), badge.size());
      EXPECT_LE(badgeRect.right(), detail.right()) << "the badge inside the detail, " << state;
      expectTitleAndListInView(rig, state);
      testing::saveScreenshots(
          rig.window(), u"room-projects-long-conflict-%1-%2"_s.arg(nameOf(language)).arg(size.width()), size);
      testing::expectTextWhole(rig.window(), QString::fromStdString(state));
    }
  }
}

}  // namespace
}  // namespace lumarc
