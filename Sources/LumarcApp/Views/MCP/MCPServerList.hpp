#pragma once

// The list card of the MCP servers page: "已发现的服务", the search row ("mcp.search"; Ctrl+F focuses it,
// the clear button shows while any text is typed), one selectable row per matching server in a list view
// ("mcp.rows", items drawn only in view), and the note on what "由鸾匣管理" means. A row click, or Return on
// the current row, selects the server in the model. Main thread only.

#include <QString>
#include <vector>

#include "LumarcApp/Model/Text/BadgeTone.hpp"
#include "LumarcApp/Views/Components/SurfaceCard.hpp"
#include "LumarcCore/Records/DisplayRecords.hpp"

class QAction;
class QLineEdit;
class QListView;

namespace lumarc {

class AppModel;
class MCPServerListModel;
class SymbolButton;
class TokenLabel;

// The rows whose name, host, scope text or command holds the trimmed query, ignoring case, in the model's
// order; every row for a blank query.
std::vector<MCPServerRecord> filteredMCPServers(const std::vector<MCPServerRecord>& rows, const QString& query);

// The state word of a row and its tone, the same in the list and in the detail ("管理器受管" 由鸾匣管理
// positive; "仅观察" 已有配置 warning; anything else 配置状态待检查 warning).
QString mcpStateText(const std::string& state);
BadgeTone mcpStateTone(const std::string& state);

class MCPServerList : public SurfaceCard {
  Q_OBJECT

 public:
  explicit MCPServerList(AppModel& model, QWidget* parent = nullptr);

  const QString& query() const noexcept { return query_; }
  QLineEdit* searchField() const noexcept { return search_; }
  // The rows shown, in order (Qt::DisplayRole: the server's name; MCPServerListModel's roles).
  QListView* rowView() const noexcept { return view_; }

 signals:
  void queryChanged();
  // The user chose a server in the list (clicked it or pressed Enter on it), whether or not it was selected.
  void serverChosen();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // Fills the list with the servers the search shows; marks the selected one.
  void showRows();
  void retranslate();

  AppModel& model_;
  QString query_;
  TokenLabel* heading_;
  SymbolButton* focusButton_;
  QLineEdit* search_;
  SymbolButton* clearButton_;
  QAction* focusAction_;
  TokenLabel* emptyLine_;
  MCPServerListModel* rows_;
  QListView* view_;
  TokenLabel* note_;
};

}  // namespace lumarc
