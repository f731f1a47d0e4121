#pragma once

// The main window over a model the test has prepared (its library, sources and projects on disk before the
// model starts), shown active at its starting size on a chosen section, with lookups of named widgets. The
// homes belong to the test, so they outlive the window and the model.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <functional>
#include <memory>

#include "LumarcApp/Views/DesignSystem/LanguageChange.hpp"
#include "LumarcApp/Views/Window/MainWindow.hpp"
#include "LumarcApp/Views/Window/MainWindowState.hpp"
#include "LumarcApp/Views/Window/WindowModelBinding.hpp"
#include "LumarcAppViewsTests/TestSupport/PreferencesRig.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcAppViewsTests/TestSupport/UpdatesRig.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc::testing {

class ModelWindow {
 public:
  ModelWindow(AppModel& model, NavigationItem section) : model_(model), updates_(UpdatesRig::notConfigured()) {
    bindWindowState(state_, model_);
    model_.setSection(section);
    window_ = std::make_unique<MainWindow>(state_, preferences_.preferences(), updates_.updates(), model_);
    EXPECT_TRUE(showActive(*window_, MainWindow::defaultSize));
  }

  MainWindow& window() { return *window_; }
  AppPreferences& preferences() { return preferences_.preferences(); }

  // The named widget of the window or of one of its open sheets; fails the test when there is none.
  template <class Widget>
  Widget* find(const QString& name) {
    auto* found = window_->findChild<Widget*>(name);
    EXPECT_NE(found, nullptr) << "no " << name.toStdString();
    return found;
  }
  // The open sheet of that name, if any.
  QDialog* sheet(const QString& name) {
    auto* dialog = window_->findChild<QDialog*>(name);
    return dialog != nullptr && dialog->isVisible() ? dialog : nullptr;
  }
  // A sheet is built in one language and sees no switch while it is open: `open` builds it anew in English,
  // then in Chinese (the language left chosen), and each is checked whole in both appearances and closed.
  void expectSheetTextWhole(const std::function<QDialog*()>& open, const QString& name) {
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::chinese}) {
      preferences().setLanguage(language);
      QDialog* sheet = open();
      ASSERT_NE(sheet, nullptr) << name.toStdString();
      expectTextWholeInBothAppearances(*sheet, name, {sheet->size()});
      sheet->reject();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

 private:
  AppModel& model_;
  PreferencesRig preferences_;
  UpdatesRig updates_;
  MainWindowState state_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace lumarc::testing
