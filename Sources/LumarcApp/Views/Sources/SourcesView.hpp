#pragma once

// The sources page ("page.sources"): the stored source previews in a list beside the selected one's detail
// (SourcePreviewDetail), and the sheets of the feature.
//   sources.add              "添加技能来源": the source editor on a new draft; disabled while the model works
//   sources.preview.<UUID>   one row per preview (upper-case id): a click selects it; its context menu
//                            synchronises it again, edits or deletes it
// Deleting asks first ("删除这个技能来源？", through ConfirmationDialog; Esc keeps the source). The
// candidates' import is prepared by the model in the background, then the import sheet opens on the draft.
// The page error line shows the model's source-import error while the import sheet is closed. Each time the
// page is made it reads the previews again. Texts are rendered anew on a language change. Main thread only.

#include <QPointer>
#include <QFuture>
#include <QWidget>

#include "LumarcCore/SkillSources/SourcePreviewRecord.hpp"

class QVBoxLayout;

namespace lumarc {

class ActionButton;
class AppModel;
class EmptyState;
class PageHeader;
class SourceEditorSheet;
class SourceSkillImportSheet;
struct SourceEditorDraft;
class TokenLabel;

class SourcesView : public QWidget {
  Q_OBJECT

 public:
  explicit SourcesView(AppModel& model, QWidget* parent = nullptr);

  // The name the list gives a source: its address's path without leading and trailing "/" (a text that is
  // not a valid URI reference, unchanged).
  static QString repositoryName(const QString& canonicalURL);

  SourceEditorSheet* editor() const;
  SourceSkillImportSheet* importSheet() const;
  // The import preparation started last, finished once its sheet is open (or not).
  QFuture<void> lastTask() const { return lastTask_; }

  void openEditor(const SourceEditorDraft& draft);
  void confirmDeletion(const SourcePreviewRecord& preview);
  void synchronize(const SourcePreviewRecord& preview);
  void prepareImport(const SourcePreviewRecord& preview, const std::string& path);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QWidget* makeListCard();
  QWidget* sourceRow(const SourcePreviewRecord& preview, QWidget* parent);
  void showList();
  void showDetail();
  void showError();
  void retranslate();

  AppModel& model_;
  PageHeader* header_;
  TokenLabel* error_;
  TokenLabel* listTitle_;
  ActionButton* add_;
  TokenLabel* countTitle_;
  TokenLabel* count_;
  QVBoxLayout* rows_;
  QWidget* rowsHost_;
  QVBoxLayout* detailHost_;
  QWidget* detail_ = nullptr;
  QPointer<SourceEditorSheet> editor_;
  QPointer<SourceSkillImportSheet> importSheet_;
  QFuture<void> lastTask_;
};

}  // namespace lumarc
