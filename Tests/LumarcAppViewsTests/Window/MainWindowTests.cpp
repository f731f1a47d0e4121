/*
 * Drives a complete main window through its shortcuts, menus, sidebar clicks and model setters,
 * and checks that the model's section, the sidebar's selection and the page shown agree
 * afterwards. Each test builds its own WindowRig, so the tests share no state and can run in any
 * order. The expectations lean on the rig's starting point: the projects section, Chinese texts
 * and the light appearance. Geometry is read after the layouts have settled where a test resizes
 * and then looks at rows. Pages and sheets are deleted later, not at once, so tests that look for
 * their disappearance deliver the deferred deletions themselves.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/SelectionRow.hpp"
#include "LumarcApp/Views/Components/SurfaceCard.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Projects/ProjectsView.hpp"
#include "LumarcApp/Views/Settings/SettingsView.hpp"
#include "LumarcApp/Views/Sidebar/SidebarList.hpp"
#include "LumarcApp/Views/Sidebar/SidebarRows.hpp"
#include "LumarcApp/Views/Window/AppMenus.hpp"
#include "LumarcApp/Views/Window/ContentView.hpp"
#include "LumarcApp/Views/Window/DetailView.hpp"
#include "LumarcApp/Views/Window/SheetHost.hpp"
#include "LumarcApp/Views/Window/SidebarView.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"
#include "LumarcAppViewsTests/TestSupport/WindowRig.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;
using enum NavigationItem;
using testing::UpdatesRig;
using testing::WindowRig;

// Looks the page up anew at each call. A change of section replaces the page, so a pointer kept
// from before it must not be used afterwards, except in a QPointer or to compare addresses.
QWidget* page(WindowRig& rig) {
  return rig.window().content()->detail()->page();
}

SidebarList& sidebarList(WindowRig& rig) {
  return *rig.window().content()->sidebar()->list();
}

SelectionRow& settingsRow(WindowRig& rig) {
  return *rig.window().content()->sidebar()->settingsRow();
}

TEST(MainWindow, OpensAt1280By820AndNeverShrinksBelow1080By700) {
  WindowRig rig;
  EXPECT_EQ(rig.window().size(), QSize(1280, 820));
  EXPECT_EQ(rig.window().windowTitle(), u"鸾匣"_s);
  // Both sides are below the minimum, so each is raised on its own: 800 to 1080 and 500 to 700.
  rig.window().resize(800, 500);
  // The window, menu bar included, stops at 1080 x 700 (the content alone is the menu bar's height less).
  EXPECT_EQ(rig.window().size(), QSize(1080, 700));
  EXPECT_GE(rig.window().content()->width(), 1080);
}

// Every section stands in the sidebar at the starting size, in either language, without scrolling (the
// smallest window: SmallestWindowTests).
TEST(MainWindow, EverySectionRowIsShownWholeAtTheStartingSize) {
  WindowRig rig;
  SidebarList& list = sidebarList(rig);
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::chinese}) {
    rig.preferences().setLanguage(language);
    for (const QSize size : testing::kWindowSizes) {
      rig.window().resize(size);
      // Row rectangles are only meaningful once the new size and the new language's texts have
      // been laid out.
      testing::settleLayouts();
      const bool starting = size == MainWindow::defaultSize;
      for (int row = 0; row < list.model()->rowCount(); ++row) {
        const QModelIndex index = list.model()->index(row, 0);
        // At the starting size nothing is scrolled, so a row out of view fails. At the other size
        // the row is brought into view first, and the check is only that it can be shown whole.
        if (!starting) list.scrollTo(index);
        EXPECT_TRUE(list.viewport()->rect().contains(list.visualRect(index)))
            << index.data().toString().toStdString() << " at " << size.height() << " high, "
            << (language == AppLanguage::english ? "English" : "Chinese");
      }
      // The scroll position outlives the resize and the change of language. Without this, the next
      // round at the starting size could begin scrolled down and miss its first rows.
      list.scrollToTop();
    }
  }
}

// In the smallest window the list scrolls: the open section's row stays whole in view when the window is made
// smaller, so the user always sees where they are.
TEST(MainWindow, TheOpenSectionsRowIsAlwaysInView) {
  WindowRig rig;
  SidebarList& list = sidebarList(rig);
  rig.preferences().setLanguage(AppLanguage::english);
  for (const NavigationItem section : {NavigationItem::aiAccess, NavigationItem::plugins,
                                       NavigationItem::globalConfiguration, NavigationItem::mcp}) {
    // Opened in the starting window, then the window made as small as it goes.
    rig.window().resize(MainWindow::defaultSize);
    // The section has to be opened in a finished layout of the large window, so that the later
    // shrinking is what could push its row out of view.
    testing::settleLayouts();
    rig.state().setSection(section);
    testing::settleLayouts();
    rig.window().resize(1080, 700);
    testing::settleLayouts();
    // The test never scrolls the list itself; the row must be in view through the window's own
    // doing.
    const QModelIndex index = list.currentIndex();
    ASSERT_TRUE(index.isValid());
    EXPECT_TRUE(list.viewport()->rect().contains(list.visualRect(index)))
        << index.data().toString().toStdString();
  }
}

TEST(MainWindow, TheSidebarStarts320WideAndStopsAt400) {
  WindowRig rig;
  QSplitter& split = *rig.window().content()->splitView();
  EXPECT_EQ(rig.window().content()->sidebar()->width(), 320);
  // The sizes add up to the window's 1280, but 700 is over the sidebar's limit, so it gets 400.
  // The 100 asked for below is raised to 320 in the same way.
  split.setSizes({700, 580});
  EXPECT_EQ(rig.window().content()->sidebar()->width(), 400);
  split.setSizes({100, 1180});
  EXPECT_EQ(rig.window().content()->sidebar()->width(), 320);
  // A wider window gives its width to the pages.
  rig.window().resize(1600, 820);
  EXPECT_EQ(rig.window().content()->sidebar()->width(), 320);
}

TEST(MainWindow, EveryShortcutShowsItsSectionsPageAndSelection) {
  struct Case {
    Qt::Key key;
    NavigationItem section;
    const char* page;
  };
  // The window opens on projects, so starting with Ctrl+9 makes every press a real change of
  // section, Ctrl+1 in second place included.
  const Case cases[] = {
      {Qt::Key_9, globalConfiguration, "page.globalConfiguration"},
      {Qt::Key_1, projects, "page.projects"},
      {Qt::Key_4, presets, "page.presets"},
      {Qt::Key_2, skills, "page.skills"},
      {Qt::Key_5, templates, "page.templates"},
      {Qt::Key_6, sources, "page.sources"},
      {Qt::Key_3, mcp, "page.mcp"},
      {Qt::Key_7, plugins, "page.plugins"},
      {Qt::Key_8, aiAccess, "page.aiAccess"},
      {Qt::Key_Comma, settings, "page.settings"},
  };
  WindowRig rig;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.page);
    QTest::keyClick(&rig.window(), test.key, Qt::ControlModifier);
    EXPECT_EQ(rig.state().section(), test.section);
    EXPECT_EQ(page(rig)->objectName(), QString::fromLatin1(test.page));
    const bool isSettings = test.section == settings;
    // Settings has a row of its own outside the list, so opening it must leave the list with no
    // selection at all. For the other sections exactly the reverse holds.
    EXPECT_EQ(sidebarList(rig).selectedSection(), isSettings ? std::nullopt : std::optional(test.section));
    EXPECT_EQ(settingsRow(rig).isSelected(), isSettings);
  }
  // The last case left settings open, so a Ctrl+0 bound to one of the list's sections would show
  // here as a change.
  QTest::keyClick(&rig.window(), Qt::Key_0, Qt::ControlModifier);
  EXPECT_EQ(rig.state().section(), settings) << "Ctrl+0 is not assigned";
}

TEST(MainWindow, TheSettingsRowDrawsItsTextsInTheirOwnColoursOnTheButton) {
  WindowRig rig;
  QStringList texts;
  for (const QLabel* label : settingsRow(rig).findChildren<QLabel*>()) {
    texts << label->text();
    const QColor expected =
        (label->text() == u"设置"_s ? AppColor::ink : SystemColor::secondary).resolved(ColorScheme::light);
    // The colour is read through the label's own foreground role, the one it paints its text with,
    // so the check holds whichever role the label uses.
    EXPECT_EQ(label->palette().color(label->foregroundRole()), expected) << label->text().toStdString();
  }
  // This also guards the loop above, which would check nothing if the row had no labels.
  EXPECT_EQ(texts, (QStringList{u"设置"_s, u"外观与语言"_s}));
}

TEST(MainWindow, ChoosingTheSectionShownChangesNothing) {
  WindowRig rig;
  QSignalSpy changes(&rig.state(), &MainWindowState::sectionChanged);
  // The address is kept to tell an untouched page from one made again for the same section, which
  // would have the same object name.
  QWidget* shown = page(rig);
  rig.action(u"menu.go.projects"_s)->trigger();
  QTest::keyClick(&rig.window(), Qt::Key_1, Qt::ControlModifier);
  EXPECT_EQ(changes.count(), 0);
  EXPECT_EQ(page(rig), shown);

  QTest::mouseClick(&settingsRow(rig), Qt::LeftButton);
  ASSERT_EQ(changes.count(), 1);
  // The click has replaced the projects page by the settings page, so the pointer to compare with
  // is taken again.
  shown = page(rig);
  QTest::mouseClick(&settingsRow(rig), Qt::LeftButton);
  QTest::keyClick(&rig.window(), Qt::Key_Comma, Qt::ControlModifier);
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(page(rig), shown);
}

TEST(MainWindow, ARowClickWritesTheSectionOnceAndAHeadingClickNothing) {
  WindowRig rig;
  SidebarList& list = sidebarList(rig);
  QSignalSpy changes(&rig.state(), &MainWindowState::sectionChanged);
  // An item view takes mouse events in its viewport, and visualRect gives viewport coordinates, so
  // the click goes there and not to the list itself.
  const auto click = [&](int row) {
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.model()->index(row, 0)).center());
  };
  click(0);  // the heading "配置"
  EXPECT_EQ(changes.count(), 0);
  click(*sidebarRowOf(skills));
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(page(rig)->objectName(), u"page.skills"_s);
  EXPECT_FALSE(settingsRow(rig).isSelected());
  QTest::mouseClick(&settingsRow(rig), Qt::LeftButton);
  EXPECT_EQ(changes.count(), 2);
  // The settings row was clicked, not the list, so the list must have dropped its selection in
  // answer to the model.
  EXPECT_EQ(list.selectedSection(), std::nullopt);
  EXPECT_TRUE(settingsRow(rig).isSelected());

  // A change of the model is shown and written back by nobody.
  rig.state().setSection(mcp);
  EXPECT_EQ(changes.count(), 3);
  EXPECT_EQ(list.selectedSection(), mcp);
}

TEST(MainWindow, APageIsMadeAfreshEachTimeItsSectionIsShown) {
  WindowRig rig;
  // A QPointer turns null when its object is destroyed, which makes the deletion visible without
  // touching freed memory.
  QPointer<QWidget> first = page(rig);
  rig.state().setSection(templates);
  rig.state().setSection(projects);
  // No event loop runs between these statements, so a page handed to deleteLater would stay alive
  // until its deletion event is delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull()) << "the earlier page is gone";
  EXPECT_EQ(page(rig)->objectName(), u"page.projects"_s);
  EXPECT_EQ(rig.window().findChildren<ProjectsView*>().size(), 1u);
}

TEST(MainWindow, ARemovedPageNotYetDeletedGoesWithTheWindow) {
  // Declared outside the block so that it outlives the rig and can be asked about the page
  // afterwards.
  QPointer<QWidget> removed;
  {
    WindowRig rig;
    rig.state().setSection(settings);
    removed = page(rig);
    rig.state().setSection(projects);
    // Were the page already gone here, the check after the block would prove nothing about the
    // window's destruction.
    ASSERT_FALSE(removed.isNull()) << "deleted later, once the event that removed it is done";
  }
  // The settings page refers to the preferences and the update controller, which are gone now.
  EXPECT_TRUE(removed.isNull());
}

TEST(MainWindow, EachSheetOpensWithItsFieldAndWritesFalseBackWhenItCloses) {
  struct Case {
    const char* dialog;
    // Pointers to the model's setter and getter let one loop run the same steps for each sheet's
    // own field.
    void (MainWindowState::*set)(bool);
    bool (MainWindowState::*get)() const;
    const char* closeButton;
  };
  const Case cases[] = {
      {"sheet.plan", &MainWindowState::setPlanPresented, &MainWindowState::planPresented, "plan.cancel"},
      {"sheet.presetSelection", &MainWindowState::setPresetSelectionPresented,
       &MainWindowState::presetSelectionPresented, "presets.selection.cancel"},
      // The preset editor is a real sheet: PresetEditorSheetTests drive it through the window.
  };
  WindowRig rig;
  MainWindowState& state = rig.state();
  for (const Case& test : cases) {
    SCOPED_TRACE(test.dialog);
    const QString name = QString::fromLatin1(test.dialog);
    (state.*test.set)(true);
    auto* sheet = rig.find<QDialog>(name);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // Its own button closes it.
    QTest::mouseClick(sheet->findChild<QPushButton*>(QString::fromLatin1(test.closeButton)), Qt::LeftButton);
    EXPECT_FALSE((state.*test.get)());
    // The closed dialog may still be a child of the window until its deferred deletion is
    // delivered, and the lookup by name would then find it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rig.window().findChild<QDialog*>(name), nullptr);

    // Closed by other means (Escape, the window manager) it writes false back too.
    (state.*test.set)(true);
    sheet = rig.find<QDialog>(name);
    ASSERT_NE(sheet, nullptr);
    // QDialog answers Escape with reject too, so this takes the same way out without needing a key
    // press.
    sheet->reject();
    EXPECT_FALSE((state.*test.get)());

    // The model closing it closes the sheet.
    (state.*test.set)(true);
    // Closing may delete the sheet at once or only hide it for now. The QPointer allows for both,
    // and the null check comes first so that a deleted sheet is never asked whether it is visible.
    QPointer<QDialog> open = rig.find<QDialog>(name);
    (state.*test.set)(false);
    EXPECT_TRUE(open.isNull() || !open->isVisible());
  }
}

TEST(MainWindow, TheGoMenuListsTheGroupedSectionsWithTwoSeparators) {
  WindowRig rig;
  QStringList shown;
  for (QAction* action : rig.window().menus().goMenu()->actions()) {
    // Portable text spells a shortcut the same on every platform, so the whole menu, order and
    // separators included, can be compared as one list.
    shown << (action->isSeparator() ? u"|"_s : action->shortcut().toString(QKeySequence::PortableText));
    EXPECT_FALSE(action->isCheckable());
  }
  EXPECT_EQ(shown, (QStringList{u"Ctrl+9"_s, u"Ctrl+1"_s, u"Ctrl+4"_s, u"|"_s, u"Ctrl+2"_s, u"Ctrl+5"_s,
                                u"Ctrl+6"_s, u"|"_s, u"Ctrl+3"_s, u"Ctrl+7"_s, u"Ctrl+8"_s}));
  EXPECT_EQ(rig.window().findChild<QAction*>(u"menu.go.settings"_s), nullptr);
  EXPECT_EQ(rig.action(u"menu.settings"_s)->shortcut(), QKeySequence(u"Ctrl+,"_s));
  EXPECT_EQ(rig.window().menus().goMenu()->actions().first()->text(), u"全局配置"_s);
}

TEST(MainWindow, CheckForUpdatesFollowsWhetherTheControllerCanCheck) {
  {
    WindowRig rig;
    EXPECT_FALSE(rig.action(u"menu.checkForUpdates"_s)->isEnabled());
  }
  WindowRig rig(UpdatesRig::ready(/*canCheck=*/false));
  QAction* check = rig.action(u"menu.checkForUpdates"_s);
  EXPECT_FALSE(check->isEnabled());
  rig.updates().fake().reportCanCheck(true);
  // Pending events are run first, so the action may follow the controller's report through a
  // queued call.
  QCoreApplication::processEvents();
  // Triggering a disabled action does nothing, so the count below is only worth reading once the
  // action is enabled.
  ASSERT_TRUE(check->isEnabled());
  check->trigger();
  EXPECT_EQ(rig.updates().fake().checks, 1);
}

