// The host, scope and file line of an MCP list row: one line across the row's width; where it does not fit,
// the host and the scope stay whole and only the file's path is cut, in its middle; the tooltip holds it whole.
// A long path never makes a row taller, unless not even the file's name fits beside the host and the scope:
// then the path takes a line of its own, so that the row always names its file.

#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QListView>
#include <QToolTip>

#include <optional>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/MCP/MCPServerList.hpp"
#include "LumarcApp/Views/MCP/MCPServerListModel.hpp"
#include "LumarcApp/Views/MCP/MCPServerRowDelegate.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/MCP/MCPFixture.hpp"
#include "LumarcAppViewsTests/TestSupport/ModelWindow.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

constexpr QChar kEllipsis(0x2026);

MCPServerRecord server(const std::string& id, const std::string& host, const std::string& scope) {
  MCPServerRecord record;
  record.id = id;
  record.name = id;
  record.host = host;
  record.scope = scope;
  record.state = "仅观察";
  return record;
}

// The tooltip the row shows under the pointer at `point`; empty when it shows none.
QString tooltipAt(QListView& view, const QModelIndex& index, QPoint point) {
  QToolTip::hideText();
  QHelpEvent hover(QEvent::ToolTip, point, view.viewport()->mapToGlobal(point));
  QStyleOptionViewItem option;
  option.rect = view.visualRect(index);
  option.widget = &view;
  view.itemDelegate()->helpEvent(&hover, &view, option, index);
  const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
  QToolTip::hideText();
  return text;
}

// The whole line in the tooltip of some point of the row left of its badge, below the name.
bool tooltipHoldsLine(QListView& view, const QModelIndex& index, const QString& line) {
  const QRect row = view.visualRect(index);
  for (int y = row.top(); y <= row.bottom(); ++y) {
    if (tooltipAt(view, index, {row.left() + 60, y}) == line) return true;
  }
  return false;
}

TEST(MCPRowWhere, OnlyThePathIsCutInItsMiddleAndTheHostAndScopeStayWhole) {
  const QString path = u"/home/someone-with-a-long-name/projects/customer-portal-web/.claude/settings.json"_s;
  struct Case {
    const char* why;
    QString where;
    QString path;
    int width;
    QString starts;  // what stays whole at the start
    QString ends;    // and at the end
  };
  for (const Case& example : {
           Case{"a long path", u"Claude Code · 项目 · "_s + path, path, 240, u"Claude Code · 项目 · "_s,
                u"/settings.json"_s},
           Case{"an English scope", u"Codex · User · "_s + path, path, 260, u"Codex · User · /"_s,
                u"/settings.json"_s},
           Case{"no path: the end gives way", u"Claude Code · A very long scope word indeed"_s, {}, 120,
                u"Claude Code"_s, QString(kEllipsis)},
       }) {
    SCOPED_TRACE(example.why);
    const QString shown = MCPServerRowDelegate::shownWhere(example.where, example.path, example.width);
    EXPECT_TRUE(shown.contains(kEllipsis)) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(example.starts)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(example.ends)) << shown.toStdString();
    EXPECT_LE(QFontMetrics(AppFont::secondary()).horizontalAdvance(shown), example.width);
  }
  EXPECT_EQ(MCPServerRowDelegate::shownWhere(u"Claude Code · 用户"_s, {}, 200), u"Claude Code · 用户"_s);
}

TEST(MCPRowWhere, AFileNameThatDoesNotFitBesideTheHostAndScopeTakesALineOfItsOwn) {
  const QFontMetrics metrics(AppFont::secondary());
  for (const QString& head : {u"Claude Code · 用户 · "_s, u"Claude Code · User · "_s}) {
    SCOPED_TRACE(head.toStdString());
    const QString path = u"/tmp/walkhome.uE7e/.claude.json"_s;
    // Room for the host, the scope and most of the file's name, as in the list of a window 1080 wide.
    const int width = metrics.horizontalAdvance(head) + metrics.horizontalAdvance(u".claude.js"_s);
    const QString shown = MCPServerRowDelegate::shownWhere(head + path, path, width);
    const QStringList lines = shown.split(u'\n');
    ASSERT_EQ(lines.size(), 2) << shown.toStdString();
    EXPECT_EQ(lines[0], head.chopped(3)) << "host and scope whole";
    EXPECT_TRUE(lines[1].endsWith(u"/.claude.json"_s)) << "the file named whole: " << lines[1].toStdString();
    for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), width);
  }
}

