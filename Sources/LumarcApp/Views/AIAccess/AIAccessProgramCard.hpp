#pragma once

// The program card of the AI access page ("aiAccess.programCard"): whether the companion program was found,
// where it came from and where it lies ("aiAccess.programPath"), or, when none was found, a line saying so
// ("aiAccess.programMissing") and the exact places that were looked at, one per line, in the same path line. "重新检测"
// ("aiAccess.refresh", never disabled) asks the page to read everything again. The card only shows what the
// page hands it; it looks for nothing itself. Main thread only.

#include <optional>
#include <vector>

#include "LumarcApp/Model/Companion/MCPAccessInstallation.hpp"
#include "LumarcApp/Views/Components/SurfaceCard.hpp"

namespace lumarc {

class ActionButton;
class StatusBadge;
class SymbolLabel;
class TokenLabel;

class AIAccessProgramCard : public SurfaceCard {
  Q_OBJECT

 public:
  explicit AIAccessProgramCard(QWidget* parent = nullptr);

  // `searched`: where the program was looked for, in order.
  void showInstallation(const std::optional<MCPAccessInstallation>& installation, std::vector<Path> searched);

 signals:
  void refreshRequested();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void render();

  std::optional<MCPAccessInstallation> installation_;
  std::vector<Path> searched_;
  SymbolLabel* heading_;
  StatusBadge* badge_;
  ActionButton* refresh_;
  TokenLabel* origin_;
  TokenLabel* path_;
  TokenLabel* missing_;
  TokenLabel* note_;
};

}  // namespace lumarc
