#pragma once

// What the reviewer must read before approving, kept below the change list and never scrolled with it:
// "批准前须知", the three notice lines of the plan's kind, then the plan's notes, those that ask for care
// first (orange, under a warning symbol), then those that only inform. A plan with more notes than
// kFirstNotes + 1 shows the first kFirstNotes and "还有 N 条", a disclosure that opens the others in place.
//
// The box is the content of a scroll area of its own, which asks for the box's whole height up to its
// maximum height (the sheet gives it a share of its own height): the notes opened in place scroll there
// instead of pushing the change list or the buttons out of the sheet.

#include <QScrollArea>

#include "LumarcApp/Model/Plans/PlanReview.hpp"

namespace lumarc {

class DisclosureGroup;

class PlanNotices : public QScrollArea {
 public:
  static constexpr qsizetype kFirstNotes = 3;

  explicit PlanNotices(const PlanReview& review, QWidget* parent = nullptr);

  // "还有 N 条"; none while every note is shown.
  DisclosureGroup* moreNotes() const noexcept { return more_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  DisclosureGroup* more_ = nullptr;
};

}  // namespace lumarc