TEST(MCPRowWhere, ALongPathNeverMakesARowTallerAndItsTooltipHoldsItWhole) {
  const std::string path = "/home/someone-with-a-long-name/projects/customer-portal-web/.claude/settings.local.json";
  QListView view;
  MCPServerListModel rows;
  MCPServerRowDelegate delegate;
  rows.setRows({server("short", "Claude Code", "用户"), server("long", "Claude Code", "项目 · " + path)});
  view.setModel(&rows);
  view.setItemDelegate(&delegate);
  // Wide enough for the file's name beside the host and the scope, not for its folders.
  ASSERT_TRUE(testing::showActive(view, {360, 400}));
  testing::settleLayouts();

  const QModelIndex longRow = rows.index(1);
  EXPECT_EQ(view.visualRect(longRow).height(), view.visualRect(rows.index(0)).height());
  EXPECT_EQ(longRow.data(MCPServerListModel::PathRole).toString().toStdString(), path);
  const QString where = longRow.data(MCPServerListModel::WhereRole).toString();
  EXPECT_FALSE(where.contains(QChar(0x200B))) << "no break opportunities: the line is never wrapped";
  QStyleOptionViewItem option;
  option.rect = view.visualRect(longRow);
  option.widget = &view;
  EXPECT_NE(delegate.shownWhere(option, longRow), where) << "cut";
  EXPECT_TRUE(tooltipHoldsLine(view, longRow, where));
}

// The page as a user sees it in the smallest and the starting window, with both hosts' files in a home whose
// path is long enough to be cut: what tells the servers apart, name, host and scope, is read whole on every
// row.
class MCPRowsInTheWindow : public testing::MCPFixture, public ::testing::Test {};

TEST_F(MCPRowsInTheWindow, EveryRowShowsItsNameHostAndScopeWholeAndUsesTheRowsWidth) {
  testing::ModelWindow window(*model, NavigationItem::mcp);
  auto* list = window.find<MCPServerList>(u"mcp.list"_s);
  ASSERT_NE(list, nullptr);
  QListView& view = *list->rowView();
  const QFontMetrics metrics(AppFont::secondary());
  for (const QSize size : testing::kWindowSizes) {
    for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
      window.preferences().setLanguage(language);
      window.window().resize(size);
      testing::settleLayouts();
      const QString scopeWord = language == AppLanguage::chinese ? u"用户"_s : u"User"_s;
      ASSERT_EQ(view.model()->rowCount(), 3);
      for (int row = 0; row < view.model()->rowCount(); ++row) {
        const QModelIndex index = view.model()->index(row, 0);
        const QString where = index.data(MCPServerListModel::WhereRole).toString();
        const QString path = index.data(MCPServerListModel::PathRole).toString();
        SCOPED_TRACE(where.toStdString());
        ASSERT_FALSE(path.isEmpty());
        QStyleOptionViewItem option;
        option.rect = view.visualRect(index);
        option.widget = &view;
        const auto& delegate = *static_cast<MCPServerRowDelegate*>(view.itemDelegate());
        // The name, what the user picks a server by, is never cut in a row that has room for it.
        EXPECT_EQ(delegate.shownName(option, index), index.data(Qt::DisplayRole).toString());
        const QString shown = delegate.shownWhere(option, index);
        const QString head = where.first(where.size() - path.size());
        EXPECT_TRUE(head.endsWith(scopeWord + u" · "_s)) << head.toStdString();
        // On one line, or with the path on a line of its own where not even the file's name fits beside them.
        const QString hostAndScope = shown.contains(u'\n') ? head.chopped(3) + u'\n' : head;
        EXPECT_TRUE(shown.startsWith(hostAndScope)) << "host and scope whole: " << shown.toStdString();
        // Cut in its middle: the file is always named, whole ("/tmp/….json" named none).
        const QString fileName = path.mid(path.lastIndexOf(u'/') + 1);
        EXPECT_TRUE(shown.endsWith(fileName)) << "the file named: " << shown.toStdString();
        if (shown == where) continue;
        // Cut: the line fills the row, up to the last character that did not fit, and the tooltip holds it.
        const QString lastLine = shown.mid(shown.lastIndexOf(u'\n') + 1);
        if (lastLine != path) {
          EXPECT_GT(metrics.horizontalAdvance(lastLine), option.rect.width() - 6 - 16 - 10 - 6 - metrics.maxWidth())
              << shown.toStdString();
        }
        EXPECT_TRUE(tooltipHoldsLine(view, index, where));
      }
      const QString tag = language == AppLanguage::chinese ? u"zh"_s : u"en"_s;
      testing::saveScreenshots(window.window(),
                               u"mcp-rows-%1x%2-"_s.arg(size.width()).arg(size.height()) + tag, size);
    }
  }
}

