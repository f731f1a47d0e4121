#pragma once

// The program's one window ("main"): titled "鸾匣" in the user's language, 1280 x 820 when it opens and no
// smaller than 1080 x 700 (WindowPlacement fits both to a smaller screen and reopens it where it was left),
// showing ContentView under the menus of AppMenus. Closing it ends the program.
// The title and the menus follow the language. Each time it becomes the active window again, the waiting
// plans are judged anew (AppModel::refreshPendingPlans). Main thread only.

#include <QMainWindow>

namespace lumarc {

class AppMenus;
class AppModel;
class AppPreferences;
class AppUpdates;
class ContentView;
class MainWindowState;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr QSize defaultSize{1280, 820};

  MainWindow(MainWindowState& state, AppPreferences& preferences, AppUpdates& updates, AppModel& model,
             QWidget* parent = nullptr);

  ContentView* content() const noexcept { return content_; }
  AppMenus& menus() const noexcept { return *menus_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();

  AppModel& model_;
  ContentView* content_;
  AppMenus* menus_;
};

}  // namespace lumarc
