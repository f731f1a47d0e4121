#pragma once

// The MCP servers page ("page.mcp"): every MCP server the two hosts' configuration files hold, what this
// system manages among them, and the ways to add, edit or remove one, each ending in a plan for the plan
// sheet. The page writes nothing and starts no server; it never sees a credential (the model's rows carry
// commands and addresses with credentials hidden, and only the names of environment variables).
//
// Each time it is shown, and whenever the selected project changes, it reads the configuration files again
// (queued, so the page paints first). "添加 MCP 服务" and "编辑…" open the connection sheet; "删除…" asks
// "删除 MCP 服务？" through the page's confirmer (a seam tests answer in advance) and, confirmed, asks for
// a removal plan. Main thread only.
//
// Layout: the list card runs the page's whole height at its left; beside it, the header, the summary badges,
// "添加 MCP 服务" under them and the selected server's detail at its whole height, which scroll together (the
// column's one scroll area) only where the page is too short for them.

#include <QWidget>
#include <functional>
#include <optional>

#include "LumarcCore/MCP/MCPRecords.hpp"
#include "LumarcCore/Records/DisplayRecords.hpp"

class QScrollArea;

namespace lumarc {

class ActionButton;
class AppModel;
class MCPConfigSheet;
class MCPServerDetail;
class MCPServerList;
class PageHeader;
class StatusBadge;
class SymbolLabel;

class MCPServersView : public QWidget {
  Q_OBJECT

 public:
  // Asks the user `title` with `message`; `answer(true)` once the destructive `confirm` action is chosen,
  // `answer(false)` on cancel or any other dismissal.
  using Confirmer = std::function<void(const QString& title, const QString& message, const QString& confirm,
                                       std::function<void(bool)> answer)>;

  explicit MCPServersView(AppModel& model, QWidget* parent = nullptr);

  void setConfirmer(Confirmer confirmer) { confirmer_ = std::move(confirmer); }
  // The connection sheet now open, if any.
  MCPConfigSheet* openSheet() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void presentSheet(std::optional<MCPObservedServer> server);
  void confirmRemoval(const MCPObservedServer& server);
  // The selected row, while the search still shows it.
  std::optional<MCPServerRecord> shownRow() const;
  void showDetail();
  void showCounts();
  void retranslate();
  void bringDetailIntoView();

  AppModel& model_;
  Confirmer confirmer_;
  PageHeader* header_;
  StatusBadge* targets_;
  StatusBadge* servers_;
  StatusBadge* previewBadge_;
  StatusBadge* credentialsBadge_;
  ActionButton* add_;
  MCPServerList* list_;
  MCPServerDetail* detail_;
  QScrollArea* scroller_;
};

}  // namespace lumarc
