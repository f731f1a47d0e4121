#pragma once

// The main window as the program sets it up (PreferencesRig, an update controller, the window's state bound
// to an application model over temporary homes),
// shown active at its starting size, with lookups of its named widgets and actions.

#include <QAction>
#include <memory>
#include <string>

#include "LumarcApp/Views/Window/MainWindow.hpp"
#include "LumarcApp/Views/Window/WindowModelBinding.hpp"
#include "LumarcAppTests/TestSupport/ModelHomes.hpp"
#include "LumarcApp/Views/Window/MainWindowState.hpp"
#include "LumarcAppViewsTests/TestSupport/PreferencesRig.hpp"
#include "LumarcAppViewsTests/TestSupport/UpdatesRig.hpp"

namespace lumarc::testing {

class WindowRig {
 public:
  explicit WindowRig(UpdatesRig updates = UpdatesRig::notConfigured(), const std::string& stored = {})
      : preferences_(stored),
        updates_(std::move(updates)),
        model_(homes_.model()) {
    bindWindowState(state_, *model_);
    window_ = std::make_unique<MainWindow>(state_, preferences_.preferences(), updates_.updates(), *model_);
    EXPECT_TRUE(showActive(*window_, MainWindow::defaultSize));
  }

  MainWindow& window() { return *window_; }
  MainWindowState& state() { return state_; }
  AppModel& model() { return *model_; }
  const ModelHomes& homes() const { return homes_; }
  AppPreferences& preferences() { return preferences_.preferences(); }
  UpdatesRig& updates() { return updates_; }
  const SettingsFile& settingsFile() const { return preferences_.file(); }

  // The named widget or action of the window; fails the test when there is none.
  template <class Widget>
  Widget* find(const QString& name) {
    auto* found = window_->findChild<Widget*>(name);
    EXPECT_NE(found, nullptr) << "no " << name.toStdString();
    return found;
  }
  QAction* action(const QString& name) { return find<QAction>(name); }

 private:
  PreferencesRig preferences_;
  UpdatesRig updates_;
  ModelHomes homes_;
  std::unique_ptr<AppModel> model_;
  MainWindowState state_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace lumarc::testing
