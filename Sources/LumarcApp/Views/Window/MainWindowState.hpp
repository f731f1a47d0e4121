#pragma once

// What the main window shows of the application model, and writes back to it: the current section, the
// number of skills in the library (the sidebar's subtitle), and whether each of the three sheets that belong
// to the whole window is up. The window reads and writes nothing else.
//
//   section                  which page the detail column shows; the sidebar, the settings row and the
//                            menu commands write it
//   skillCount               the number of entries in the catalog
//   planPresented            the change-plan review sheet is up
//   presetSelectionPresented a preset-selection request is held (the window writes false for "none")
//   presetEditorPresented    a preset-editor draft is held (the window writes false for "none")
//
// The application binds these fields to its model both ways. Every setter announces a change only when the
// value differs, after the new value is in place, so a write of the current value changes nothing anywhere.
// Main thread only.

#include <QObject>

#include "LumarcApp/Model/State/NavigationItem.hpp"

namespace lumarc {

class MainWindowState : public QObject {
  Q_OBJECT
  Q_PROPERTY(lumarc::NavigationItem section READ section WRITE setSection NOTIFY sectionChanged)
  Q_PROPERTY(int skillCount READ skillCount WRITE setSkillCount NOTIFY skillCountChanged)
  Q_PROPERTY(bool planPresented READ planPresented WRITE setPlanPresented NOTIFY planPresentedChanged)
  Q_PROPERTY(bool presetSelectionPresented READ presetSelectionPresented WRITE setPresetSelectionPresented
                 NOTIFY presetSelectionPresentedChanged)
  Q_PROPERTY(bool presetEditorPresented READ presetEditorPresented WRITE setPresetEditorPresented NOTIFY
                 presetEditorPresentedChanged)

 public:
  // The model starts at the projects page.
  explicit MainWindowState(QObject* parent = nullptr) : QObject(parent) {}

  NavigationItem section() const noexcept { return section_; }
  int skillCount() const noexcept { return skillCount_; }
  bool planPresented() const noexcept { return planPresented_; }
  bool presetSelectionPresented() const noexcept { return presetSelectionPresented_; }
  bool presetEditorPresented() const noexcept { return presetEditorPresented_; }

  void setSection(NavigationItem section);
  void setSkillCount(int count);
  void setPlanPresented(bool presented);
  void setPresetSelectionPresented(bool presented);
  void setPresetEditorPresented(bool presented);

 signals:
  void sectionChanged(lumarc::NavigationItem section);
  void skillCountChanged(int count);
  void planPresentedChanged(bool presented);
  void presetSelectionPresentedChanged(bool presented);
  void presetEditorPresentedChanged(bool presented);

 private:
  NavigationItem section_ = NavigationItem::projects;
  int skillCount_ = 0;
  bool planPresented_ = false;
  bool presetSelectionPresented_ = false;
  bool presetEditorPresented_ = false;
};

}  // namespace lumarc
