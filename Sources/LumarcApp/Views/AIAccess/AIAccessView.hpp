#pragma once

// The AI access page ("page.aiAccess"): registers the companion program, a separate command-line program, as
// the user-level stdio MCP server "ombrel" of Codex or Claude Code, so that an agent can list presets, search
// skills and prepare plans that the user still approves here. Top to bottom: the header, the program card,
// the connection card, how to use the connection, the plans waiting for review (only while some wait) and a
// closed disclosure of technical details.
//
// The page writes nothing. Its prepare button asks the model for a registration plan, which the model puts
// into the plan sheet; a refusal shows in the connection card's red line (the model's `aiAccessError`).
//
// When it reads: looking for the program touches the file system, so the page does it only while it re-reads
// everything: once shown (the program before the first paint, the model's files queued after it), on
// "重新检测", and when the plan sheet closes, approved or cancelled; each time it clears the error and has the
// model re-read both hosts' MCP files and the pending plans. A change of host clears the error and derives the new host's state from what the model
// already holds, reading no file. Painting never reads anything. Main thread only.

#include <QScrollArea>
#include <optional>

#include "LumarcApp/Model/Companion/MCPAccessInstallation.hpp"

namespace lumarc {

class AIAccessConnectionCard;
class AIAccessPendingPlansCard;
class AIAccessProgramCard;
class AIAccessTechnicalDetails;
class AppModel;
class PageHeader;

class AIAccessView : public QScrollArea {
  Q_OBJECT

 public:
  explicit AIAccessView(AppModel& model, QWidget* parent = nullptr);

  MCPHost host() const noexcept { return host_; }
  void setHost(MCPHost host);

  // Looks for the program again and has the model re-read the hosts' MCP files and the pending plans.
  void reload();
  // "重新检测": reload, then say when it ran.
  void recheck();

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The program only.
  void detect();
  // Clears the error, then the model re-reads the hosts' MCP files and the pending plans.
  void reread();
  void showConnection();
  void retranslate();

  AppModel& model_;
  MCPHost host_ = MCPHost::codex;
  std::optional<MCPAccessInstallation> installation_;
  PageHeader* header_;
  AIAccessProgramCard* programCard_;
  AIAccessConnectionCard* connectionCard_;
  AIAccessPendingPlansCard* pendingPlans_;
  AIAccessTechnicalDetails* technicalDetails_;
};

}  // namespace lumarc
