#pragma once

// The program card of the AI access page ("aiAccess.programCard"): whether the companion program was found,
// where it came from and where it lies, or, when none was found, a plain line saying so. "重新检测"
// ("aiAccess.refresh", never disabled) asks the page to read everything again. The card only shows what the
// page hands it; it looks for nothing itself. Main thread only.

#include <optional>

#include "LumarcApp/Model/MCPAccessInstallation.hpp"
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

  void showInstallation(const std::optional<MCPAccessInstallation>& installation);

 signals:
  void refreshRequested();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void render();

  std::optional<MCPAccessInstallation> installation_;
  SymbolLabel* heading_;
  StatusBadge* badge_;
  ActionButton* refresh_;
  TokenLabel* origin_;
  TokenLabel* path_;
  TokenLabel* missing_;
  TokenLabel* note_;
};

}  // namespace lumarc
