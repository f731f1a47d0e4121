#pragma once

// The detail column of the main window: the page of the current section, from its top-left corner, padded
// 28 left and right and 24 top and bottom, on the window's background with a faint wash of the accent colour
// (4.5 % at the top, fading out over 240 pixels). Under the page, the status line (StatusLine) says what the
// last operation did. A page that says what it needs in view (PageRoom) keeps that height: the status line,
// whose question can be long, takes only what is left (never less than its own least) and scrolls the rest.
//
// A page is made afresh each time its section is shown and removed when another is, so nothing a page holds
// for itself (search texts, open editors) survives a change of section. A write of the section already shown
// changes nothing. The settings page is built over the preferences and the update controller, the others over the
// application model. Main thread only.

#include <QPointer>
#include <QWidget>
#include <vector>

#include "LumarcApp/Model/State/NavigationItem.hpp"

class QVBoxLayout;

namespace lumarc {

class AppModel;
class AppPreferences;
class AppUpdates;
class MainWindowState;
class StatusLine;

class DetailView : public QWidget {
  Q_OBJECT

 public:
  DetailView(MainWindowState& state, AppPreferences& preferences, AppUpdates& updates, AppModel& model,
             QWidget* parent = nullptr);

  // Pages removed but not yet deleted go with the column: they hold references to what the column was
  // built over, which may not outlive it.
  ~DetailView() override;

  QWidget* page() const noexcept { return page_; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showPage(NavigationItem section);
  // Bounds the status line's height to what the page leaves it.
  void giveStatusItsRoom();
  QWidget* makePage(NavigationItem section);

  AppPreferences& preferences_;
  AppUpdates& updates_;
  AppModel& model_;
  QVBoxLayout* column_;
  StatusLine* status_;
  QWidget* page_ = nullptr;
  std::vector<QPointer<QWidget>> removedPages_;
};

}  // namespace lumarc
