/*
 * Checks the sidebar's row table and the list built on it: selection, mouse and keyboard, row
 * geometry, painting, and texts in both languages. Most tests use the Sidebar fixture, in which a
 * click travels from the list to the fake model and the model's change travels back to the list.
 * The model counts writes, which is how the tests tell a user's choice from a change that is
 * merely shown. Row numbers are positions in the flat table that the first test pins down,
 * headings included. Tests that switch the language on a live list also announce the change before
 * reading it again.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/LanguageChange.hpp"
#include "LumarcApp/Views/Sidebar/SidebarList.hpp"
#include "LumarcApp/Views/Sidebar/SidebarRows.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/TestSupport/FakeModels.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;
using enum NavigationItem;
using testing::FakeSectionModel;
using testing::InBothLanguages;
using testing::inBothLanguages;

// The sidebar in a window, wired to a stand-in model both ways as the main window wires it.
struct Sidebar {
  explicit Sidebar(NavigationItem section = projects, int skillCount = 0) : model(section) {
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    // The starting section is passed in directly, because the connections below are made later and
    // carry only changes.
    list = new SidebarList(model.section(), skillCount);
    column->addWidget(list);
    // These two connections form a loop: a click emits sectionChosen, the model changes and
    // setSection comes back to the list. It stays quiet only as long as setSection does not emit
    // sectionChosen itself.
    QObject::connect(&model, &FakeSectionModel::sectionChanged, list, &SidebarList::setSection);
    QObject::connect(list, &SidebarList::sectionChosen, &model, &FakeSectionModel::setSection);
    EXPECT_TRUE(testing::showActive(window, {320, 700}));
  }

  // The rectangle is in viewport coordinates, which is why clicks and grabbed images in these
  // tests use the viewport and not the list.
  QRect rowRect(int row) const { return list->visualRect(list->model()->index(row, 0)); }
  void click(int row) { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowRect(row).center()); }
  // Reads the names through Qt's accessibility interface, as a screen reader would get them, and
  // not from the model.
  QStringList accessibleRowNames() const {
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
    QStringList names;
    for (int child = 0; child < table->childCount(); ++child) names << table->child(child)->text(QAccessible::Name);
    return names;
  }

  // The window owns the list through its layout, so `list` is a plain pointer that is not deleted
  // here.
  QWidget window;
  FakeSectionModel model;
  SidebarList* list;
};

TEST(SidebarRows, ThreeHeadingsEachFollowedByTheirSections) {
  // Headings carry a text and no section, the other rows a section and no text. Counting from 0,
  // the headings are rows 0, 4 and 8, so skills is row 5, mcp row 9 and plugins row 10.
  const std::vector<SidebarRow> expected = {
      {u"配置"_s, {}},   {{}, globalConfiguration}, {{}, projects}, {{}, presets},
      {u"技能与规则"_s, {}}, {{}, skills},              {{}, templates}, {{}, sources},
      {u"AI 工具"_s, {}}, {{}, mcp},                  {{}, plugins},  {{}, aiAccess},
  };
  EXPECT_EQ(sidebarRows(), expected);
  // A section can exist without a row, so callers must allow for an empty result before using it
  // as an index.
  EXPECT_EQ(sidebarRowOf(settings), std::nullopt);
  EXPECT_EQ(sidebarRowOf(mcp), 9);
}

TEST(SidebarList, ARowClickWritesTheModelOnceAndAHeadingClickDoesNothing) {
  Sidebar sidebar;
  EXPECT_EQ(sidebar.list->selectedSection(), projects) << "the current section is selected from the start";
  QSignalSpy chosen(sidebar.list, &SidebarList::sectionChosen);

  sidebar.click(9);
  EXPECT_EQ(sidebar.model.section(), mcp);
  // One write, although the model's answer also passes through the list again.
  EXPECT_EQ(sidebar.model.writes(), 1);
  EXPECT_EQ(chosen.count(), 1);
  EXPECT_EQ(sidebar.list->selectedSection(), mcp);

  for (const int heading : {0, 4, 8}) sidebar.click(heading);
  EXPECT_EQ(sidebar.model.writes(), 1) << "headings cannot be chosen";
  EXPECT_EQ(sidebar.list->selectedSection(), mcp) << "nor do they clear the selection";

  sidebar.click(9);
  EXPECT_EQ(sidebar.model.writes(), 1) << "the current section is not written again";
  // In Qt's item views a Ctrl-click can take a selected row out of the selection, so it is tried
  // separately from the plain click.
  QTest::mouseClick(sidebar.list->viewport(), Qt::LeftButton, Qt::ControlModifier, sidebar.rowRect(9).center());
  EXPECT_EQ(sidebar.list->selectedSection(), mcp) << "the selection never goes empty";
}

TEST(SidebarList, AModelChangeMovesTheSelectionAndWritesNothingBack) {
  Sidebar sidebar;
  QSignalSpy chosen(sidebar.list, &SidebarList::sectionChosen);
  // Each step differs from the one before, starting from projects, so the list has to move every
  // time.
  for (const NavigationItem section : {plugins, globalConfiguration, aiAccess, projects}) {
    sidebar.model.changeFromElsewhere(section);
    EXPECT_EQ(sidebar.list->selectedSection(), section);
  }
  // The write count alone could miss a signal that repeats the model's current value, so the
  // signal is counted too.
  EXPECT_EQ(chosen.count(), 0);
  EXPECT_EQ(sidebar.model.writes(), 0);
}

TEST(SidebarList, SettingsLeavesTheListWithoutASelectionUntilARowIsChosen) {
  Sidebar sidebar;
  // Settings has no row, so the list must be able to drop its selection here, although a click may
  // not empty it.
  sidebar.model.changeFromElsewhere(settings);
  EXPECT_EQ(sidebar.list->selectedSection(), std::nullopt);
  EXPECT_EQ(sidebar.model.writes(), 0);

  sidebar.click(5);
  EXPECT_EQ(sidebar.model.section(), skills);
  EXPECT_EQ(sidebar.model.writes(), 1);
  QTest::mouseClick(sidebar.list->viewport(), Qt::LeftButton, Qt::ControlModifier, sidebar.rowRect(5).center());
  EXPECT_EQ(sidebar.list->selectedSection(), skills) << "empty selection is no longer allowed";
}

struct KeyCase {
  NavigationItem from;
  Qt::Key key;
  NavigationItem to;
};

// For example, Down from presets at row 3 passes the heading at row 4 and lands on skills at row
// 5. Home stops at row 1 because row 0 is a heading, and for the same reason Up from row 1 stays
// where it is.
TEST(SidebarList, ArrowKeysStepOverHeadings) {
  const std::vector<KeyCase> cases = {
      {presets, Qt::Key_Down, skills},     {skills, Qt::Key_Up, presets},
      {globalConfiguration, Qt::Key_Up, globalConfiguration}, {sources, Qt::Key_Down, mcp},
      {aiAccess, Qt::Key_Home, globalConfiguration},           {projects, Qt::Key_End, aiAccess},
  };
  for (const KeyCase& test : cases) {
    Sidebar sidebar(test.from);
    sidebar.list->setFocus();
    // Key navigation starts from the view's current index, which Qt keeps apart from the
    // selection, so it is set explicitly. Dereferencing the row is valid only for sections in the
    // list; settings must not be used as a starting point.
    sidebar.list->setCurrentIndex(sidebar.list->model()->index(*sidebarRowOf(test.from), 0));
    QTest::keyClick(sidebar.list, test.key);
    EXPECT_EQ(sidebar.model.section(), test.to) << toString(test.from) << " key " << test.key;
    EXPECT_EQ(sidebar.list->selectedSection(), test.to) << toString(test.from) << " key " << test.key;
  }
}

TEST(SidebarList, RowsAreTheirHeightPlusSpacingAndSpanTheList) {
  Sidebar sidebar;
  EXPECT_EQ(sidebar.rowRect(0).height(), 34);
  EXPECT_EQ(sidebar.rowRect(1).height(), 56);
  // QRect::bottom() is the last row of pixels inside the rectangle, so adding 1 gives the first
  // one below it: with a top of 0 and a height of 34, bottom is 33 and the next row starts at 34.
  // Spacing is therefore part of a row's height and leaves no gap between rows.
  EXPECT_EQ(sidebar.rowRect(1).top(), sidebar.rowRect(0).bottom() + 1);
  EXPECT_EQ(sidebar.rowRect(1).width(), sidebar.list->viewport()->width());
}

TEST(SidebarList, TheSelectedRowIsARoundedRectangleInTheSelectionColourInsetFromItsRow) {
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    // Set before the list is created, so that the list is built and painted under this scheme.
    const testing::ScopedAppearance appearance(scheme);
    Sidebar sidebar(mcp);
    const QRect row = sidebar.rowRect(9);
    const QImage image = sidebar.list->viewport()->grab().toImage();
    const QColor selection = AppColor::selection.resolved(scheme);
    const int middle = row.center().y();
    EXPECT_EQ(testing::pixel(image, {row.left() + 5, middle}), selection) << testing::nameOf(scheme);
    // Offsets count from 0, so left + 3 is the fourth pixel, the last of the free strip; right()
    // is itself the last pixel, which makes right - 3 the fourth from the other end.
    EXPECT_NE(testing::pixel(image, {row.left() + 3, middle}), selection) << "4 free on the left";
    EXPECT_NE(testing::pixel(image, {row.right() - 3, middle}), selection) << "4 free on the right";
    // The top edge is probed 60 to the right of the centre, away from the rounded corners, where
    // the fill starts lower.
    EXPECT_EQ(testing::pixel(image, {row.center().x() + 60, row.top() + 1}), selection) << "1 free at the top";
    EXPECT_NE(testing::pixel(image, {row.center().x() + 60, row.top()}), selection);
    // An unselected row has no fill.
    const QRect other = sidebar.rowRect(10);
    EXPECT_NE(testing::pixel(image, {other.left() + 5, other.center().y()}), selection);
  }
}

TEST(SidebarList, TheSkillsRowCountsTheSkillsInEitherLanguage) {
  Sidebar sidebar(projects, 1000);
  // The index is used again after setSkillCount(), so the count has to change without a model
  // reset, which would invalidate it.
  const QModelIndex skillsRow = sidebar.list->model()->index(*sidebarRowOf(skills), 0);
  const auto subtitle = [&] { return skillsRow.data(SidebarRowModel::SubtitleRole).toString(); };
  EXPECT_EQ(inBothLanguages(subtitle), (InBothLanguages{u"1000 个技能，可搜索和编辑"_s, u"Skills to search and edit: 1000"_s}));
  // Zero is spelled out like any other number, not left out of the sentence.
  sidebar.list->setSkillCount(0);
  EXPECT_EQ(inBothLanguages(subtitle), (InBothLanguages{u"0 个技能，可搜索和编辑"_s, u"Skills to search and edit: 0"_s}));
  const QModelIndex mcpRow = sidebar.list->model()->index(*sidebarRowOf(mcp), 0);
  const testing::ScopedLanguage chinese(AppLanguage::chinese);
  EXPECT_EQ(mcpRow.data(SidebarRowModel::SubtitleRole).toString(), u"管理 Codex 与 Claude Code 连接"_s);
  EXPECT_EQ(mcpRow.data(Qt::ToolTipRole).toString(), u"MCP 服务\n管理 Codex 与 Claude Code 连接"_s);
}

TEST(SidebarList, AccessibleNamesAreRenderedAnewOnALanguageChange) {
  Sidebar sidebar(projects, 12);
  QStringList chinese;
  QString chineseListName;
  {
    const testing::ScopedLanguage language(AppLanguage::chinese);
    // Texts already on the list are renewed by this announcement, so it must follow the change of
    // language and come before the names are read.
    announceLanguageChange();
    chinese = sidebar.accessibleRowNames();
    chineseListName = sidebar.list->accessibleName();
  }
  const testing::ScopedLanguage language(AppLanguage::english);
  announceLanguageChange();
  const QStringList english = sidebar.accessibleRowNames();

  EXPECT_EQ(chineseListName, u"侧边栏导航"_s);
  EXPECT_EQ(sidebar.list->accessibleName(), u"Sidebar navigation"_s);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(sidebar.list)->text(QAccessible::Name), u"Sidebar navigation"_s);
  // Fatal, because the indexes below would run past a shorter list. Twelve is three headings plus
  // nine sections.
  ASSERT_EQ(chinese.size(), 12);
  ASSERT_EQ(english.size(), 12);
  EXPECT_EQ(chinese[0], u"配置"_s);
  // A section's name joins title and subtitle with a full-width comma, in English too, while a
  // heading is its title alone.
  EXPECT_EQ(chinese[5], u"技能库，12 个技能，可搜索和编辑"_s);
  EXPECT_EQ(chinese[9], u"MCP 服务，管理 Codex 与 Claude Code 连接"_s);
  EXPECT_EQ(english[0], u"Configuration"_s);
  EXPECT_EQ(english[5], u"Skill Library，Skills to search and edit: 12"_s);
  EXPECT_EQ(english[9], u"MCP Server，Codex and Claude Code connections"_s);
}

}  // namespace
}  // namespace lumarc

namespace lumarc {
namespace {

// At the sidebar's narrowest width the English subtitles are longer than a row: each must be shown whole,
// wrapped onto a second line, after a live switch of the language too.
TEST(SidebarList, EverySubtitleIsShownWholeInBothLanguagesAtTheNarrowestWidth) {
  Sidebar sidebar(projects, 12);
  // These fonts and the 2 added between the texts below have to match how a row is laid out, or
  // the computed height proves nothing.
  const QFontMetrics subtitle(AppFont::system(13));
  const QFontMetrics title(AppFont::system(15, QFont::Medium));
  // The row's texts start after the symbol (12 + 19 + 10) and stop 12 before its end.
  const int textWidth = sidebar.list->viewport()->width() - 12 - 19 - 10 - 12;
  // The same list goes through both languages, so the second pass measures rows that were already
  // laid out for the first.
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::chinese}) {
    const testing::ScopedLanguage chosen(language);
    announceLanguageChange();
    // Lets any layout work posted by the announcement run before rows are measured.
    QCoreApplication::processEvents();
    for (int row = 0; row < sidebar.list->model()->rowCount(); ++row) {
      const QModelIndex index = sidebar.list->model()->index(row, 0);
      const QString text = index.data(SidebarRowModel::SubtitleRole).toString();
      // Headings have no subtitle to wrap.
      if (text.isEmpty()) continue;
      // The subtitle is wrapped at textWidth, which is the viewport's width less 53; the 1000 only
      // gives it ample height. The sum leaves out any padding, so it is a lower bound and the row
      // may be taller.
      const int needed =
          title.height() + 2 + subtitle.boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, text).height();
      EXPECT_GE(sidebar.rowRect(row).height(), needed) << text.toStdString();
    }
  }
  // The loop's ScopedLanguage has ended by now, so the list is told of the language once more.
  announceLanguageChange();
}

}  // namespace
}  // namespace lumarc
