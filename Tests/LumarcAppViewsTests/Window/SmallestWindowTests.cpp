// The smallest window, 1080 x 700 with its menu bar, as a user on a small screen gets it: the window accepts
// that size, every section of the sidebar is in view whole (its rows grow compact rather than hide one
// below the fold), and the skill library's list takes the page's height and shows many skills.

#include <gtest/gtest.h>

#include <QListView>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Sidebar/SidebarList.hpp"
#include "LumarcApp/Views/Sidebar/SidebarRows.hpp"
#include "LumarcApp/Views/Window/ContentView.hpp"
#include "LumarcApp/Views/Window/SidebarView.hpp"
#include "LumarcAppTests/TestSupport/ModelWorld.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/TestSupport/ModelWindow.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"
#include "LumarcAppViewsTests/TestSupport/WindowRig.hpp"
#include "LumarcCore/Library/SkillLibraryStore.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::WindowRig;

const std::vector<QSize> kSizes = {ContentView::minimumWindowSize, MainWindow::defaultSize};

std::string nameOf(AppLanguage language, QSize size) {
  return std::string(language == AppLanguage::english ? "english " : "chinese ") + std::to_string(size.width()) +
         "x" + std::to_string(size.height());
}

TEST(SmallestWindow, TheWindowMenuBarIncludedAccepts1080By700) {
  WindowRig rig;
  EXPECT_LE(rig.window().minimumSizeHint().height(), 700);
  EXPECT_LE(rig.window().minimumSize().height(), 700);
  rig.window().resize(ContentView::minimumWindowSize);
  testing::settleLayouts();
  EXPECT_EQ(rig.window().size(), ContentView::minimumWindowSize);
  rig.window().resize(900, 600);
  testing::settleLayouts();
  EXPECT_EQ(rig.window().size(), ContentView::minimumWindowSize) << "and no smaller";
}

// Every section's row lies whole inside the list's viewport, without scrolling, and the settings row under
// the list is in view: at the smallest window and at the starting size, in both languages.
TEST(SmallestWindow, EverySidebarSectionIsWholeInViewAtAGlance) {
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::chinese}) {
    for (const QSize size : kSizes) {
      SCOPED_TRACE(nameOf(language, size));
      const testing::ScopedLanguage shown(language);
      WindowRig rig;
      rig.state().setSection(NavigationItem::projects);
      rig.window().resize(size);
      testing::settleLayouts();
      ASSERT_EQ(rig.window().size(), size);
      auto* list = rig.find<SidebarList>(u"sidebar.list"_s);
      ASSERT_NE(list, nullptr);
      const QRect viewport = list->viewport()->rect();
      for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        EXPECT_TRUE(viewport.contains(list->visualRect(index)))
            << index.data().toString().toStdString() << " at " << list->visualRect(index).y() << "+"
            << list->visualRect(index).height() << " in " << viewport.height();
      }
      auto* settings = rig.find<QWidget>(u"sidebar.settings"_s);
      ASSERT_NE(settings, nullptr);
      const QRect inWindow(settings->mapTo(&rig.window(), QPoint(0, 0)), settings->size());
      EXPECT_TRUE(rig.window().rect().contains(inWindow));
    }
  }
}

// At the smallest window the library's list shows at least four whole skills (it showed about two under the
// page's header), and at the starting size more.
TEST(SmallestWindow, TheSkillLibrarysListTakesThePagesHeight) {
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::chinese}) {
    for (const QSize size : kSizes) {
      SCOPED_TRACE(nameOf(language, size));
      const testing::ScopedLanguage shown(language);
      testing::ModelHomes homes;
      for (int index = 0; index < 24; ++index) {
        const std::string slug = "skill-" + std::to_string(index);
        SkillLibraryStore(homes.paths().libraryRoot())
            .save(SkillEditorDraft(slug, testing::skillDocument(slug), std::nullopt), std::nullopt);
      }
      auto model = homes.model(std::nullopt);
      testing::ModelWindow window(*model, NavigationItem::skills);
      window.preferences().setLanguage(language);
      window.window().resize(size);
      testing::settleLayouts();
      ASSERT_EQ(window.window().size(), size);
      auto* list = window.find<QListView>(u"skills.list"_s);
      ASSERT_NE(list, nullptr);
      const int rowHeight = list->visualRect(list->model()->index(0, 0)).height();
      ASSERT_GT(rowHeight, 0);
      const int whole = list->viewport()->height() / rowHeight;
      EXPECT_GE(whole, size == ContentView::minimumWindowSize ? 4 : 5)
          << list->viewport()->height() << " high for rows of " << rowHeight;
      // The list card reaches down as far as the page does.
      auto* card = window.find<QWidget>(u"skills.listCard"_s);
      auto* page = window.find<QWidget>(u"page.skills"_s);
      ASSERT_NE(card, nullptr);
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(card->mapTo(page, QPoint(0, 0)).y(), 0) << "the list starts at the page's top";
      EXPECT_EQ(card->mapTo(page, QPoint(0, card->height())).y(), page->height());
    }
  }
}

}  // namespace
}  // namespace lumarc
