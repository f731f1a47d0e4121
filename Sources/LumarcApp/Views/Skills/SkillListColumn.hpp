#pragma once

// The left column of the skills page: the skills the search shows, with check boxes, and the commands on
// the checked ones. Its content goes into the page's 320-wide list card, top to bottom:
//   "技能列表" and "%@ 个匹配" ("skills.matchCount")
//   the skill search field ("skills.search"), bound to the model's query both ways
//   "全选匹配项" ("skills.checkAllMatching") and "清空勾选" ("skills.clearChecks")
//   "移除勾选项（%@）" ("skills.removeChecked"): asks the page to remove every checked catalog entry
//   the rows ("skills.list"), built lazily by the list view; a click selects the skill, the check box only
//   checks it
// Checking and selecting are independent; searching never unchecks. Main thread only.

#include <QWidget>
#include <set>
#include <vector>

#include "LumarcCore/Records/Catalog.hpp"

class QListView;

namespace lumarc {

class ActionButton;
class AppModel;
class SkillListModel;
class SkillRowDelegate;
class SkillSearchField;
class TokenLabel;

class SkillListColumn : public QWidget {
  Q_OBJECT

 public:
  SkillListColumn(AppModel& model, QWidget* parent = nullptr);

  SkillListModel& rows() const noexcept { return *rows_; }
  QListView& listView() const noexcept { return *list_; }
  const std::set<QString>& checkedIDs() const;

  // The rows again from the model's search; checks of skills that left the catalog are dropped.
  void showSkills();

 signals:
  // Every catalog entry whose id is checked, in catalog order.
  void removalRequested(const std::vector<SkillEntry>& entries);
  void checkedChanged();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void showCounts();
  void retranslate();

  AppModel& model_;
  SkillListModel* rows_;
  SkillRowDelegate* delegate_;
  TokenLabel* title_;
  TokenLabel* matchCount_;
  SkillSearchField* search_;
  ActionButton* checkAll_;
  ActionButton* clearChecks_;
  ActionButton* removeChecked_;
  QListView* list_;
  std::vector<std::string> catalogIDs_;
};

}  // namespace lumarc
