#pragma once

// What the reviewer must read before approving, kept below the change list and never scrolled with it:
// "批准前须知", the three notice lines of the plan's kind, every note that asks for care (orange, each led by a
// warning symbol of its own, its wrapped lines under its text), then the notes that only inform (likewise). The notes that ask for care are never folded, however
// many there are. The informing notes of a plan with more notes than kFirstNotes + 1 fold, past the first
// kFirstNotes less the orange ones, into "还有 N 条", a disclosure that opens them in place; the three
// promises join them there once the orange notes alone outnumber kFirstNotes. A plan of more than
// kFewChanges changes (its state files apart) folds the promises and every informing note there, so that
// the list of changes gets their height; its orange notes stay in view.
//
// What folds is folded only while it does not fit: where the change list leaves blank under its cards at
// least the height of the folded lines, they are shown in place, "还有 N 条" gone, and they fold again once the
// list needs that height (the sheet made smaller, a card opened). A fold the reviewer opened stays as they
// left it.
//
// The box is the content of a scroll area of its own. The area asks for the box's whole height; at least for
// everything but the opened informing notes (those the reviewer must see before approving), and for those
// only up to a share of the sheet, where they scroll instead of pushing the change list or the buttons out of
// the sheet. The sheet sets both heights (fit): the share, and the limit past which even the part that must be
// seen would take the change list's last whole card.

#include <QScrollArea>

#include "LumarcApp/Model/Plans/PlanReview.hpp"

namespace lumarc {

class DisclosureGroup;

class PlanNotices : public QScrollArea {
 public:
  static constexpr qsizetype kFirstNotes = 3;
  static constexpr qsizetype kFewChanges = 3;

  explicit PlanNotices(const PlanReview& review, QWidget* parent = nullptr);

  // "还有 N 条"; none while every note is shown. Its header is hidden while its lines are spread in place.
  DisclosureGroup* moreNotes() const noexcept { return more_; }
  // The folded lines are shown in place, the sheet having room for them.
  bool isSpread() const noexcept { return spread_; }

  // `share`: the height the opened informing notes may make the area grow to; `limit`: the most it may take;
  // `spare`: the height the change list leaves blank under its cards (negative: what it lacks).
  void fit(int share, int limit, int spare);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The box's height at the width it gets, whole and without the opened informing notes.
  int wholeHeight() const;
  int mustSeeHeight() const;
  // The height the folded lines take once shown, at the box's width.
  int foldedHeight() const;
  void spread(bool spread);

  DisclosureGroup* more_ = nullptr;
  bool spread_ = false;
  // Whether the reviewer had the fold open before its lines were spread.
  bool openedBefore_ = false;
  int share_ = QWIDGETSIZE_MAX;
  int limit_ = QWIDGETSIZE_MAX;
};

}  // namespace lumarc
