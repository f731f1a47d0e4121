#pragma once

// The sheet in which the user describes one MCP connection a preset carries: name, host, scope, transport,
// command or address, arguments (one per line) and the names of the environment variables the server needs.
// It writes nothing: on save it checks the draft with the core's own checks, shows the first problem, and
// otherwise hands the normalised draft to `save`, which accepts it (no text) or refuses it with a message
// that the form shows while it stays open. Cancel and Escape close it without a call.
//
// The scope picker offers "项目" only for Claude Code; switching the host to Codex sets the scope to "用户".
// A draft that arrives with a combination the picker would not offer (Codex at project scope, from a preset
// file) is shown as it stands until the user changes it.

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

#include "LumarcCore/Records/MCP.hpp"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace lumarc {

class TokenLabel;

class PresetMCPForm : public QDialog {
  Q_OBJECT

 public:
  using Save = std::function<std::optional<QString>(const MCPConfigurationDraft&)>;

  PresetMCPForm(MCPConfigurationDraft initial, Save save, QWidget* parent);

  const MCPConfigurationDraft& draft() const noexcept { return draft_; }
  // The message under the form, as a key; none when nothing is shown.
  const std::optional<QString>& error() const noexcept { return error_; }
  void attemptSave();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void buildForm();
  void showScopes();
  void showCommandLabel();
  void showError();
  void retranslate();

  MCPConfigurationDraft draft_;
  Save save_;
  std::optional<QString> error_;
  TokenLabel* title_ = nullptr;
  QLineEdit* name_ = nullptr;
  QComboBox* host_ = nullptr;
  QComboBox* scope_ = nullptr;
  QComboBox* transport_ = nullptr;
  QLineEdit* command_ = nullptr;
  QPlainTextEdit* arguments_ = nullptr;
  QLineEdit* environment_ = nullptr;
  TokenLabel* nameLabel_ = nullptr;
  TokenLabel* hostLabel_ = nullptr;
  TokenLabel* scopeLabel_ = nullptr;
  TokenLabel* transportLabel_ = nullptr;
  TokenLabel* commandLabel_ = nullptr;
  TokenLabel* argumentsLabel_ = nullptr;
  TokenLabel* environmentLabel_ = nullptr;
  TokenLabel* note_ = nullptr;
  TokenLabel* errorLabel_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* saveButton_ = nullptr;
};

}  // namespace lumarc
