#pragma once

// The skill chooser of a project's draft card: "可选技能" with the size of the whole library, the shared
// search field (bound to the model's query both ways), one row for each of the first 12 matches
// ("projects.skill.<id>": check mark, slug, a "阻塞" badge and no click for a blocked skill, an orange sign
// for the skill's notes (SkillNoteMarker.hpp), source, the description in at most two lines, the short hash)
// and, past 12 matches, how many more there are. A row click toggles the skill in the selected project's draft
// through the model. The rows follow the query and the library without rebuilding the search field, so typing
// keeps the focus.

#include <QWidget>

class QVBoxLayout;

namespace lumarc {

class AppModel;
class SkillSearchField;
class TokenLabel;

class SkillChooser : public QWidget {
 public:
  static constexpr std::size_t kShownRows = 12;

  explicit SkillChooser(AppModel& model, QWidget* parent = nullptr);

  SkillSearchField& searchField() const noexcept { return *search_; }

 private:
  void showRows();

  AppModel& model_;
  TokenLabel* count_;
  SkillSearchField* search_;
  QVBoxLayout* rows_;
  TokenLabel* remainder_;
};

}  // namespace lumarc
