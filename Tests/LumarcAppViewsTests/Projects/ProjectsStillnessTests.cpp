// Nothing on the projects page moves under the pointer while the user ticks skills into a draft: the count
// beside the draft's title, the project's row in the rail (its summary and its pending-changes bubble) and the
// header's badges change their texts, but every row, badge and the page's scroll position stay where they
// were, at the smallest window and at the starting size, so that the next click lands where the user aims.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QScrollBar>
#include <map>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/Window/ContentView.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/Projects/ProjectsWindowRig.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

std::vector<std::string> slugs() {
  std::vector<std::string> names;
  for (const char* name : {"alpha-review", "brainstorming", "code-reviewer", "debugging", "docs-writer",
                           "executing-plans", "frontend-design", "git-worktrees", "mcp-builder", "pdf",
                           "skill-creator"}) {
    names.emplace_back(name);
  }
  return names;
}

// Where every named, visible widget of the page is, in the window's coordinates. A text that changes may
// change its own width; nothing may change its place or its height.
std::map<QString, QRect> placesOnPage(testing::ProjectsWindowRig& rig) {
  std::map<QString, QRect> places;
  ProjectsView& page = rig.page();
  for (QWidget* widget : page.findChildren<QWidget*>()) {
    if (widget->objectName().isEmpty() || !widget->isVisible()) continue;
    if (widget->objectName().startsWith(u"qt_"_s)) continue;
    places[widget->objectName()] = QRect(widget->mapTo(&rig.window(), QPoint(0, 0)), widget->size());
  }
  return places;
}

void expectNothingMoved(const std::map<QString, QRect>& before, const std::map<QString, QRect>& after) {
  for (const auto& [name, was] : before) {
    const auto now = after.find(name);
    if (now == after.end()) continue;
    EXPECT_EQ(now->second.topLeft(), was.topLeft()) << name.toStdString() << " moved";
    EXPECT_EQ(now->second.height(), was.height()) << name.toStdString() << " changed its height";
  }
}

QString draftCount(testing::ProjectsWindowRig& rig) {
  auto* count = rig.page().findChild<QLabel*>(u"projects.draftCount"_s);
  return count ? count->text() : QString();
}

TEST(ProjectsStillness, TickingTenSkillsInARowMovesNothingUnderThePointer) {
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::chinese}) {
    for (const QSize size : {ContentView::minimumWindowSize, MainWindow::defaultSize}) {
      SCOPED_TRACE(std::string(language == AppLanguage::english ? "english " : "chinese ") +
                   std::to_string(size.width()) + "x" + std::to_string(size.height()));
      const testing::ScopedLanguage shown(language);
      testing::ProjectsWindowRig rig(slugs());
      rig.window().resize(size);
      rig.nextFolder(rig.folder("website"));
      rig.click(u"projects.addProject"_s);
      testing::settleLayouts();
      ASSERT_EQ(rig.window().size(), size);

      auto* page = &rig.page();
      std::vector<SkillEntry> entries = rig.model().snapshot().catalog.entries;
      ASSERT_GE(entries.size(), 10u);
      // The first row in view, as a user scrolls to the list before ticking.
      QWidget& first = rig.named(u"projects.skill."_s + QString::fromStdString(entries[0].id));
      page->detailArea().ensureWidgetVisible(&first, 0, 40);
      testing::settleLayouts();

      for (std::size_t index = 0; index < 10; ++index) {
        const SkillEntry& entry = entries[index];
        SCOPED_TRACE(entry.slug);
        auto* row = &rig.named<QAbstractButton>(u"projects.skill."_s + QString::fromStdString(entry.id));
        page = &rig.page();
        if (!row->visibleRegion().boundingRect().contains(row->rect().center())) {
          page->detailArea().ensureWidgetVisible(row, 0, 40);
          testing::settleLayouts();
        }
        const std::map<QString, QRect> before = placesOnPage(rig);
        const int scrolled = page->detailArea().verticalScrollBar()->value();
        const QString countBefore = draftCount(rig);
        const QPoint pointer = row->mapTo(&rig.window(), row->rect().center());

        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        testing::settleLayouts();

        page = &rig.page();
        EXPECT_EQ(page->detailArea().verticalScrollBar()->value(), scrolled) << "the page scrolled";
        expectNothingMoved(before, placesOnPage(rig));
        EXPECT_NE(draftCount(rig), countBefore) << "the count follows the draft";
        // What is under the pointer now is the row just ticked, and only the rows clicked are in the draft.
        QWidget* under = rig.window().childAt(pointer);
        while (under != nullptr && !under->objectName().startsWith(u"projects.skill."_s)) under = under->parentWidget();
        ASSERT_NE(under, nullptr);
        EXPECT_EQ(under->objectName(), u"projects.skill."_s + QString::fromStdString(entry.id));
        EXPECT_EQ(rig.model().projects()[0].draftSkillIDs.size(), index + 1);
        EXPECT_TRUE(rig.model().projects()[0].draftSkillIDs.contains(entry.id));
      }
    }
  }
}

// The draft's count is what the draft holds, as the preset that filled it counts it: four skills and an MCP
// server are five items.
TEST(ProjectsStillness, TheDraftsCountCountsEveryItemOfTheDraft) {
  const testing::ScopedLanguage english(AppLanguage::english);
  testing::ProjectsWindowRig rig(slugs());
  rig.nextFolder(rig.folder("website"));
  rig.click(u"projects.addProject"_s);
  const std::vector<SkillEntry>& entries = rig.model().snapshot().catalog.entries;
  PresetRecord preset("preset-five", "Five", "", 1, {entries[0].id, entries[1].id, entries[2].id, entries[3].id},
                      {}, {}, {MCPConfigurationDraft{"docs", MCPHost::codex, MCPConfigurationScope::user, "stdio",
                                                     "/usr/bin/docs", {}, {}}},
                      "local");
  ASSERT_TRUE(rig.model().loadPreset(preset)) << rig.model().actionMessage().key().toStdString();
  testing::settleLayouts();
  EXPECT_EQ(draftCount(rig), L10n::tr(LocalizedText(u"%@ 条"_s, {5})));
}

// A project added with nothing in its draft: the one change the badge counts is the configuration record the
// next plan writes, and a line under the badge says so.
TEST(ProjectsStillness, TheChangeNoDraftItemAccountsForIsNamed) {
  const testing::ScopedLanguage english(AppLanguage::english);
  testing::ProjectsWindowRig rig(slugs());
  rig.preferences().setLanguage(AppLanguage::english);
  rig.nextFolder(rig.folder("website"));
  rig.click(u"projects.addProject"_s);
  testing::settleLayouts();
  const ProjectRecord& project = rig.model().projects()[0];
  ASSERT_NE(project.lockStatus, "valid");
  ASSERT_EQ(AppModel::draftItemCount(project), 0);
  ASSERT_EQ(project.pendingChanges, 1);
  EXPECT_EQ(rig.named<StatusBadge>(u"projects.pendingChanges"_s).text(), u"Draft changes: 1"_s);
  const auto& record = rig.named<QLabel>(u"projects.pendingRecord"_s);
  EXPECT_TRUE(record.isVisibleTo(&rig.window()));
  EXPECT_EQ(record.text(),
            u"One of them writes the configuration record: the next plan writes Lumarc's record of this project."_s);
}

}  // namespace
}  // namespace lumarc
