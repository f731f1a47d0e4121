#pragma once

// The skills page ("page.skills"): the library's skills in a searchable list with check boxes beside the
// selected skill's details, and the page's actions:
//   skills.scan-installed   "扫描已安装技能…": the installed-skill scan sheet
//   skills.create           "新增技能" (Ctrl+N): the editor on the new-skill template
//   skills.install-user     "启用到 AI 工具…": the user-level install sheet for the checked skills (ascending
//                           ids); disabled while nothing is checked or the model is busy
//   skills.restoreHidden    "恢复隐藏条目（%@）", shown while the library hides entries
// and the counts of all skills and of blocked ones. Removal (of the checked skills, or of the selected one
// from the detail column) asks first, through ConfirmationDialog; removing and restoring touch only the
// library, never a project. The error line shows the removal error, else the library error, and hides while
// the editor is open (the editor shows the library error itself).
//
// The page keeps only view state (the checks, the open sheets); everything else is the model's. Texts are
// rendered anew on a language change. Main thread only.

#include <QPointer>
#include <QWidget>
#include <vector>

#include "LumarcCore/Library/SkillLibraryStore.hpp"

namespace lumarc {

class ActionButton;
class AppModel;
class PageHeader;
class SkillDetailColumn;
class SkillEditorSheet;
class SkillListColumn;
class StatusBadge;
class TokenLabel;

class SkillsView : public QWidget {
  Q_OBJECT

 public:
  explicit SkillsView(AppModel& model, QWidget* parent = nullptr);

  SkillListColumn& listColumn() const noexcept { return *list_; }
  SkillDetailColumn& detailColumn() const noexcept { return *detail_; }
  // The open editor sheet, if any.
  SkillEditorSheet* editor() const;

  // The document "新增技能" starts from: 86 bytes, seven lines.
  static const std::string& newSkillTemplate();

  // Opens the editor on `draft`; the page's error line hides while it is open.
  void openEditor(const SkillEditorDraft& draft);
  // Asks to remove `entries` (catalog order) and, when confirmed, removes them and unchecks what went.
  void confirmRemoval(const std::vector<SkillEntry>& entries);

 protected:
  void changeEvent(QEvent* event) override;
  // The list takes two fifths of the page's width, 320 to 440: a wider window gives the names room.
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* makeHeaderRow();
  QWidget* makeStatusRow();
  void createSkill();
  void openInstallSheet();
  void openScanSheet();
  void showState();
  void showError();
  void retranslate();

  AppModel& model_;
  PageHeader* header_;
  ActionButton* scanInstalled_;
  ActionButton* create_;
  StatusBadge* skillCount_;
  StatusBadge* blockedCount_;
  ActionButton* installUser_;
  ActionButton* restoreHidden_;
  TokenLabel* error_;
  QWidget* listCard_;
  SkillListColumn* list_;
  SkillDetailColumn* detail_;
  QPointer<SkillEditorSheet> editor_;
};

}  // namespace lumarc
