#pragma once

// The sidebar column of the main window: the brand header at the top, the list of sections (SidebarList)
// filling the middle and scrolling on its own, and at the bottom, below a divider, the settings row
// ("sidebar.settings": the gear, "设置" over "外观与语言"), which is drawn selected exactly while the section
// is settings. The header and the settings block stay in place while the list scrolls.
//
// Wired to the window's state both ways: the list and the settings row write its section (a click on the
// settings row while settings is shown writes the same value, which changes nothing); a change of the
// section or of the skill count is shown and writes nothing back. Main thread only.

#include <QWidget>

namespace lumarc {

class BrandHeader;
class MainWindowState;
class OneLineLabel;
class SelectionRow;
class SidebarList;

class SidebarView : public QWidget {
  Q_OBJECT

 public:
  SidebarView(MainWindowState& state, QWidget* parent = nullptr);

  SidebarList* list() const noexcept { return list_; }
  SelectionRow* settingsRow() const noexcept { return settingsRow_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QWidget* settingsBlock();
  void showSection();
  void retranslate();

  MainWindowState& state_;
  BrandHeader* brand_;
  SidebarList* list_;
  SelectionRow* settingsRow_ = nullptr;
  OneLineLabel* settingsTitle_ = nullptr;
  OneLineLabel* settingsSubtitle_ = nullptr;
};

}  // namespace lumarc
