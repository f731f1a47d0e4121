#pragma once

// The sheet that takes one previewed candidate into the personal library under a slug of the user's
// choice. It shows where the skill comes from (address, commit, path, licence signals, attached files, the
// SKILL.md text), checks the slug as it is typed, and imports through the model in the background.
//
//   sources.import.slug      the slug (a candidate's own "sources.import.<path>" button lives on the page:
//                            look the sheet's controls up under the sheet)
//   sources.import.message   why the slug cannot be used: the rule, else a personal skill of that slug
//   sources.import.confirm   "加入技能库" (Return): disabled while the slug cannot be used or the model works
//   sources.import.view      after the import: the skill in the library
//   sources.import.projects  after the import: the projects page (Return)
//   sources.import.cancel    "取消", later "完成" (Esc): clears the model's import error and closes
//
// While the import runs nothing can be pressed and the sheet cannot be closed. Main thread only.

#include <QDialog>
#include <QFuture>
#include <optional>

#include "LumarcCore/Records/SourceSkillImportDraft.hpp"

class QLineEdit;
class QVBoxLayout;

namespace lumarc {

class ActionButton;
class AppModel;
class TokenLabel;

class SourceSkillImportSheet : public QDialog {
  Q_OBJECT

 public:
  SourceSkillImportSheet(AppModel& model, SourceSkillImportDraft draft, QWidget* parent = nullptr);

  const SourceSkillImportDraft& draft() const noexcept { return draft_; }
  const std::optional<QString>& addedID() const noexcept { return addedID_; }
  bool invalidSlug() const;
  bool duplicate() const;
  QFuture<void> lastTask() const { return lastTask_; }

  void add();

 public slots:
  void reject() override;

 private:
  void build();
  void showState();

  AppModel& model_;
  SourceSkillImportDraft draft_;
  std::optional<QString> addedID_;
  QFuture<void> lastTask_;
  QVBoxLayout* stack_;
  QWidget* content_ = nullptr;
  QLineEdit* slug_ = nullptr;
  TokenLabel* message_ = nullptr;
  TokenLabel* error_ = nullptr;
  ActionButton* cancel_ = nullptr;
  ActionButton* confirm_ = nullptr;
  QWidget* progress_ = nullptr;
};

}  // namespace lumarc
