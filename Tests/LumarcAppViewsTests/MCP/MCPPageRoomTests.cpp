// The MCP servers page in the window as a user with many servers meets it: the list runs the page's whole
// height and shows several servers at once in the smallest window, also beside the question an interrupted
// write puts, and a server's note reads across its card. Both languages, both window sizes; pictured.

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QListView>
#include <QTest>
#include <algorithm>

#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/Projects/ProjectsWindowRig.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/ShownPart.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcAppViewsTests/Window/InterruptedWrite.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

// Claude Code's user file with `count` stdio servers.
std::string manyServers(int count) {
  std::string json = "{\n  \"mcpServers\": {\n";
  for (int index = 0; index < count; ++index) {
    const std::string name = "server-" + std::to_string(index);
    json += "    \"" + name + "\": {\"type\": \"stdio\", \"command\": \"npx\", \"args\": [\"-y\", \"" + name +
            "\"]}" + (index + 1 < count ? ",\n" : "\n");
  }
  return json + "  }\n}\n";
}

struct Room {
  bool question;
  QSize size;
  int leastRows;  // whole rows the list shows at least
};

TEST(MCPPageRoom, TheListRunsThePagesHeightAndTheNoteReadsAcrossItsCard) {
  const std::vector<Room> rooms = {
      {false, {1080, 700}, 3}, {false, {1280, 820}, 4}, {true, {1080, 700}, 1}, {true, {1280, 820}, 2}};
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    for (const Room& room : rooms) {
      const QString languageName = language == AppLanguage::chinese ? u"zh"_s : u"en"_s;
      const std::string state = languageName.toStdString() + " at " + std::to_string(room.size.width()) +
                                (room.question ? " with the question" : "");
      SCOPED_TRACE(state);
      testing::ScopedLanguage chosen(language);
      testing::InterruptedWrite write;
      testing::ProjectsWindowRig rig({}, [&](const testing::ModelHomes& homes) {
        testing::writeFile(homes.claudeUserFile(), manyServers(12));
        if (room.question) write.leaveIn(homes, homes.temp / "projects" / "beta");
      });
      rig.preferences().setLanguage(language);
      rig.window().resize(room.size);
      rig.state().setSection(NavigationItem::mcp);
      QApplication::processEvents();
      ASSERT_EQ(rig.model().mcpServers().size(), 12u);
      rig.model().setSelectedMCPID(QString::fromStdString(rig.model().mcpServers().front().id));
      testing::settleLayouts();
      ASSERT_EQ(rig.named(u"window.status.question"_s).isVisible(), room.question);

      const QWidget& page = rig.named(u"page.mcp"_s);
      const QWidget& card = rig.named(u"mcp.list"_s);
      EXPECT_EQ(card.mapTo(&page, QPoint(0, 0)).y(), 0) << "the list starts at the page's top";
      EXPECT_EQ(card.mapTo(&page, QPoint(0, card.height())).y(), page.height()) << "and ends at its bottom";
      auto& rows = rig.named<QListView>(u"mcp.rows"_s);
      const int rowHeight = rows.visualRect(rows.model()->index(0, 0)).height();
      ASSERT_GT(rowHeight, 0);
      EXPECT_GE(rows.viewport()->height() / rowHeight, room.leastRows)
          << rows.viewport()->height() << " high for rows of " << rowHeight;

      const QWidget& note = rig.named(u"mcp.note"_s);
      const QWidget& identity = *note.parentWidget();
      EXPECT_GE(note.width(), identity.width() * 3 / 4) << "the note reads across its card";
      const QString picture = u"room-mcp-%1-%2%3"_s.arg(languageName)
                                  .arg(room.size.width())
                                  .arg(room.question ? u"-question"_s : QString());
      testing::saveScreenshots(rig.window(), picture, room.size);
      testing::expectTextWhole(rig.window(), picture);
    }
  }
}

// A scroll area inside another shows a window of a window: the inner one's view is cut to what the outer one
// shows, and the wheel turns whichever lies under the pointer.
std::vector<const QAbstractScrollArea*> nestedScrollAreas(const QWidget& page) {
  std::vector<const QAbstractScrollArea*> nested;
  for (const QAbstractScrollArea* area : page.findChildren<QAbstractScrollArea*>()) {
    for (const QWidget* up = area->parentWidget(); up != nullptr && up != &page; up = up->parentWidget()) {
      if (qobject_cast<const QAbstractScrollArea*>(up) != nullptr) {
        nested.push_back(area);
        break;
      }
    }
  }
  return nested;
}

TEST(MCPPageRoom, BesideTheQuestionTheDetailTakesThePagesHeightInOneScrollArea) {
  const QSize size(1080, 700);
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    const QString languageName = language == AppLanguage::chinese ? u"zh"_s : u"en"_s;
    SCOPED_TRACE(languageName.toStdString());
    testing::ScopedLanguage chosen(language);
    testing::InterruptedWrite write;
    testing::ProjectsWindowRig rig({}, [&](const testing::ModelHomes& homes) {
      testing::writeFile(homes.claudeUserFile(), manyServers(12));
      write.leaveIn(homes, homes.temp / "projects" / "beta");
    });
    rig.preferences().setLanguage(language);
    rig.window().resize(size);
    rig.state().setSection(NavigationItem::mcp);
    QApplication::processEvents();
    ASSERT_EQ(rig.model().mcpServers().size(), 12u);
    rig.model().setSelectedMCPID(QString::fromStdString(rig.model().mcpServers().front().id));
    testing::settleLayouts();
    ASSERT_TRUE(rig.named(u"window.status.question"_s).isVisible());
    // The user picks the selected server in the list to read it.
    auto* rows = rig.named(u"mcp.list"_s).findChild<QListView*>();
    ASSERT_NE(rows, nullptr);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(rows->model()->index(0, 0)).center());
    testing::settleLayouts();

    const QWidget& page = rig.named(u"page.mcp"_s);
    for (const QAbstractScrollArea* area : nestedScrollAreas(page)) {
      ADD_FAILURE() << "a scroll area inside another: " << area->metaObject()->className() << " "
                    << area->objectName().toStdString() << " in "
                    << area->parentWidget()->objectName().toStdString();
    }
    // The view the selected server's cards scroll in: at least three quarters of the page's height (they read
    // in the page's whole height once scrolled to), not a slit under the header, its badges and the add button.
    const QAbstractScrollArea* scroller = nullptr;
    for (QWidget* up = rig.named(u"mcp.note"_s).parentWidget(); up != nullptr && scroller == nullptr;
         up = up->parentWidget()) {
      scroller = qobject_cast<const QAbstractScrollArea*>(up);
    }
    ASSERT_NE(scroller, nullptr);
    const QRect shown = testing::shownPart(*scroller->viewport(), rig.window());
    EXPECT_GE(shown.height(), page.height() * 3 / 4)
        << "the detail shows " << shown.height() << " px of a page " << page.height() << " px high";
    // The server just chosen is what that view shows, not its name alone under the page's header and badges.
    const QWidget& detail = rig.named(u"mcp.detail"_s);
    EXPECT_GE(testing::shownPart(detail, rig.window()).height(), std::min(detail.height(), shown.height()) - 1)
        << "of a detail " << detail.height() << " px high in a view " << shown.height() << " px high";
    testing::saveScreenshots(rig.window(), u"room-mcp-detail-%1-question"_s.arg(languageName), size);
    testing::expectTextWhole(rig.window(), languageName);
  }
}

}  // namespace
}  // namespace lumarc
