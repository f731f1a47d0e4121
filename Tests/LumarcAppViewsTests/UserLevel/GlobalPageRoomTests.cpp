// The user-level page in the window with a library of many skills: the skill list grows in the page, the one
// thing that scrolls; read down to the search field it fills the rest of the page's view and shows several
// skills at once, also beside the question an interrupted write puts, and the wheel reaches its last row.
// Both languages, both window sizes; pictured.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "LumarcApp/Views/Components/ObservedToggle.hpp"

#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/UserLevel/GlobalSkillList.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/Projects/ProjectsWindowRig.hpp"
#include "LumarcAppViewsTests/TestSupport/Contrast.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/ShownPart.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"
#include "LumarcAppViewsTests/TestSupport/WheelTurn.hpp"
#include "LumarcAppViewsTests/Window/InterruptedWrite.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

std::vector<std::string> skillSlugs(int count) {
  std::vector<std::string> slugs;
  for (int index = 0; index < count; ++index) slugs.push_back("skill-" + std::to_string(index));
  return slugs;
}

TEST(GlobalPageRoom, ReadDownToTheSearchTheSkillListFillsThePage) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    for (const bool question : {false, true}) {
      for (const QSize size : testing::kWindowSizes) {
        const QString languageName = language == AppLanguage::chinese ? u"zh"_s : u"en"_s;
        const QString picture = u"room-global-%1-%2%3"_s.arg(languageName)
                                    .arg(size.width())
                                    .arg(question ? u"-question"_s : QString());
        SCOPED_TRACE(picture.toStdString());
        testing::ScopedLanguage chosen(language);
        testing::InterruptedWrite write;
        testing::ProjectsWindowRig rig(skillSlugs(24), [&](const testing::ModelHomes& homes) {
          if (question) write.leaveIn(homes, homes.temp / "projects" / "beta");
        });
        rig.preferences().setLanguage(language);
        rig.window().resize(size);
        rig.state().setSection(NavigationItem::globalConfiguration);
        QApplication::processEvents();
        testing::settleLayouts();
        ASSERT_EQ(rig.named(u"window.status.question"_s).isVisible(), question);

        auto& page = rig.named<QScrollArea>(u"page.globalConfiguration"_s);
        const QWidget& search = rig.named(u"global.search"_s);
        page.verticalScrollBar()->setValue(search.mapTo(page.widget(), QPoint(0, 0)).y());
        testing::settleLayouts();
        auto& list = rig.named<GlobalSkillList>(u"global.skills"_s);
        const QRect shown = testing::shownPart(list, rig.window());
        EXPECT_TRUE(testing::wholeInView(search, rig.window())) << "the search field at the top";
        EXPECT_EQ(list.height(), static_cast<int>(list.skills().size()) * GlobalSkillList::kRowHeight)
            << "every match in the page";
        EXPECT_TRUE(page.widget()->findChildren<QScrollArea*>().isEmpty()) << "one scroll bar, the page's";
        const int pageBottom =
            page.viewport()->mapTo(&rig.window(), QPoint(0, page.viewport()->height())).y();
        EXPECT_GE(shown.bottom() + 1, pageBottom - GlobalSkillList::kRowSpacing)
            << "the list reaches the page's bottom: " << shown.bottom() << " of " << pageBottom;
        EXPECT_GE(shown.height() / GlobalSkillList::kRowHeight, question ? 3 : 5)
            << shown.height() << " high";
        testing::saveScreenshots(rig.window(), picture, size);
        testing::expectTextWhole(rig.window(), picture);
      }
    }
  }
}

