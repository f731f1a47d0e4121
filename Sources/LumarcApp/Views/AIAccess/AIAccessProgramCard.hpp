#pragma once

// The program card of the AI access page ("aiAccess.programCard"): whether the companion program was found,
// where it came from and where it lies ("aiAccess.programPath"), or, when none was found, a line saying so
// ("aiAccess.programMissing"); then the exact places that were looked at, in order, one per line with what
// was found there ("aiAccess.searchedPlaces"). "重新检测" ("aiAccess.refresh", never disabled) asks the page
// to read everything again; once the page has done so, the card says when ("aiAccess.rechecked"), so that a
// search that found the same as before is still seen to have run. The card only shows what the page hands
// it; it looks for nothing itself. Main thread only.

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

  // `searched`: where the program was looked for, in order, and what was found there.
  void showInstallation(const std::optional<MCPAccessInstallation>& installation,
                        std::vector<MCPAccessInstallation::Examined> searched);
  // The search ran again at the user's request, at `time` (shown as it stands).
  void showRechecked(const QString& time);

 signals:
  void refreshRequested();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void render();

  std::optional<MCPAccessInstallation> installation_;
  std::vector<MCPAccessInstallation::Examined> searched_;
  QString recheckedAt_;
  SymbolLabel* heading_;
  StatusBadge* badge_;
  ActionButton* refresh_;
  TokenLabel* origin_;
  TokenLabel* path_;
  TokenLabel* missing_;
  TokenLabel* placesCaption_;
  TokenLabel* places_;
  TokenLabel* rechecked_;
  TokenLabel* note_;
};

}  // namespace lumarc
