#pragma once

// The sheet in which the user writes one rule fragment: title, purpose and body. The core's own check runs on
// every change and its first message shows under the body in grey, keeping "保存片段" (and Ctrl+S) disabled; a
// refusal of the model shows in red until the next edit. The body is kept exactly as typed: it is read from
// the document's raw text with only the paragraph separators turned back into line feeds. No edit is lost
// silently: "取消", Escape and the window manager's close button all run the cancel flow, which asks
// "放弃未保存的修改？" while anything differs from the opening values. Return presses no button and inserts a
// line break in the body.

#include "LumarcApp/Views/Components/GuardedSheet.hpp"
#include <QString>
#include <optional>

#include "LumarcApp/Model/Editors/TemplateEditorDraft.hpp"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace lumarc {

class AppModel;
class TokenLabel;

class TemplateEditorSheet : public GuardedSheet {
  Q_OBJECT

 public:
  TemplateEditorSheet(AppModel& model, TemplateEditorDraft draft, QWidget* parent);

  const TemplateEditorDraft& draft() const noexcept { return draft_; }
  bool hasChanges() const { return draft_ != initial_; }
  bool hasUnsavedChanges() const override { return hasChanges(); }
  // The core's first objection to the draft as it stands; none when it may be saved.
  std::optional<QString> issue() const;
  void attemptSave();


 protected:
  void changeEvent(QEvent* event) override;
  // A message of a refused save goes with the sheet.
  void abandoned() override;

 private:
  void edited();
  void showIssue();
  void retranslate();

  AppModel& model_;
  TemplateEditorDraft draft_;
  const TemplateEditorDraft initial_;
  TokenLabel* title_ = nullptr;
  TokenLabel* subtitle_ = nullptr;
  TokenLabel* titleLabel_ = nullptr;
  TokenLabel* purposeLabel_ = nullptr;
  TokenLabel* bodyHeading_ = nullptr;
  TokenLabel* note_ = nullptr;
  TokenLabel* issue_ = nullptr;
  QLineEdit* titleField_ = nullptr;
  QLineEdit* purposeField_ = nullptr;
  QPlainTextEdit* body_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* save_ = nullptr;
};

// The text of a document as typed: Qt keeps line breaks as U+2029 in a document; every other character
// (U+00A0, U+2028, tabs, trailing spaces) stays as it is, unlike QPlainTextEdit::toPlainText.
QString rawDocumentText(const QPlainTextEdit& editor);

}  // namespace lumarc
