#pragma once

// The skill list of the user-level draft card ("global.skills"): one row per matching skill, each in a slot
// of kRowHeight (the row kRowSpacing shorter), in a scroll area at most kListHeightLimit tall, or as tall as
// the page it lies in lets it be where that is more (setHeightLimit). A library holds thousands of skills
// and the list shows a few at a time, so only the rows in the viewport and one slot either side exist as
// widgets: the others are made when scrolled into view and dropped when scrolled
// out of it, and opening the page costs the same for ten skills or ten thousand.
//
// The card gives two functions: one makes a skill's row (its texts and its box), one shows the draft's
// state on a made row (ticked, enabled). setSkills with the matches already shown only shows the state
// again, so a tick keeps the rows (and the box that was clicked); other matches replace the rows. remake
// makes the shown rows again (what a row names changed). Rows removed are discarded (a click inside one
// may have started the change). Main thread only.

#include <QScrollArea>
#include <functional>
#include <map>
#include <vector>

#include "LumarcCore/Records/Catalog.hpp"

namespace lumarc {

class GlobalSkillList : public QScrollArea {
 public:
  static constexpr int kRowHeight = 90;
  static constexpr int kRowSpacing = 12;
  static constexpr int kListHeightLimit = 280;

  using MakeRow = std::function<QWidget*(const SkillEntry& skill, QWidget* parent)>;
  using ShowState = std::function<void(QWidget& row, const SkillEntry& skill)>;

  GlobalSkillList(MakeRow makeRow, ShowState showState, QWidget* parent = nullptr);

  // The height the list takes: none without matches, kRowHeight per match up to `limit`.
  static int listHeight(std::size_t matches, int limit = kListHeightLimit);
  // The most the list may take: `room` where it is more than kListHeightLimit.
  void setHeightLimit(int room);

  void setSkills(std::vector<SkillEntry> skills);
  void remake();

  const std::vector<SkillEntry>& skills() const noexcept { return skills_; }
  // How many rows exist as widgets now.
  std::size_t madeRows() const noexcept { return rows_.size(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void dropRows();
  void placeRows();

  MakeRow makeRow_;
  ShowState showState_;
  QWidget* content_;
  std::vector<SkillEntry> skills_;
  int limit_ = kListHeightLimit;
  std::map<std::size_t, QWidget*> rows_;  // by position in skills_
};

}  // namespace lumarc