// Servers named at length, as teams name them (a Chinese name, an English one of several words joined by
// hyphens), on both hosts: the name, what a user picks a server by, is laid out on its row as every name is
// at both window sizes in both languages, whole where its words fit, broken at spaces only; the badge stands
// under the lines in every row.
class MCPLongNamesInTheWindow : public testing::MCPFixture, public ::testing::Test {
 protected:
  MCPLongNamesInTheWindow() {
    testing::writeFile(
        codexConfig(),
        "[mcp_servers.\"公司知识库全文检索与同步服务\"]\n"
        "command = \"kb-sync\"\n\n"
        "[mcp_servers.customer-portal-analytics-warehouse]\nurl = \"https://mcp.example.test/warehouse\"\n");
    testing::writeFile(claudeJson(), R"({
  "mcpServers": {
    "设计稿库与组件规范查询": {"type": "stdio", "command": "design-lookup", "args": []},
    "github-enterprise-pull-requests": {"type": "stdio", "command": "gh-mcp", "args": []}
  }
}
)");
    model = homes.model();
  }
};

TEST_F(MCPLongNamesInTheWindow, EveryNameShowsWholeAtBothWindowSizesInBothLanguages) {
  testing::ModelWindow window(*model, NavigationItem::mcp);
  auto* list = window.find<MCPServerList>(u"mcp.list"_s);
  ASSERT_NE(list, nullptr);
  QListView& view = *list->rowView();
  const QStringList expected = {u"公司知识库全文检索与同步服务"_s, u"customer-portal-analytics-warehouse"_s,
                                u"设计稿库与组件规范查询"_s, u"github-enterprise-pull-requests"_s};
  for (const QSize size : testing::kWindowSizes) {
    for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
      const QString tag = language == AppLanguage::chinese ? u"zh"_s : u"en"_s;
      SCOPED_TRACE(tag.toStdString() + " at " + std::to_string(size.width()));
      window.preferences().setLanguage(language);
      window.window().resize(size);
      testing::settleLayouts();
      QStringList names;
      const auto& delegate = *static_cast<MCPServerRowDelegate*>(view.itemDelegate());
      std::optional<int> badgeLeft;
      for (int row = 0; row < view.model()->rowCount(); ++row) {
        const QModelIndex index = view.model()->index(row, 0);
        const QString name = index.data(Qt::DisplayRole).toString();
        names << name;
        QStyleOptionViewItem option;
        option.rect = view.visualRect(index);
        option.widget = &view;
        // One layout for every row, short name or long: the badge under the lines, where they begin.
        const QRect badge = delegate.badgeRect(option, index);
        if (!badgeLeft) badgeLeft = badge.left() - option.rect.left();
        EXPECT_EQ(badge.left() - option.rect.left(), *badgeLeft) << name.toStdString();
        EXPECT_GT(badge.top(), option.rect.top() + QFontMetrics(AppFont::semibold(AppFont::body())).height())
            << name.toStdString() << ": under the name";
        // Whole, over as many lines as it needs, each within the row, broken only at a space and never at a
        // hyphen; a word wider than the row is cut in its middle, and the tooltip then holds the name.
        const QString shown = delegate.shownName(option, index);
        const QStringList lines = shown.split(u'\n');
        const QFontMetrics metrics(AppFont::semibold(AppFont::body()));
        for (const QString& line : lines) {
          EXPECT_LE(metrics.horizontalAdvance(line), option.rect.width()) << line.toStdString();
          EXPECT_FALSE(line.endsWith(u'-')) << "broken at a hyphen: " << shown.toStdString();
        }
        if (lines.join(u' ') != name) {
          ASSERT_EQ(lines.size(), 1) << "a name of one word cut where it does not fit: " << shown.toStdString();
          EXPECT_GT(metrics.horizontalAdvance(name), option.rect.width() - 6 - 16 - 10 - 6) << shown.toStdString();
          EXPECT_TRUE(lines[0].startsWith(name.first(3)) && lines[0].endsWith(name.last(3)) &&
                      lines[0].contains(kEllipsis))
              << "cut in its middle: " << shown.toStdString();
          EXPECT_TRUE(tooltipHoldsLine(view, index, name)) << "the whole name in the tooltip";
        }
      }
      for (const QString& name : expected) EXPECT_TRUE(names.contains(name)) << name.toStdString();
      testing::saveScreenshots(
          window.window(), u"mcp-rows-long-names-%1x%2-"_s.arg(size.width()).arg(size.height()) + tag, size);
    }
  }
}

}  // namespace
}  // namespace lumarc

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

