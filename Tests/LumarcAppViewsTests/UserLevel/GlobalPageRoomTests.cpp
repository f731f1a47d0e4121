// The user-level page in the window with a library of many skills: read down to the search field, the skill
// list fills the rest of the page and shows several skills at once, also beside the question an interrupted
// write puts. Both languages, both window sizes; pictured.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/UserLevel/GlobalSkillList.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/Projects/ProjectsWindowRig.hpp"
#include "LumarcAppViewsTests/TestSupport/Contrast.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/ShownPart.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"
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
        EXPECT_EQ(shown.height(), list.height()) << "the whole list in view under it";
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
