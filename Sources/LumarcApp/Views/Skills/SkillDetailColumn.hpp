#pragma once

// The right column of the skills page: the selected skill (the first catalog entry with the model's
// selected id), or an empty state when there is none. With a skill, a scrolling column of
//   the summary card: slug, integrity badge, description, "编辑技能" / "复制并编辑" (disabled for a blocked
//   skill) and "从技能库移除", version, size, and the collapsed details ("skills.details": source, origin,
//   content hash, storage path, licence and metadata review, excluded paths);
//   the reading pane (SkillContentView), kept while the skill's id and content hash stay the same;
//   for a blocked skill, the card of reasons.
// Edit and remove are handed to the page. Data (slugs, paths, hashes, addresses) is shown as stored.
// Rebuilt on every change of the selection, the catalog or the origins, and on a language change. Main
// thread only.

#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include "LumarcCore/Library/SkillLibraryStore.hpp"

class QScrollArea;
class QStackedLayout;

namespace lumarc {

class AppModel;
class DisclosureGroup;
class EmptyState;
class SkillContentView;

class SkillDetailColumn : public QWidget {
  Q_OBJECT

 public:
  explicit SkillDetailColumn(AppModel& model, QWidget* parent = nullptr);

  std::optional<SkillEntry> selectedEntry() const;
  // Where the library keeps the entry: under the data root's "skills" for personal and source skills, else
  // the catalog path unchanged.
  QString storagePath(const SkillEntry& entry) const;
  DisclosureGroup* details() const;
  SkillContentView* contentView() const;

 signals:
  void editRequested(const SkillEditorDraft& draft);
  void removalRequested(const std::vector<SkillEntry>& entries);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();
  QWidget* makeSummaryCard(const SkillEntry& entry, QWidget* parent);
  QWidget* makeReasonsCard(const SkillEntry& entry, QWidget* parent);

  AppModel& model_;
  QStackedLayout* layers_;
  EmptyState* empty_;
  QScrollArea* scroll_;
  QPointer<DisclosureGroup> details_;
  QPointer<SkillContentView> content_;
  QString contentIdentity_;
};

}  // namespace lumarc
