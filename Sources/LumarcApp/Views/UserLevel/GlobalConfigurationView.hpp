#pragma once

// The user-level configuration page ("page.globalConfiguration", as the window names its pages; its content
// is "global.configuration"): what one host loads for the current user,
// outside any project. A header, then the host card and the column of the draft, observations and history
// cards: side by side (host card 320 wide) when the page is offered 850 or more, else the host card above.
// The draft card's skill list grows in the page with every match: the page is the one thing that scrolls.
//
// The page keeps no state of its own: everything lives in the application model's GlobalConfigurationModel.
// Each time it is shown it reads the host again (queued, so the page paints first). No card writes a file:
// ticks save the host's draft, and the plans go to the window's plan sheet through the model.
// Main thread only.

#include "LumarcApp/Views/Components/SteadyScrollArea.hpp"

class QBoxLayout;

namespace lumarc {

class AppModel;
class GlobalDraftCard;
class GlobalHistoryCard;
class GlobalHostCard;
class GlobalObservationsCard;
class PageHeader;

class GlobalConfigurationView : public SteadyScrollArea {
  Q_OBJECT

 public:
  explicit GlobalConfigurationView(AppModel& model, QWidget* parent = nullptr);

  // The narrowest width that still places the cards side by side.
  static constexpr int kTwoColumnWidth = 850;
  static constexpr int kHostCardWidth = 320;
  bool isTwoColumn() const noexcept { return twoColumns_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void placeCards(int width);
  void retranslate();

  AppModel& model_;
  PageHeader* header_;
  QBoxLayout* cards_;
  GlobalHostCard* hostCard_;
  GlobalDraftCard* draftCard_;
  GlobalObservationsCard* observationsCard_;
  GlobalHistoryCard* historyCard_;
  bool twoColumns_ = false;
};

}  // namespace lumarc
