#pragma once

// The plan sheet's list of changes: a scroll area whose visible part ends on a whole item, never through the
// middle of a card or a line of text. The items are the widgets of the content's layout (and of the layouts
// nested in it without a widget of their own): change cards, boxes of what will be written or run, the closed
// groups, the plan's identifiers. The view's lower edge is drawn in at the end of the last item it shows
// whole; where the item it would leave out is taller than half the view, at the end of the last line of text
// (a line of a QLabel) that no other line runs across. What lies below stays blank down to the area's
// own edge, which does not move: the notices and buttons under the list stay where they are. The wheel turned
// over that blank strip scrolls the list as it does over the items. Worked out anew
// as the list scrolls, is resized or its content changes. Main thread only.

#include <QScrollArea>

namespace lumarc {

class WholeItemScrollArea : public QScrollArea {
  Q_OBJECT

 public:
  explicit WholeItemScrollArea(QWidget* parent = nullptr);

  // The height drawn in at the view's lower edge now; 0 while the view ends with the content or on an item.
  int cut() const noexcept { return cut_; }

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void updateCut();

  int cut_ = 0;
  bool cutting_ = false;
  QObject* watched_ = nullptr;
};

}  // namespace lumarc
