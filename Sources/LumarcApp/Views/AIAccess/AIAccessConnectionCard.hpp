#pragma once

// The connection card of the AI access page ("aiAccess.connectionCard", emphasised): the host picker
// ("aiAccess.host"), how the chosen host's user-level configuration stands towards the program (a warning
// badge and a sentence), the configuration file, the launch command and its numbered arguments behind a
// disclosure (only with a program), the page's error line in red ("aiAccess.error"), and the two actions:
// the prepare button ("aiAccess.prepare", titled and enabled by the state) and "查看 MCP 服务".
//
// The card shows what the page hands it and reports what the user asks for; it calls no model operation
// and keeps no state but its disclosure's. Texts follow the language. Main thread only.

#include <optional>

#include "LumarcApp/Model/Text/LocalizedText.hpp"
#include "LumarcApp/Views/AIAccess/AIAccessState.hpp"
#include "LumarcApp/Views/Components/SurfaceCard.hpp"

class QVBoxLayout;

namespace lumarc {

class ActionButton;
class AIAccessHostPicker;
class DisclosureGroup;
class IdentifierLine;
class StatusBadge;
class TokenLabel;

// One rendering of the card.
struct AIAccessConnection {
  MCPHost host = MCPHost::codex;
  AIAccessState state;
  std::optional<MCPConfigurationDraft> launchDraft;
  std::optional<LocalizedText> error;
};

class AIAccessConnectionCard : public SurfaceCard {
  Q_OBJECT

 public:
  explicit AIAccessConnectionCard(QWidget* parent = nullptr);

  void showConnection(AIAccessConnection connection);
  DisclosureGroup& launchDetails() const noexcept { return *launchDetails_; }

 signals:
  void hostChosen(MCPHost host);
  void prepareRequested();
  void serversRequested();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // `retranslated`: the language changed, so every text is set again.
  void render(bool retranslated);
  void showLaunchLines();

  AIAccessConnection connection_;
  std::optional<MCPConfigurationDraft> shownDraft_;
  TokenLabel* heading_;
  AIAccessHostPicker* hostPicker_;
  StatusBadge* badge_;
  TokenLabel* detail_;
  IdentifierLine* configPath_;
  TokenLabel* launchTitle_;
  QVBoxLayout* launchLines_;
  DisclosureGroup* launchDetails_;
  QWidget* errorLine_;
  TokenLabel* error_;
  ActionButton* prepare_;
  ActionButton* servers_;
  TokenLabel* note_;
};

}  // namespace lumarc
