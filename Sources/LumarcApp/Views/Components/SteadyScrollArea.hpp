#pragma once

// A scroll area that moves only when the user moves through it. Qt passes the keyboard focus on when the
// focused widget is disabled or hidden (a button that turns off while the sheet it opened is up), and a plain
// QScrollArea then scrolls the widget that inherits the focus into view: the page jumps to some row far down
// without anything the user did, and what they were reading leaves the view. Here the focus still moves on,
// but the view stays where it was; Tab and Shift+Tab, which leave a widget that is still usable, scroll to
// the next one as before.

#include <QScrollArea>

namespace lumarc {

class SteadyScrollArea : public QScrollArea {
  Q_OBJECT

 public:
  using QScrollArea::QScrollArea;

 protected:
  bool focusNextPrevChild(bool next) override;
};

}  // namespace lumarc
