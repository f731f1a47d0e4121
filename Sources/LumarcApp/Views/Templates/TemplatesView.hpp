#pragma once

// The rule fragments page ("AGENTS 片段"): the fragments with a search beside the detail of the selected one.
// It writes nothing itself: the template editor saves through the model, and "删除" asks "删除这个片段？"
// before the model removes the fragment. The page reacts once a model operation has finished (one queued
// refresh for however many fields it changed): a selection outside the matches moves to the first match,
// and a change of the fragments whose selection the query hides clears the query. Ctrl+N opens an empty
// editor and Ctrl+F focuses the search while the page is shown.

#include <QWidget>
#include <optional>
#include <vector>

#include "LumarcCore/Records/Preset.hpp"

class QPushButton;

namespace lumarc {

class AppModel;
class DetailPane;
class ErrorLine;
class PageHeader;
class TemplateEditorSheet;
class TemplateList;

class TemplatesView : public QWidget {
 public:
  explicit TemplatesView(AppModel& model, QWidget* parent = nullptr);

  TemplateList& list() const noexcept { return *list_; }
  TemplateEditorSheet* editor() const noexcept { return editor_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  const TemplateRecord* selectedTemplate() const;
  void queryChanged();
  void selectFirstMatchIfNeeded();
  void modelChanged();
  void refresh();
  void showDetail();
  void showError();
  void openEditor(const TemplateRecord* record);
  void confirmRemoval(const TemplateRecord& record);
  void retranslate();

  AppModel& model_;
  PageHeader* header_;
  QPushButton* create_;
  ErrorLine* error_;
  TemplateList* list_;
  DetailPane* detail_;
  TemplateEditorSheet* editor_ = nullptr;
  std::vector<TemplateRecord> seenTemplates_;
  bool refreshQueued_ = false;
};

}  // namespace lumarc
