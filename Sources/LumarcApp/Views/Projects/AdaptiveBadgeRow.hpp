#pragma once

// Badges side by side (spacing 8, centred) while they fit the width the row is given, otherwise stacked at
// the leading edge (spacing 6). Each badge keeps its ideal size, except one that may shorten: stacked, it is
// given no more than the row's width.

#include <QWidget>
#include <vector>

class QBoxLayout;

namespace lumarc {

class AdaptiveBadgeRow : public QWidget {
 public:
  explicit AdaptiveBadgeRow(QWidget* parent = nullptr);

  // Takes the badge over. `reservedWidth`, when wider than the badge, is the width the side-by-side test
  // counts for it: a badge whose text changes with a count (the draft's changes) is reserved its widest
  // text, so that a new count never stacks the row, or lays it out side by side, under the pointer.
  void addBadge(QWidget* badge, int reservedWidth = 0);
  // A badge whose text has no bound (it names a path): it asks for its whole text, but the row never needs
  // more width for it than its own minimum, so that a long name shortens the badge, not widens the page.
  void addShorteningBadge(QWidget* badge);
  bool isStacked() const noexcept { return stacked_; }
  // As narrow as the widest badge: given less than the row needs, the badges stack.
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange(int width);

  QBoxLayout* layout_;
  std::vector<QWidget*> badges_;
  std::vector<int> reserved_;
  std::vector<bool> shortening_;
  bool stacked_ = false;
};

}  // namespace lumarc
