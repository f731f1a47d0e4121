/*
 * Measures and draws the sidebar's rows, which are either headings or sections with a symbol, a
 * title and a subtitle. The view asks sizeHint for a height and later has paint fill the rectangle
 * it laid out. Both wrap the subtitle through the same helpers, and they must keep agreeing on
 * text width and line limit or the text outgrows its row. That limit, subtitleLines_, is shared
 * state: zero selects the compact rows without subtitles, and after a change the view has to lay
 * its rows out again, as SidebarList::fitRows does.
 */
#include "LumarcApp/Views/Sidebar/SidebarRowDelegate.hpp"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>

#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/RoundedShapes.hpp"
#include "LumarcApp/Views/DesignSystem/TextFitting.hpp"
#include "LumarcApp/Views/Sidebar/SidebarRows.hpp"

namespace lumarc {

namespace {

// The row heights leave out kRowSpacing: sizeHint adds it and painting takes half off the top and
// half off the bottom. A full section row with a one-line subtitle is thus 52 + 4 = 56 high, a
// compact one 34 + 4 = 38.
constexpr int kHeadingHeight = 30;
constexpr int kSectionHeight = 52;
constexpr int kCompactHeadingHeight = 24;
constexpr int kCompactSectionHeight = 34;
constexpr int kRowSpacing = 4;
constexpr int kLeading = 12;
constexpr int kTrailing = 12;
constexpr int kSymbolSize = 19;
constexpr int kSymbolToText = 10;
constexpr int kLineSpacing = 2;
constexpr qreal kSelectionInsetX = 4;
constexpr qreal kSelectionInsetY = 1;
constexpr qreal kSelectionRadius = 7;

QFont headingFont() {
  return AppFont::system(13, QFont::DemiBold);
}

QFont titleFont() {
  return AppFont::system(15, QFont::Medium);
}

QFont subtitleFont() {
  return AppFont::system(13);
}

bool isHeading(const QModelIndex& index) {
  // Headings are the rows without a section value, so paintSection can convert that value without
  // checking it.
  return !index.data(SidebarRowModel::SectionRole).isValid();
}

// The width of a section's texts in a row `rowWidth` wide.
int textWidthIn(int rowWidth) {
  // A row 240 wide leaves 240 - 12 - 19 - 10 - 12 = 187 for text; one narrower than 53 gives 0,
  // not a negative width.
  return std::max(0, rowWidth - kLeading - kSymbolSize - kSymbolToText - kTrailing);
}

// The subtitle as drawn, wrapped into `textWidth`: whole when it takes `lines` lines at most, else cut.
QString shownSubtitle(const QModelIndex& index, int textWidth, int lines) {
  return limitToLines(index.data(SidebarRowModel::SubtitleRole).toString(), subtitleFont(), textWidth, lines);
}

// What the lines after the first add to a row of a subtitle wrapped into `textWidth`.
int extraSubtitleHeight(const QString& lines, int textWidth) {
  const QFontMetrics metrics(subtitleFont());
  // The full section height already has room for the first line, so only the rest counts. With a
  // line spacing of 16, a wrapped height of 32 adds 16; a single line or an empty subtitle is held
  // at 0 or above.
  return std::max(0, wrappedHeight(lines, subtitleFont(), textWidth) - metrics.lineSpacing());
}

}  // namespace

SidebarRowDelegate::SidebarRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {
  // paintSection looks symbols up with at(), which throws for a missing key, so
  // kAllNavigationItems has to include every section that has a row.
  for (const NavigationItem item : kAllNavigationItems) symbols_.emplace(item, Symbol::named(systemImage(item)));
}

QSize SidebarRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // No width of its own: a row is as wide as the list.
  const bool compact = subtitleLines_ == 0;
  if (isHeading(index)) return {0, (compact ? kCompactHeadingHeight : kHeadingHeight) + kRowSpacing};
  if (compact) return {0, kCompactSectionHeight + kRowSpacing};
  const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
  // The viewport's width leaves out a visible scroll bar, so the subtitle wraps here as it will
  // when drawn. The option's rectangle serves only when no item view is given.
  const int rowWidth = view != nullptr ? view->viewport()->width() : option.rect.width();
  const int textWidth = textWidthIn(rowWidth);
  return {0, kSectionHeight + extraSubtitleHeight(shownSubtitle(index, textWidth, subtitleLines_), textWidth) +
                 kRowSpacing};
}

void SidebarRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  // The view uses one painter for many rows; without save and restore, the font, pen and render
  // hint set here would carry over to the next.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (isHeading(index)) {
    paintHeading(*painter, option, index);
  } else {
    paintSection(*painter, option, index);
  }
  painter->restore();
}

void SidebarRowDelegate::paintHeading(QPainter& painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
  const QRect cell = option.rect.adjusted(kLeading, kRowSpacing / 2, -kTrailing, -kRowSpacing / 2);
  const QFont font = headingFont();
  painter.setFont(font);
  painter.setPen(SystemColor::secondary.in(option.palette));
  const QString text = QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideRight, cell.width());
  painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

void SidebarRowDelegate::paintSection(QPainter& painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
  const bool selected = option.state.testFlag(QStyle::State_Selected);
  const QPalette& palette = option.palette;
  if (selected) {
    // The highlight is inset from the whole row, not from the cell below, so it reaches slightly
    // into the spacing: in a row 56 high it is 54 high around a cell of 52.
    fillRounded(painter,
                QRectF(option.rect).adjusted(kSelectionInsetX, kSelectionInsetY, -kSelectionInsetX, -kSelectionInsetY),
                kSelectionRadius, AppColor::selection.in(palette));
  }
  const QColor titleColor = (selected ? AppColor::onSelection : AppColor::ink).in(palette);
  const QColor subtitleColor = (selected ? AppColor::onSelection : SystemColor::secondary).in(palette);
  const QColor symbolColor = (selected ? AppColor::onSelection : AppColor::accentText).in(palette);

  const QRect cell = option.rect.adjusted(0, kRowSpacing / 2, 0, -kRowSpacing / 2);
  const auto item = static_cast<NavigationItem>(index.data(SidebarRowModel::SectionRole).toInt());
  // The added 0.5 offsets half of the odd symbol size, so the box starts on a whole pixel: a
  // centre at 27 gives 27.5 - 9.5 = 18.
  const QRectF symbolBox(cell.left() + kLeading, cell.center().y() + 0.5 - kSymbolSize / 2.0, kSymbolSize,
                         kSymbolSize);
  symbols_.at(item).paint(painter, symbolBox, symbolColor);

  const QFont title = titleFont();
  const QFont subtitle = subtitleFont();
  const QFontMetrics titleMetrics(title);
  const QFontMetrics subtitleMetrics(subtitle);
  const int textLeft = cell.left() + kLeading + kSymbolSize + kSymbolToText;
  const int textWidth = textWidthIn(cell.width());
  const bool compact = subtitleLines_ == 0;
  const QString subtitleText = compact ? QString() : shownSubtitle(index, textWidth, subtitleLines_);
  // The first line counts with the font's full height, and further lines add what sizeHint
  // reserved for them.
  const int subtitleHeight =
      compact ? 0 : subtitleMetrics.height() + extraSubtitleHeight(subtitleText, textWidth);
  const int stackHeight = titleMetrics.height() + (compact ? 0 : kLineSpacing + subtitleHeight);
  // Centres title and subtitle as one block. With a title 18 high and a subtitle 16 high the stack
  // is 18 + 2 + 16 = 36, which starts 8 below the top of a cell of 52; a compact row centres the
  // title alone.
  const int top = cell.top() + (cell.height() - stackHeight) / 2;

  painter.setFont(title);
  painter.setPen(titleColor);
  painter.drawText(QRect(textLeft, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   titleMetrics.elidedText(index.data().toString(), Qt::ElideRight, textWidth));
  if (compact) return;
  painter.setFont(subtitle);
  painter.setPen(subtitleColor);
  // Wrapping at the width used for measuring breaks the lines at the same places, so the text
  // fills the height computed above.
  painter.drawText(QRect(textLeft, top + titleMetrics.height() + kLineSpacing, textWidth, subtitleHeight),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, subtitleText);
}

}  // namespace lumarc
