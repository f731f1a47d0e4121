#pragma once

// The presets page: the saved presets in a list card beside the detail of the selected one. It writes
// nothing itself: a row click selects a preset, the new, edit and duplicate actions put an editor draft into
// the model (after clearing its preset error and reading the plugins afresh) and "用于项目…" puts a selection
// request there; the window presents the sheets. Everything shown follows the model's snapshot, selection
// and preset error. Ctrl+N creates a preset while the page is shown.

#include <QWidget>

class QAction;

namespace lumarc {

class AppModel;
class DetailPane;
class ErrorLine;
class PageHeader;
class PresetListCard;
struct PresetRecord;

class PresetsView : public QWidget {
 public:
  explicit PresetsView(AppModel& model, QWidget* parent = nullptr);

  QAction* newPresetAction() const noexcept { return newPreset_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void showList();
  void showDetail();
  void showError();
  void retranslate();
  void openEditor(const PresetRecord* preset, bool copy);
  void chooseProject(const PresetRecord& preset);
  const PresetRecord* shownPreset() const;

  AppModel& model_;
  PageHeader* header_;
  ErrorLine* error_;
  PresetListCard* list_;
  DetailPane* detail_;
  QAction* newPreset_;
};

}  // namespace lumarc