TEST(MainWindow, ChoosingEnglishRendersTheWholeWindowAnewAndARestartKeepsIt) {
  WindowRig rig;
  // A count other than zero gives the skills row a number to carry over into its English text.
  rig.state().setSkillCount(12);
  rig.state().setSection(settings);
  auto* language = rig.find<QComboBox>(u"settings.language"_s);
  language->setCurrentIndex(2);
  // Setting the index in code does not emit activated, which Qt keeps for a choice made by the
  // user, so the test emits it itself.
  emit language->activated(2);

  EXPECT_EQ(rig.window().windowTitle(), u"Lumarc"_s);
  EXPECT_EQ(rig.window().menus().applicationMenu()->title(), u"Lumarc"_s);
  EXPECT_EQ(rig.window().menus().goMenu()->title(), u"Go"_s);
  EXPECT_EQ(rig.action(u"menu.settings"_s)->text(), u"Settings"_s);
  EXPECT_EQ(sidebarList(rig).accessibleName(), L10n::text(u"侧边栏导航"_s, AppLanguage::english));
  const QModelIndex skillsRow = sidebarList(rig).model()->index(*sidebarRowOf(skills), 0);
  EXPECT_EQ(skillsRow.data(Qt::AccessibleTextRole).toString(),
            title(skills) + u"，"_s + L10n::tr(LocalizedText(u"%@ 个技能，可搜索和编辑"_s, {12})));
  // The expected text above comes from the same translation function as the window's texts. This
  // looks for the number itself, so a placeholder left unfilled on both sides would still fail.
  EXPECT_TRUE(skillsRow.data(Qt::AccessibleTextRole).toString().contains(u"12"_s));
  EXPECT_EQ(settingsRow(rig).accessibleName(), u"Settings，"_s + L10n::text(u"外观与语言"_s));
  EXPECT_EQ(rig.find<QPushButton>(u"settings.checkForUpdates"_s)->text(), u"Check for Updates…"_s);

  // The second rig starts from the text of the first one's settings file, so the language can only
  // reach it by having been saved.
  WindowRig restarted(UpdatesRig::notConfigured(), rig.settingsFile().text());
  EXPECT_EQ(restarted.preferences().language(), AppLanguage::english);
  EXPECT_EQ(restarted.window().windowTitle(), u"Lumarc"_s);
}

