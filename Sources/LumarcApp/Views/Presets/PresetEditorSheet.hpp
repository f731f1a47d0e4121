#pragma once

// The sheet in which the user creates, edits or duplicates a preset: a name, a description and four kinds of
// components chosen in a category rail. It edits its own copy of the draft and keeps the draft it started
// from; only "保存预设" (or Ctrl+S while saving is allowed) hands the copy to the model, and the sheet closes
// when the model stored it. No edit is lost silently: "取消", Escape and the window manager's close button
// all run the cancel flow, which closes at once for an unchanged copy and otherwise asks
// "放弃未保存的修改？". Return presses no button.

#include "LumarcApp/Views/Components/GuardedSheet.hpp"
#include <QString>
#include <optional>

#include "LumarcApp/Model/Editors/PresetEditorDraft.hpp"
#include "LumarcApp/Views/Presets/PresetComponentText.hpp"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QHBoxLayout;

namespace lumarc {

class AppModel;
class ErrorLine;
class SelectionRow;
class SymbolLabel;
class TokenLabel;

class PresetEditorSheet : public GuardedSheet {
  Q_OBJECT

 public:
  PresetEditorSheet(AppModel& model, PresetEditorDraft draft, QWidget* parent);

  const PresetEditorDraft& draft() const noexcept { return draft_; }
  bool isDirty() const { return draft_ != initial_; }
  bool hasUnsavedChanges() const override { return isDirty(); }
  bool saveAllowed() const;
  PresetComponent category() const noexcept { return category_; }
  void selectCategory(PresetComponent category);
  void attemptSave();
  // Opens the MCP connection form for a new entry (none) or the entry at `index`.
  void openMCPForm(std::optional<std::size_t> index);
  // The answer the MCP form gets for a finished connection: a refusal text, or none once it is in the draft.
  std::optional<QString> acceptMCP(std::optional<std::size_t> index, const MCPConfigurationDraft& server);


 protected:
  void changeEvent(QEvent* event) override;

 private:
  void buildRail(QHBoxLayout& body);
  QWidget* buildContent();
  QWidget* buildFooter();
  void edit(const std::function<void(PresetEditorDraft&)>& change, bool rebuild);
  void showSection();
  void showCounts();
  void showError();
  void retranslate();

  AppModel& model_;
  PresetEditorDraft draft_;
  const PresetEditorDraft initial_;
  PresetComponent category_ = PresetComponent::skills;
  QString search_;

  TokenLabel* title_ = nullptr;
  TokenLabel* subtitle_ = nullptr;
  std::vector<SelectionRow*> railRows_;
  std::vector<TokenLabel*> railTitles_;
  std::vector<TokenLabel*> railCounts_;
  TokenLabel* railNote_ = nullptr;
  QLineEdit* name_ = nullptr;
  QPlainTextEdit* description_ = nullptr;
  QHBoxLayout* sectionHeader_ = nullptr;
  SymbolLabel* sectionTitle_ = nullptr;
  TokenLabel* sectionCount_ = nullptr;
  QPushButton* addMCP_ = nullptr;
  QLineEdit* searchField_ = nullptr;
  QScrollArea* sectionScroll_ = nullptr;
  ErrorLine* error_ = nullptr;
  TokenLabel* total_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* save_ = nullptr;
};

}  // namespace lumarc
