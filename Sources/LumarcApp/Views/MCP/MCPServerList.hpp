#pragma once

// The list card of the MCP servers page: "已发现的服务", the search row ("mcp.search"; Ctrl+F focuses it,
// the clear button shows while any text is typed), one selectable row per matching server, and the note on
// what "由鸾匣管理" means. A row click selects the server in the model. Main thread only.

#include <QString>
#include <vector>

#include "LumarcApp/Model/BadgeTone.hpp"
#include "LumarcApp/Views/Components/SurfaceCard.hpp"
#include "LumarcCore/Records/DisplayRecords.hpp"

class QAction;
class QLineEdit;
class QScrollArea;

namespace lumarc {

class AppModel;
class SelectionRow;
class SymbolButton;
class SymbolView;
class TokenLabel;

// The rows whose name, host, scope text or command holds the trimmed query, ignoring case, in the model's
// order; every row for a blank query.
std::vector<MCPServerRecord> filteredMCPServers(const std::vector<MCPServerRecord>& rows, const QString& query);

// The state word of a row and its tone in the list ("管理器受管" 由鸾匣管理 positive; "仅观察" 已有配置 warning;
// anything else 配置状态待检查 warning).
QString mcpStateText(const std::string& state);
BadgeTone mcpListTone(const std::string& state);

class MCPServerList : public SurfaceCard {
  Q_OBJECT

 public:
  explicit MCPServerList(AppModel& model, QWidget* parent = nullptr);

  const QString& query() const noexcept { return query_; }
  QLineEdit* searchField() const noexcept { return search_; }

 signals:
  void queryChanged();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // The rows are built once per change of the model's list (or language); a search or a selection only
  // shows, hides and marks the rows already built.
  void buildRows();
  void showRows();
  struct Row {
    MCPServerRecord server;
    SelectionRow* widget;
    SymbolView* symbol;
    bool selected;
  };
  // The row's symbol in the colour of its selection state (a symbol keeps the colour it was made with).
  void markSelected(Row& row, bool selected);
  void retranslate();

  AppModel& model_;
  QString query_;
  TokenLabel* heading_;
  SymbolButton* focusButton_;
  QLineEdit* search_;
  SymbolButton* clearButton_;
  QAction* focusAction_;
  TokenLabel* emptyLine_;
  QScrollArea* scroll_;
  QWidget* rows_;
  std::vector<Row> built_;
  TokenLabel* note_;
};

}  // namespace lumarc
