#pragma once

// The sheet that loads a saved preset into a project's draft, built for one request of the model's
// `presetSelection` (a new request builds a new sheet). Left: every preset ("presets.option.<id>"; Up and
// Down on a focused row move the choice without wrapping, and are always consumed) and "新建预设", which
// opens the preset editor through the model. Right: the target project (a fixed label when the request named
// one, else a picker and "添加本机目录…"), the chosen preset, and PresetChangeReview comparing it with the
// draft. Footer: "取消" (Escape) and "载入项目草稿" (Return), disabled while nothing can be compared, while
// the comparison refuses loading and while the model is busy. A load that would remove anything from the
// draft asks first ("将从草稿移除 N 项", naming the entries). Loading writes only the draft; a refused load
// stays in the sheet as a red line until another preset or project is chosen.
//
// Main thread only.

#include <QDialog>
#include <optional>

#include "LumarcApp/Model/Text/LocalizedText.hpp"
#include "LumarcApp/Model/Editors/PresetDraftPreview.hpp"
#include "LumarcApp/Views/PresetSelection/PresetChangeReview.hpp"

class QComboBox;
class QPushButton;
class QVBoxLayout;

namespace lumarc {

class AppModel;
class TokenLabel;

class PresetSelectionSheet : public QDialog {
  Q_OBJECT

 public:
  static constexpr QSize kSize{860, 620};
  static constexpr int kListWidth = 226;

  PresetSelectionSheet(AppModel& model, PresetSelectionRequest request, QWidget* parent = nullptr);

  const QString& projectID() const noexcept { return projectID_; }
  const QString& presetID() const noexcept { return presetID_; }
  std::optional<PresetDraftPreview> preview() const;
  QPushButton& loadButton() const noexcept { return *load_; }
  QPushButton& cancelButton() const noexcept { return *cancel_; }
  QString errorText() const;

  // Moves the choice from the preset `from` by `offset` rows, clamped to the list.
  void moveSelection(const QString& from, int offset);
  void choosePreset(const QString& id);
  void chooseTarget(const QString& projectID);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  const ProjectRecord* project() const;
  const PresetRecord* preset() const;
  void showPresets();
  void showReview();
  void updateLoad();
  // Asks first when loading would remove anything from the draft.
  void load();
  void loadInto(const PresetRecord& record);
  void addProjectFolder();
  void newPreset();
  void editorChanged();
  void retranslate();

  AppModel& model_;
  const PresetSelectionRequest request_;
  QString projectID_;
  QString presetID_;
  std::optional<LocalizedText> error_;
  RetainedExpansion expansion_;
  std::optional<std::set<std::string>> existingPresetIDs_;
  std::vector<PluginInventoryRecord> availablePlugins_;
  TokenLabel* title_;
  TokenLabel* subtitle_;
  TokenLabel* caption_;
  QPushButton* newPreset_;
  QVBoxLayout* presetRows_;
  QVBoxLayout* reviewColumn_;
  QWidget* reviewContent_ = nullptr;
  TokenLabel* note_;
  QPushButton* cancel_;
  QPushButton* load_;
};

}  // namespace lumarc
