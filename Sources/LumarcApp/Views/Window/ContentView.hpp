#pragma once

// The content of the main window: the update banner (UpdateBanner, shown only when there is news) over a
// split view of the sidebar column (SidebarView; 320 wide at first, to be
// dragged between 320 and 400, never collapsed) and the detail column (DetailView), which takes every
// change of the window's width; and the three sheets that belong to the whole window, each opened and closed
// by its field of the window's state (SheetHost). The window (its menu bar included) cannot be made smaller than 1080 x 700.
//
// It decides nothing itself: which page shows and which sheet is up is the state's. Main thread only.

#include <QWidget>

class QSplitter;

namespace lumarc {

class AppModel;
class AppPreferences;
class AppUpdates;
class DetailView;
class MainWindowState;
class SheetHost;
class SidebarView;

class ContentView : public QWidget {
  Q_OBJECT

 public:
  static constexpr QSize minimumWindowSize{1080, 700};
  static constexpr int sidebarMinimumWidth = 320;
  static constexpr int sidebarMaximumWidth = 400;

  ContentView(MainWindowState& state, AppPreferences& preferences, AppUpdates& updates, AppModel& model,
              QWidget* parent = nullptr);

  QSplitter* splitView() const noexcept { return split_; }
  SidebarView* sidebar() const noexcept { return sidebar_; }
  DetailView* detail() const noexcept { return detail_; }
  const SheetHost& planSheet() const noexcept { return *planSheet_; }
  const SheetHost& presetSelectionSheet() const noexcept { return *presetSelectionSheet_; }
  const SheetHost& presetEditorSheet() const noexcept { return *presetEditorSheet_; }

 private:
  void hostSheets(MainWindowState& state, AppModel& model);

  QSplitter* split_;
  SidebarView* sidebar_;
  DetailView* detail_;
  SheetHost* planSheet_ = nullptr;
  SheetHost* presetSelectionSheet_ = nullptr;
  SheetHost* presetEditorSheet_ = nullptr;
};

}  // namespace lumarc
