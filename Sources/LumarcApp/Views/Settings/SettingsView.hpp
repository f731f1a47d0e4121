#pragma once

// The settings page ("page.settings"): the appearance and the language of the window, the version of the
// program and its software updates, on one scrolling page. Every change applies at once; there is nothing
// to save or cancel.
//
//   settings.appearance         picker: 跟随系统 / 日间模式 / 夜间模式       writes preferences.appearance
//   settings.language           picker: 跟随系统 / 中文 / English           writes preferences.language
//   settings.automaticUpdates   check box, disabled unless updates.isReady; shows what the update controller
//                               reports, and a click only asks it for the other value
//   settings.checkForUpdates    button, enabled exactly while updates.canCheckForUpdates
//   settings.updateStatus       the reason checking is unavailable, or else where the last check or
//                               installation stands (UpdatePresentation); hidden while there is neither
//   settings.install            "安装并重新打开" while a newer build is offered (asks first)
//   settings.cancel             "取消下载" while it downloads, beside a bar that measures the download
//
// The page keeps no state of its own: it shows the preferences and the update controller and follows their
// change signals; a change it reports comes back to it through them. Both must outlive the page. Its texts
// are rendered anew on a language change. Main thread only.

#include "LumarcApp/Views/Components/SteadyScrollArea.hpp"

class QPushButton;

namespace lumarc {

class AppPreferences;
class AppUpdates;
class KeyValueLine;
class ObservedToggle;
class PageHeader;
class PreferenceRow;
class SurfaceCard;
class SymbolLabel;
class TokenLabel;
class UpdateControls;

class SettingsView : public SteadyScrollArea {
  Q_OBJECT

 public:
  SettingsView(AppPreferences& preferences, AppUpdates& updates, QWidget* parent = nullptr);

  const PageHeader& header() const noexcept { return *header_; }
  const SurfaceCard& preferencesCard() const noexcept { return *preferencesCard_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  SurfaceCard* makePreferencesCard();
  SurfaceCard* makeUpdateCard();
  void showPreferences();
  void showUpdateStatus();
  void retranslate();

  AppPreferences& preferences_;
  AppUpdates& updates_;
  PageHeader* header_;
  SurfaceCard* preferencesCard_;
  PreferenceRow* appearance_;
  PreferenceRow* language_;
  TokenLabel* preferencesNote_;
  SymbolLabel* updateTitle_;
  KeyValueLine* version_;
  ObservedToggle* automaticUpdates_;
  TokenLabel* updatesNote_;
  QPushButton* checkForUpdates_;
  TokenLabel* updateStatus_;
  UpdateControls* updateControls_;
  SymbolLabel* footer_;
};

}  // namespace lumarc
