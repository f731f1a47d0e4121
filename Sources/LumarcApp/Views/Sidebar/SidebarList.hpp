#pragma once

// The sidebar's list of sections (SidebarRows, drawn by SidebarRowDelegate), kept in step with the section
// the window shows. The window wires it to the application model both ways:
//
//   model's section changed  ->  setSection(section)     moves the selection; reports nothing back
//   sectionChosen(section)   ->  model's section setter  the user picked a row of another section
//   catalog reloaded         ->  setSkillCount(count)
//
// The two directions cannot chase each other: a selection made by setSection finds its section already
// current and is not reported, and a reported choice comes back through setSection to a row that is already
// selected, which selects nothing again. So a click on a row writes the model once, and a change of the model
// writes nothing back. Headings cannot be selected: a click on one changes nothing, and the arrow keys step
// over them. While the section is settings (which has no row) nothing is selected; otherwise the list never
// lets its selection go empty.
//
// Every section stays in view: where the list is too short for its full rows, they grow compact (see
// SidebarRowDelegate) by as little as makes them all fit.
//
// "sidebar.list"; the list's accessible name "侧边栏导航" and every row's texts follow the language and are
// rendered anew on a language change. Main thread only.

#include <QListView>
#include <optional>

#include "LumarcApp/Model/State/NavigationItem.hpp"

namespace lumarc {

class SidebarRowDelegate;
class SidebarRowModel;

class SidebarList : public QListView {
  Q_OBJECT

 public:
  SidebarList(NavigationItem section, int skillCount, QWidget* parent = nullptr);

  // The section the window shows, as last given.
  NavigationItem section() const noexcept { return section_; }
  void setSection(NavigationItem section);
  void setSkillCount(int count);

  // The section of the selected row, none while nothing is selected.
  std::optional<NavigationItem> selectedSection() const;
  const SidebarRowModel& rows() const noexcept { return *rows_; }

 signals:
  void sectionChosen(NavigationItem section);

 protected:
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void selectionDidChange();
  void retranslate();
  // Chooses the richest rows that all fit the viewport's height, and lays the rows out again.
  void fitRows();

  SidebarRowModel* rows_;
  SidebarRowDelegate* delegate_;
  NavigationItem section_;
  bool allowsEmptySelection_ = false;
};

}  // namespace lumarc