TEST(MainWindow, SwitchingTheAppearanceRepaintsCardAndSelectedRowInTheTokenColours) {
  WindowRig rig;
  // A point of the settings page's first card, inside its padding.
  const auto cardPoint = [&] {
    // The cast gives null for any other page, so the settings section must be open when this is
    // called. The point is 8 pixels in from the card's left edge at half its height, mapped to the
    // window because the whole window is rendered.
    const QWidget& card = qobject_cast<SettingsView*>(page(rig))->preferencesCard();
    return card.mapTo(&rig.window(), QPoint(8, card.height() / 2));
  };
  // A point of the selected projects row, left of its symbol.
  const auto rowPoint = [&] {
    SidebarList& list = sidebarList(rig);
    const QRect row = list.visualRect(list.model()->index(*sidebarRowOf(projects), 0));
    // The row's rectangle is in viewport coordinates, so the mapping starts from the viewport and
    // not from the list.
    return list.viewport()->mapTo(&rig.window(), QPoint(row.left() + 6, row.center().y()));
  };
  struct Case {
    int option;
    QColor card;
    QColor selection;
  };
  // Option 2 comes first because the window starts in the light appearance: going to dark and then
  // to option 1, light, makes both rounds a real switch.
  for (const Case& test :
       {Case{2, QColor(0x2B2927), QColor(0xDC896B)}, Case{1, QColor(0xFFFDFA), QColor(0xA6472D)}}) {
    SCOPED_TRACE(test.option);
    rig.state().setSection(settings);
    // The box is looked up in each round, since the visit to projects in between has replaced the
    // settings page and its controls.
    auto* appearance = rig.find<QComboBox>(u"settings.appearance"_s);
    appearance->setCurrentIndex(test.option);
    emit appearance->activated(test.option);
    EXPECT_EQ(testing::pixel(testing::rendered(rig.window()), cardPoint()), test.card);
    // Selecting projects gives its row the highlight to be sampled, and shows that the appearance
    // chosen on the settings page reaches the sidebar too.
    rig.state().setSection(projects);
    EXPECT_EQ(testing::pixel(testing::rendered(rig.window()), rowPoint()), test.selection);
  }
}

}  // namespace
}  // namespace lumarc
