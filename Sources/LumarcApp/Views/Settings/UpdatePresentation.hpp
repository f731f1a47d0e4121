#pragma once

// What the window shows of the update controller, the same on the settings page and in the window's update
// banner: the status line and which controls the stage offers.
//
//   stage          status line                                  controls
//   not available  the reason (此版本尚未开启在线更新。 …)          none
//   idle           none                                         none
//   checking       正在检查更新…                                  busy bar, 取消检查
//   upToDate       当前已是最新版本 <version>。                     none
//   available      发现新版本 <version>，可以安装。                  安装并重新打开
//   downloading    正在下载新版本 <version>…                        progress bar, 取消下载
//   installing     正在安装新版本 <version>…                        busy bar
//   installed      新版本 <version> 已安装，鸾匣将重新打开。          none
//   failed         the failure's sentence, then what the user can do none (in the error tone)
//
// Installing asks first (askToInstallUpdate): the update controller hears of it only once the user has
// confirmed. Main thread only.

#include <QString>
#include <optional>

#include "LumarcApp/Model/Updates/UpdateStatus.hpp"

class QWidget;

namespace lumarc {

class AppUpdates;

struct UpdatePresentation {
  QString text;  // translated; empty: no status line
  bool failure = false;  // said in the error tone, not as news
  bool offersInstall = false;
  bool offersCancel = false;
  QString cancelText;  // translated: "取消检查" while a check runs, "取消下载" while the archive arrives
  bool busy = false;                  // a bar that moves without a measure
  std::optional<int> percent;         // how much of the download arrived, 0 to 100

  static UpdatePresentation of(const AppUpdates& updates);
};

// Asks over `parent` whether to install the offered build and reopen; only a confirmation reaches
// `updates.installUpdate()`.
void askToInstallUpdate(QWidget& parent, AppUpdates& updates);

}  // namespace lumarc
