#pragma once

// The host card of the user-level page: which host the page shows (one selectable row per host,
// "global.host.codex" and "global.host.claude-code"; a click selects it, also when it is already shown),
// the host's user-level skills folder and rule file and the folder of this system's own records, and two
// links to the MCP servers and plugins pages. The paths come from the locations alone, so they are shown
// even when the host could not be inspected. Main thread only.

#include "LumarcApp/Views/Components/SurfaceCard.hpp"

class QPushButton;

namespace lumarc {

class AppModel;
class SelectionRow;
class SymbolView;
class TokenLabel;

class GlobalHostCard : public SurfaceCard {
  Q_OBJECT

 public:
  explicit GlobalHostCard(AppModel& model, QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void showHost();
  void retranslate();

  AppModel& model_;
  TokenLabel* heading_;
  std::vector<SelectionRow*> hostRows_;
  std::vector<SymbolView*> checkmarks_;
  TokenLabel* skillsLabel_;
  TokenLabel* skillsPath_;
  TokenLabel* rulesLabel_;
  TokenLabel* rulesPath_;
  TokenLabel* recordsLabel_;
  TokenLabel* recordsPath_;
  TokenLabel* note_;
  QPushButton* manageMCP_;
  QPushButton* managePlugins_;
};

}  // namespace lumarc
