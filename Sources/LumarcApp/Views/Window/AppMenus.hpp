#pragma once

// The menu bar of the main window.
//
//   "鸾匣"   "设置" (Ctrl+,, "menu.settings")                shows the settings page
//           "检查更新…" ("menu.checkForUpdates")             asks the update controller for a check; disabled
//                                                         while it cannot check
//           "退出鸾匣" (Ctrl+Q, "menu.quit")                  closes the window, which ends the program
//   "前往"   one entry per grouped section ("menu.go.<section>"), titled like the sidebar, with Ctrl and the
//           section's own key; the groups are parted by a separator (9 1 4 | 2 5 6 | 3 7 8). The settings
//           section is reached through "设置" only, and no entry is checked.
//
// There is no command for another window: the program has one (Ctrl+N belongs to the skills page). The
// shortcuts act while the window is active. Titles follow the language. Main thread only.

#include <QObject>

class QAction;
class QMainWindow;
class QMenu;

namespace lumarc {

class AppUpdates;
class MainWindowState;

class AppMenus : public QObject {
  Q_OBJECT

 public:
  AppMenus(QMainWindow& window, MainWindowState& state, AppUpdates& updates);

  QMenu* applicationMenu() const noexcept { return applicationMenu_; }
  QMenu* goMenu() const noexcept { return goMenu_; }

  void retranslate();

 private:
  void buildApplicationMenu(QMainWindow& window, MainWindowState& state, AppUpdates& updates);
  void buildGoMenu(MainWindowState& state);

  QMenu* applicationMenu_;
  QMenu* goMenu_;
  QAction* settings_ = nullptr;
  QAction* checkForUpdates_ = nullptr;
  QAction* quit_ = nullptr;
};

}  // namespace lumarc
