#pragma once

// The skill list of the user-level draft card ("global.skills"): one row per matching skill, each in a slot
// of kRowHeight (the row kRowSpacing shorter). The list grows in the page, every match in it, so the page
// keeps one scroll bar and the wheel reaches every row. A library holds thousands of skills and the page
// shows a few at a time, so only the rows in the page's view and one slot either side exist as widgets: the
// others are made when the page scrolls them into view and dropped when it scrolls them out, and opening the
// page costs the same for ten skills or ten thousand.
//
// What is in view follows from where the list lies in the page's viewport: the list watches every widget
// between itself and that viewport, so that a scroll (which moves the page's content), a card above it
// growing or the cards changing columns (which move the list inside its page) and a viewport resize all
// place the rows again.
//
// The card gives two functions: one makes a skill's row (its texts and its box), one shows the draft's
// state on a made row (ticked, enabled). setSkills with the matches already shown only shows the state
// again, so a tick keeps the rows (and the box that was clicked); other matches replace the rows. remake
// makes the shown rows again (what a row names changed). Rows removed are discarded (a click inside one
// may have started the change). Main thread only.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

#include "LumarcCore/Records/Catalog.hpp"

class QScrollArea;

namespace lumarc {

class GlobalSkillList : public QWidget {
 public:
  static constexpr int kRowHeight = 90;
  static constexpr int kRowSpacing = 12;

  using MakeRow = std::function<QWidget*(const SkillEntry& skill, QWidget* parent)>;
  using ShowState = std::function<void(QWidget& row, const SkillEntry& skill)>;

  GlobalSkillList(MakeRow makeRow, ShowState showState, QWidget* parent = nullptr);

  // The height the list takes in the page: none without matches, kRowHeight per match.
  static int listHeight(std::size_t matches);

  void setSkills(std::vector<SkillEntry> skills);
  void remake();

  const std::vector<SkillEntry>& skills() const noexcept { return skills_; }
  // How many rows exist as widgets now.
  std::size_t madeRows() const noexcept { return rows_.size(); }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void followThePage();
  void dropRows();
  void placeRows();

  MakeRow makeRow_;
  ShowState showState_;
  std::vector<SkillEntry> skills_;
  std::map<std::size_t, QWidget*> rows_;  // by position in skills_
  // The page the list lies in, and the widgets from the list's parent up to the page's viewport.
  QPointer<QScrollArea> page_;
  std::vector<QPointer<QWidget>> watched_;
};

}  // namespace lumarc
