#pragma once

// The main window over a model whose library holds one personal skill ("writer", and any further slugs
// asked for) and whose snapshot is the built-in content (its rule fragments included), with temporary homes,
// a settable clock and a folder chooser that hands out the next folders in advance. The window opens on the
// projects page.

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LumarcApp/Views/DesignSystem/FolderChooser.hpp"
#include "LumarcApp/Views/Plans/PlanSheet.hpp"
#include "LumarcApp/Views/Projects/ProjectsView.hpp"
#include "LumarcApp/Views/Window/ContentView.hpp"
#include "LumarcApp/Views/Window/MainWindow.hpp"
#include "LumarcApp/Views/Window/MainWindowState.hpp"
#include "LumarcApp/Views/Window/WindowModelBinding.hpp"
#include "LumarcAppTests/TestSupport/ModelWorld.hpp"
#include "LumarcAppViewsTests/TestSupport/PreferencesRig.hpp"
#include "LumarcAppViewsTests/TestSupport/UpdatesRig.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc::testing {

class ProjectsWindowRig {
 public:
  // `beforeStart` lays out what an earlier run left in the homes before the model starts up.
  // `files`: what the model's file transactions change the disk through.
  explicit ProjectsWindowRig(const std::vector<std::string>& moreSkills = {},
                             const std::function<void(const ModelHomes&)>& beforeStart = {},
                             FileManager files = FileManager())
      : updates_(UpdatesRig::notConfigured()) {
    if (beforeStart) beforeStart(homes);
    skill = SkillLibraryStore(homes.paths().libraryRoot())
                .save(SkillEditorDraft("writer", skillDocument("writer"), std::nullopt), std::nullopt);
    for (const std::string& slug : moreSkills) {
      SkillLibraryStore(homes.paths().libraryRoot())
          .save(SkillEditorDraft(slug, skillDocument(slug), std::nullopt), std::nullopt);
    }
    model_ = homes.model(std::nullopt, std::move(files));
    bindWindowState(state_, *model_);
    window_ = std::make_unique<MainWindow>(state_, preferences_.preferences(), updates_.updates(), *model_);
    EXPECT_TRUE(showActive(*window_, MainWindow::defaultSize));
  }

  AppModel& model() { return *model_; }
  MainWindow& window() { return *window_; }
  MainWindowState& state() { return state_; }
  AppPreferences& preferences() { return preferences_.preferences(); }
  ProjectsView& page() {
    auto* found = window_->findChild<ProjectsView*>();
    EXPECT_NE(found, nullptr) << "the projects page is shown";
    return *found;
  }
  // The open plan sheet, none while closed.
  PlanSheet* sheet() { return window_->findChild<PlanSheet*>(); }

  std::filesystem::path folder(const std::string& name) const {
    const std::filesystem::path path = homes.temp / "projects" / name;
    std::filesystem::create_directories(path);
    return path;
  }
  void nextFolder(const std::filesystem::path& folder) { nextFolders_.push_back(folder); }

  template <class Widget = QWidget>
  Widget& named(const QString& name) {
    auto* found = window_->findChild<Widget*>(name);
    if (!found && sheet()) found = sheet()->findChild<Widget*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return *found;
  }
  void click(const QString& name) {
    auto& button = named<QAbstractButton>(name);
    EXPECT_TRUE(button.isEnabled()) << name.toStdString() << " is enabled";
    QTest::mouseClick(&button, Qt::LeftButton);
    QApplication::processEvents();
  }

  ModelHomes homes;
  SkillEntry skill;

 private:
  PreferencesRig preferences_;
  UpdatesRig updates_;
  std::unique_ptr<AppModel> model_;
  MainWindowState state_;
  std::unique_ptr<MainWindow> window_;
  std::deque<std::filesystem::path> nextFolders_;
  const FolderChooser::StandIn chooser_{[this](bool) -> QStringList {
    if (nextFolders_.empty()) return {};
    const std::filesystem::path folder = nextFolders_.front();
    nextFolders_.pop_front();
    return {QString::fromStdString(folder.string())};
  }};
};

}  // namespace lumarc::testing
