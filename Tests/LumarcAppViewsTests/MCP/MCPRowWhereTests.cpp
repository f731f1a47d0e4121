// The host and scope line of an MCP list row: one line, cut in the middle where the row is narrow (the host and
// the configuration file's name both stay readable), whole in its tooltip; a long path never makes a row taller.

#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QListView>
#include <QToolTip>

#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/MCP/MCPServerListModel.hpp"
#include "LumarcApp/Views/MCP/MCPServerRowDelegate.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

MCPServerRecord server(const std::string& id, const std::string& scope) {
  MCPServerRecord record;
  record.id = id;
  record.name = id;
  record.host = "Claude Code";
  record.scope = scope;
  record.state = "configured";
  return record;
}

TEST(MCPRowWhere, ALongConfigurationPathStaysOnOneLineCutInTheMiddleAndWholeInItsTooltip) {
  const std::string path = "/home/someone-with-a-long-name/projects/customer-portal-web/.claude/settings.local.json";
  QListView view;
  MCPServerListModel rows;
  MCPServerRowDelegate delegate;
  rows.setRows({server("short", "用户级"), server("long", "项目级 · " + path)});
  view.setModel(&rows);
  view.setItemDelegate(&delegate);
  view.resize(300, 400);
  ASSERT_TRUE(testing::showActive(view, {300, 400}));
  testing::settleLayouts();

  const QModelIndex shortRow = rows.index(0);
  const QModelIndex longRow = rows.index(1);
  EXPECT_EQ(view.visualRect(longRow).height(), view.visualRect(shortRow).height())
      << "the path does not wrap onto more lines";
  const QString where = longRow.data(MCPServerListModel::WhereRole).toString();
  EXPECT_FALSE(where.contains(QChar(0x200B))) << "no break opportunities: the line is never wrapped";
  const QString shown = MCPServerRowDelegate::shownWhere(where, 200);
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith(u"Claude Code"_s)) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(u".json"_s)) << "cut in the middle: " << shown.toStdString();
  EXPECT_EQ(MCPServerRowDelegate::shownWhere(u"Claude Code · 用户级"_s, 200), u"Claude Code · 用户级"_s);

  // Hovering the cut line shows it whole.
  const QRect row = view.visualRect(longRow);
  const QPoint onWhere(row.left() + 60, row.top() + 8 + QFontMetrics(AppFont::semibold(AppFont::body())).height() + 8);
  QHelpEvent hover(QEvent::ToolTip, onWhere, view.viewport()->mapToGlobal(onWhere));
  QStyleOptionViewItem option;
  option.rect = row;
  option.widget = &view;
  delegate.helpEvent(&hover, &view, option, longRow);
  EXPECT_EQ(QToolTip::text(), where);
  QToolTip::hideText();
}

}  // namespace
}  // namespace lumarc
