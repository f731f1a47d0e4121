#pragma once

// Draws the sidebar's rows. Each row is its height plus 4 of spacing, so two rows never touch:
//
//   heading (30)  the group title in 13-pixel semibold, the secondary colour, 12 in from the left
//   section (52)  the symbol (19 x 19, 12 in from the left, centred vertically), 10 further on the title
//                 (15-pixel medium) above the subtitle (13-pixel), 2 apart, centred vertically, ending 12
//                 before the right edge; each on one line, cut at the end with an ellipsis
//
// Where the list is too short for every row as above, the rows grow compact rather than hide a section below
// the fold: first each subtitle keeps one line (cut with an ellipsis), then the subtitles go (the tooltip and
// the accessible name keep them) and a section is its title alone (34) under headings of 24.
//
// A selected row is a rounded rectangle (radius 7) in AppColor::selection, 4 in from the left and right and
// 1 from the top and bottom, with its title, subtitle and symbol in AppColor::onSelection; otherwise the
// title is AppColor::ink, the subtitle the secondary colour and the symbol AppColor::accentText. Focus and
// hover change nothing. Colours resolve against the view's palette at every paint.

#include <QStyledItemDelegate>
#include <map>

#include "LumarcApp/Model/State/NavigationItem.hpp"
#include "LumarcApp/Views/DesignSystem/Symbol.hpp"

namespace lumarc {

class SidebarRowDelegate : public QStyledItemDelegate {
 public:
  // Looks every section's symbol up, so a missing image fails here.
  explicit SidebarRowDelegate(QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The subtitle lines a section shows at most: 2 (the full rows), 1, or 0 (titles alone, compact headings).
  int subtitleLines() const noexcept { return subtitleLines_; }
  void setSubtitleLines(int lines) noexcept { subtitleLines_ = lines; }

 private:
  void paintHeading(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
  void paintSection(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

  std::map<NavigationItem, Symbol> symbols_;
  int subtitleLines_ = 2;
};

}  // namespace lumarc
