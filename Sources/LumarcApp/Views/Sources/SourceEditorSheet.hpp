#pragma once

// The sheet that adds a skill source or synchronises one again: an address (a git repository or a local
// folder's path, "sources.editor.url") and an optional branch, tag or commit ("sources.editor.ref"). The
// primary button ("sources.editor.sync": "同步来源", or "保存并同步" for an existing source; Return) asks the
// model to preview the source; success closes the sheet, a failure keeps the typed values and shows the
// model's message in red ("sources.editor.failure"). While the model works, the fields, the buttons and
// interactive dismissal are disabled and a progress line shows.
//
// A synchronisation the model refuses because it is busy shows no failure: the model's status message then
// belongs to whatever keeps it busy. Main thread only.

#include <QDialog>
#include <QFuture>
#include <optional>

#include "LumarcApp/Model/Text/LocalizedText.hpp"
#include "LumarcCore/SkillSources/SourcePreviewRecord.hpp"
#include "LumarcCore/Support/Uuid.hpp"

class QLineEdit;
class QProgressBar;

namespace lumarc {

class ActionButton;
class AppModel;
class SymbolLabel;
class TokenLabel;

struct SourceEditorDraft {
  Uuid id = Uuid::random();
  std::optional<Uuid> replacingID;
  QString url;
  QString ref;

  SourceEditorDraft() = default;
  // For synchronising `preview` again: its address, and its requested version, else its commit (nothing
  // for a local folder).
  explicit SourceEditorDraft(const SourcePreviewRecord& preview);
};

class SourceEditorSheet : public QDialog {
  Q_OBJECT

 public:
  SourceEditorSheet(AppModel& model, SourceEditorDraft draft, QWidget* parent = nullptr);

  const SourceEditorDraft& draft() const noexcept { return draft_; }
  const std::optional<LocalizedText>& failure() const noexcept { return failure_; }
  // The synchronisation started last, finished once its outcome is shown.
  QFuture<void> lastTask() const { return lastTask_; }

  void synchronize();

 public slots:
  void reject() override;

 private:
  void showState();

  AppModel& model_;
  SourceEditorDraft draft_;
  std::optional<LocalizedText> failure_;
  QFuture<void> lastTask_;
  QWidget* fields_;
  QLineEdit* url_;
  QLineEdit* ref_;
  SymbolLabel* failureLine_;
  QWidget* progress_;
  TokenLabel* progressText_;
  ActionButton* cancel_;
  ActionButton* sync_;
};

}  // namespace lumarc
