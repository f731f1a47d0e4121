#pragma once

// The editor of one personal skill as a whole SKILL.md and its slug, for a new skill, a personal skill (slug
// fixed) or a copy of another source's skill. "保存技能" ("skills.editor.save", Ctrl+S; Return in the
// document stays a line break) saves through the model and closes on success; a refusal keeps the sheet and
// the draft, with the model's library error shown under the library path.
//
// Unsaved changes are a slug or document different from what the sheet opened with (plain comparison, so a
// character typed and deleted again leaves none). "取消", Esc and the window's close button run the
// GuardedSheet's cancel flow: while there are unsaved changes they ask "放弃未保存的修改？" ("放弃修改"
// closes, "继续编辑" keeps the draft); closing without saving clears the library error. Main thread only.

#include "LumarcApp/Views/Components/GuardedSheet.hpp"

#include "LumarcCore/Library/SkillLibraryStore.hpp"

class QLineEdit;
class QPlainTextEdit;

namespace lumarc {

class ActionButton;
class AppModel;
class TokenLabel;

class SkillEditorSheet : public GuardedSheet {
  Q_OBJECT

 public:
  SkillEditorSheet(AppModel& model, SkillEditorDraft draft, QWidget* parent = nullptr);

  SkillEditorDraft draft() const;
  bool hasUnsavedChanges() const override;
  bool canSave() const;
  bool isEditing() const;

  // "保存技能": true when saved (the sheet then closes).
  bool save();

 protected:
  void abandoned() override;

 private:
  void showState();
  void showError();

  AppModel& model_;
  const SkillEditorDraft initial_;
  QLineEdit* slug_;
  QPlainTextEdit* document_;
  TokenLabel* error_;
  ActionButton* save_;
};

}  // namespace lumarc
