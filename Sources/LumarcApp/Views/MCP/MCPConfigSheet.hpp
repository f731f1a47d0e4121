#pragma once

// The MCP connection sheet: a new server connection for a host's configuration, or a new command (and, when
// asked, new arguments) for a server that is already there. What it makes is a plan, through the model's
// makeMCPConfigPlan; it writes no file. Stable names: "mcp.sheet.name", ".host", ".scope", ".transport" (their
// values while editing: ".nameValue", ".hostValue", ".scopeValue", ".transportValue"), ".command",
// ".replaceArguments", ".arguments", ".environment", ".tokenNote", ".issues", ".projectWarning", ".codexNote",
// ".error", ".cancel", ".save".
//
// Editing shows name, host, scope and transport as read-only values in the text colour, shows the command as
// the core reports it (credentials already replaced by the placeholder, which the core never writes back) and
// hides the arguments unless "替换启动参数" is on. An HTTP server (streamable-http) has no arguments: the field
// is not offered and the draft carries none; its one environment variable is asked for as the bearer token's,
// with a note saying that its value is sent as that token. The draft is parsed on every edit: arguments one
// per non-empty line, spaces kept; environment names split at commas and trimmed. The command is handed over
// trimmed, as the checks saw it.
//
// The draft's problems show from the first save attempt on and follow every edit; a plan the core refuses
// keeps the sheet open with the model's sentence in red. Esc cancels without asking the model; no button is
// a default, so Return never generates a plan. Main thread only.

#include <QDialog>
#include <optional>

#include "LumarcCore/MCP/MCPRecords.hpp"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace lumarc {

class AppModel;
class StatusBadge;
class SymbolLabel;
class TokenLabel;

class MCPConfigSheet : public QDialog {
  Q_OBJECT

 public:
  MCPConfigSheet(AppModel& model, std::optional<MCPObservedServer> existingServer, QWidget* parent = nullptr);

  const MCPConfigurationDraft& draft() const noexcept { return draft_; }
  bool replaceArguments() const noexcept { return replaceArguments_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void buildForm(QVBoxLayout* stack);
  void save();
  void showScopes();
  void showState();
  void retranslate();
  std::vector<std::string> draftIssues() const;

  AppModel& model_;
  const std::optional<MCPObservedServer> existingServer_;
  MCPConfigurationDraft draft_;
  bool showValidation_ = false;
  bool replaceArguments_ = false;

  TokenLabel* title_;
  TokenLabel* subtitle_;
  StatusBadge* mode_;
  TokenLabel* nameLabel_;
  QLineEdit* name_;
  TokenLabel* hostLabel_;
  QComboBox* host_;
  TokenLabel* scopeLabel_;
  QComboBox* scope_;
  TokenLabel* transportLabel_;
  QComboBox* transport_;
  TokenLabel* commandLabel_;
  QLineEdit* command_;
  QCheckBox* replace_;
  TokenLabel* replaceNote_;
  TokenLabel* argumentsLabel_;
  QPlainTextEdit* arguments_;
  TokenLabel* environmentLabel_;
  QWidget* environmentField_;
  QLineEdit* environment_;
  TokenLabel* tokenNote_;
  TokenLabel* scopeValue_ = nullptr;  // only while editing
  QWidget* issues_;
  SymbolLabel* projectWarning_;
  SymbolLabel* codexNote_;
  TokenLabel* error_;
  QPushButton* cancel_;
  QPushButton* save_;
};

}  // namespace lumarc