// A server the program wrote, beside the ones it only observes: its row carries the badge of a managed server
// in the list's one place for badges, whole, at both window sizes in both languages. Pictured.
class MCPManagedServerInTheWindow : public testing::MCPFixture, public ::testing::Test {};

TEST_F(MCPManagedServerInTheWindow, ItsRowCarriesTheManagedBadge) {
  MCPConfigurationDraft draft;
  draft.name = "docs-search";
  draft.host = MCPHost::codex;
  draft.scope = MCPConfigurationScope::user;
  draft.transport = "stdio";
  draft.commandOrURL = "npx";
  draft.args = {"-y", "docs-search-mcp"};
  ASSERT_TRUE(model->makeMCPConfigPlan(draft, std::nullopt, false, false));
  ASSERT_TRUE(model->approveAndApplyPreparedPlan()) << model->actionMessage().key().toStdString();
  model->setPlanPresented(false);
  testing::ModelWindow window(*model, NavigationItem::mcp);
  auto* list = window.find<MCPServerList>(u"mcp.list"_s);
  ASSERT_NE(list, nullptr);
  QListView& view = *list->rowView();
  const auto& delegate = *static_cast<MCPServerRowDelegate*>(view.itemDelegate());
  for (const QSize size : testing::kWindowSizes) {
    for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
      const QString tag = language == AppLanguage::chinese ? u"zh"_s : u"en"_s;
      SCOPED_TRACE(tag.toStdString() + " at " + std::to_string(size.width()));
      window.preferences().setLanguage(language);
      window.window().resize(size);
      testing::settleLayouts();
      std::optional<QModelIndex> managed;
      for (int row = 0; row < view.model()->rowCount(); ++row) {
        const QModelIndex index = view.model()->index(row, 0);
        if (index.data(Qt::DisplayRole).toString() == u"docs-search"_s) managed = index;
      }
      ASSERT_TRUE(managed.has_value());
      EXPECT_EQ(managed->data(MCPServerListModel::StateRole).toString(), L10n::text(u"由鸾匣管理"_s));
      QStyleOptionViewItem option;
      option.rect = view.visualRect(*managed);
      option.widget = &view;
      const QRect badge = delegate.badgeRect(option, *managed);
      EXPECT_TRUE(option.rect.contains(badge)) << "the badge lies in its row";
      EXPECT_GE(badge.width(), statusBadgeSize(L10n::text(u"由鸾匣管理"_s)).width()) << "the badge is whole";
      testing::saveScreenshots(window.window(), u"mcp-managed-server-%1-"_s.arg(size.width()) + tag, size);
    }
  }
}

}  // namespace
}  // namespace lumarc
