#pragma once

// What a page must show unscrolled beside what stands under it in the detail column (the status line, whose
// question about an interrupted write can be many lines long): its opening and the lead of each of its
// columns, as tall as they are at the page's width now. The detail column gives the status line only the
// height left over that (never less than the status line's own least), so a long question scrolls in its own
// view instead of squeezing the page's columns into slits with scroll bars of their own. A page that does not
// say is given what the layout leaves it. Main thread only.

namespace lumarc {

class PageRoom {
 public:
  // The height the page needs, at its current width; it says when that changes by updateGeometry().
  virtual int heightNeeded() const = 0;

 protected:
  PageRoom() = default;
  PageRoom(const PageRoom&) = default;
  PageRoom& operator=(const PageRoom&) = default;
  ~PageRoom() = default;
};

}  // namespace lumarc
