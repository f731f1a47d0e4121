#pragma once

// A strip across the top of the window ("updateBanner") that tells of updates wherever the user is: shown
// when a check, automatic or not, found a newer build (with "安装并重新打开", which asks first), while it
// downloads (with its progress and "取消下载") and installs, when it is installed, and when an installation
// failed (the sentence says why; the program is as it was). The outcome of a check the user asked for
// (checking, up to date, failed) shows too, so that the menu command answers from any page; an automatic
// check that found nothing new or failed does not interrupt. A failure is said in the error tone (a red
// warning symbol, "updateBanner.failure", and red text) with what the user can do, and offers "检查更新…"
// ("updateBanner.check", enabled while a check may start). "稍后" ("updateBanner.dismiss"; "关闭" for a
// failure) hides the strip until the updater reaches another stage. Texts are UpdatePresentation's. Main
// thread only.

#include <optional>

#include "LumarcApp/Model/Updates/UpdateStatus.hpp"
#include "LumarcApp/Views/Components/SurfaceCard.hpp"

namespace lumarc {

class ActionButton;
class AppUpdates;
class SymbolView;
class TokenLabel;

class UpdateBanner : public QWidget {
  Q_OBJECT

 public:
  explicit UpdateBanner(AppUpdates& updates, QWidget* parent = nullptr);

  // Whether `status` is worth interrupting the user for (before any dismissal).
  static bool tellsOf(const UpdateStatus& status);

  // As tall as its text needs at the width it has: a wrapping label's own hint is as for a narrow column, and
  // the window's column would keep that height, an empty strip under one line of text.
  QSize sizeHint() const override;

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render();

  AppUpdates& updates_;
  SymbolView* news_;
  SymbolView* failure_;
  TokenLabel* text_;
  ActionButton* reveal_;  // shows the folder a failed update kept
  ActionButton* check_;
  ActionButton* dismiss_;
  std::optional<UpdateStage> dismissedStage_;
};

}  // namespace lumarc
