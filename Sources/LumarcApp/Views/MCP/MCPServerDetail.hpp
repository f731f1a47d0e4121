#pragma once

// The detail of the MCP servers page for the selected row that the search still shows: who the server is
// (name, note, state, transport, scope, host), how it is started (the command with its arguments folded away,
// or the address, never a credential) and the names of its environment variables, and the actions:
// "重新扫描" always; "编辑…" ("mcp.edit") and "删除…" ("mcp.delete") while the model knows the observed
// server. A refused plan shows its reason in red under the actions ("mcp.error") until the next action or
// selection. Without a row: the placeholder. Main thread only.

#include <QString>
#include <optional>

#include "LumarcApp/Views/Components/DetailPane.hpp"
#include "LumarcCore/MCP/MCPRecords.hpp"
#include "LumarcCore/Records/DisplayRecords.hpp"

namespace lumarc {

class AppModel;

class MCPServerDetail : public DetailPane {
  Q_OBJECT

 public:
  MCPServerDetail(AppModel& model, QWidget* parent = nullptr);

  // Shows `row` (none: the placeholder).
  void show(const std::optional<MCPServerRecord>& row);
  const std::optional<MCPServerRecord>& row() const noexcept { return row_; }
  void showFailure(const std::optional<QString>& sentence);

 signals:
  void editRequested(const MCPObservedServer& server);
  void deleteRequested(const MCPObservedServer& server);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void render();

  AppModel& model_;
  std::optional<MCPServerRecord> row_;
  std::optional<QString> failure_;
};

}  // namespace lumarc