// Turned notch by notch over the list, the wheel scrolls the page down to the list's last row: at every
// notch each slot wholly in the page's view shows its row, and the last row ends drawn in view. Only the
// rows near the view exist on the way. With and without the question under the page, at 1080 x 700.
TEST(GlobalPageRoom, TheWheelOverTheSkillListReachesItsLastRowWithEveryRowInViewMade) {
  for (const bool question : {false, true}) {
    SCOPED_TRACE(question ? "beside the question" : "alone");
    testing::InterruptedWrite write;
    testing::ProjectsWindowRig rig(skillSlugs(40), [&](const testing::ModelHomes& homes) {
      if (question) write.leaveIn(homes, homes.temp / "projects" / "beta");
    });
    rig.window().resize(testing::kWindowSizes.front());
    rig.state().setSection(NavigationItem::globalConfiguration);
    QApplication::processEvents();
    testing::settleLayouts();
    auto& page = rig.named<QScrollArea>(u"page.globalConfiguration"_s);
    auto& list = rig.named<GlobalSkillList>(u"global.skills"_s);
    const std::vector<SkillEntry> skills = list.skills();
    ASSERT_GE(skills.size(), 40u);
    const auto box = [&](std::size_t index) {
      return list.findChild<ObservedToggle*>(u"global.skill."_s + QString::fromStdString(skills[index].id));
    };
    const QRect view(page.viewport()->mapTo(&rig.window(), QPoint(0, 0)), page.viewport()->size());
    const std::size_t atMost = static_cast<std::size_t>(view.height() / GlobalSkillList::kRowHeight + 4);
    bool lastInView = false;
    for (int notch = 0; notch < 200 && !lastInView; ++notch) {
      const QPoint listTop = list.mapTo(&rig.window(), QPoint(0, 0));
      for (std::size_t index = 0; index < skills.size(); ++index) {
        const QRect slot(listTop + QPoint(0, static_cast<int>(index) * GlobalSkillList::kRowHeight),
                         QSize(list.width(), GlobalSkillList::kRowHeight - GlobalSkillList::kRowSpacing));
        if (!view.contains(slot)) continue;
        const ObservedToggle* made = box(index);
        ASSERT_NE(made, nullptr) << "row " << index << " in view after " << notch << " notches";
        EXPECT_TRUE(testing::wholeInView(*made, rig.window())) << "row " << index;
        EXPECT_FALSE(made->visibleRegion().isEmpty()) << "row " << index << " drawn";
      }
      EXPECT_LE(list.madeRows(), atMost) << "after " << notch << " notches";
      const ObservedToggle* last = box(skills.size() - 1);
      lastInView = last != nullptr && testing::wholeInView(*last, rig.window());
      if (lastInView) break;
      // Over the list where it shows, else over the page's middle.
      const QRect shown = testing::shownPart(list, rig.window());
      const QPoint over = shown.isEmpty() ? view.center() : shown.center();
      const int before = page.verticalScrollBar()->value();
      ASSERT_TRUE(testing::turnWheel(rig.window(), over)) << "the page takes the wheel";
      testing::settleLayouts();
      ASSERT_GT(page.verticalScrollBar()->value(), before) << "the wheel moved the page at notch " << notch;
    }
    EXPECT_TRUE(lastInView) << "the wheel reaches the last of " << skills.size() << " rows";
  }
}

// "管理 MCP 服务" stands on its host's card: its edge or its face 3:1 at least against the card, in both
// appearances (the button colour alone measured 1.12:1 on the dark card). In the window at 1080 x 700, both
// languages; pictured.
TEST(GlobalPageRoom, TheManageMCPButtonStandsOutFromItsCardInBothAppearances) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    const QString languageName = language == AppLanguage::chinese ? u"zh"_s : u"en"_s;
    testing::ScopedLanguage chosen(language);
    testing::ProjectsWindowRig rig;
    rig.preferences().setLanguage(language);
    rig.window().resize(testing::kWindowSizes.front());
    rig.state().setSection(NavigationItem::globalConfiguration);
    QApplication::processEvents();
    testing::settleLayouts();
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
      SCOPED_TRACE(languageName.toStdString() + " in " + testing::nameOf(scheme));
      const testing::ScopedAppearance appearance(scheme);
      testing::settleLayouts();
      const auto& manage = rig.named<QPushButton>(u"global.manageMCP"_s);
      ASSERT_TRUE(testing::wholeInView(manage, rig.window()));
      const testing::ButtonOnGround drawn = testing::buttonOnGround(rig.window(), manage);
      EXPECT_EQ(drawn.ground, AppColor::surface.resolved(scheme)) << "measured on the card itself";
      EXPECT_GE(drawn.ratio(), 3.0) << "edge " << drawn.edge.name().toStdString() << ", face "
                                    << drawn.face.name().toStdString() << " on "
                                    << drawn.ground.name().toStdString();
    }
    testing::saveScreenshots(rig.window(), u"window-global-manage-mcp-%1-1080"_s.arg(languageName),
                             testing::kWindowSizes.front());
  }
}

}  // namespace
}  // namespace lumarc
