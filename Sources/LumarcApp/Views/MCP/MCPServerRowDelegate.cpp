/*
 * Measures, paints and explains one row of the server list: a symbol at the left and, beside it,
 * the name, the host and scope line and the state badge, one under the other. All geometry comes
 * from place(), which sizeHint, paint and helpEvent each call, so the measured height, the drawing
 * and the tooltip areas agree as long as the width is the same. The shortened host and scope line
 * is kept in a cache shared by those paths, because working it out measures text several times.
 */
#include "LumarcApp/Views/MCP/MCPServerRowDelegate.hpp"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QStringList>
#include <QToolTip>
#include <algorithm>

#include "LumarcApp/Model/Text/BadgeTone.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/NameLines.hpp"
#include "LumarcApp/Views/Components/PathCut.hpp"
#include "LumarcApp/Views/Components/SelectionRow.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/RoundedShapes.hpp"
#include "LumarcApp/Views/DesignSystem/Symbol.hpp"
#include "LumarcApp/Views/MCP/MCPServerListModel.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kRowGap = 12;
constexpr int kVertical = 8;
constexpr int kHorizontal = 6;
constexpr int kSymbolSize = 16;
constexpr int kColumnSpacing = 10;
constexpr int kLineSpacing = 4;
// Floor for the text column: in a very narrow list the texts run past the edge rather than being
// measured at a zero or negative width.
constexpr int kNarrowestText = 60;
constexpr qreal kFocusRadius = 8;
// No word wrap flag: the text breaks only at the line feeds shownWhere puts in, just as it was
// measured.
constexpr int kWhereFlags = Qt::AlignLeft | Qt::AlignTop;
// Bounds the cache of shortened lines, which would otherwise grow with each new width while the
// list is resized.
constexpr qsizetype kMeasuredLimit = 4096;

QFont nameFont() {
  return AppFont::semibold(AppFont::body());
}

// The rows are as wide as the list's viewport: a row's height is measured at that width.
int rowWidth(const QStyleOptionViewItem& option) {
  if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
    return view->viewport()->width();
  // Reached when the option names no item view.
  return option.rect.width();
}

const Symbol& rowSymbol() {
  // Loaded on first use and shared by all rows afterwards.
  static const Symbol symbol = Symbol::named(u"point.3.connected.trianglepath.dotted"_s);
  return symbol;
}

// In its place on the row of a server that keeps what looks like a credential as plain text.
const Symbol& plainTextSymbol() {
  static const Symbol symbol = Symbol::named(u"exclamationmark.triangle"_s);
  return symbol;
}

}  // namespace

MCPServerRowDelegate::MCPServerRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {
  // A missing image shows where the list is made, not while painting.
  rowSymbol();
  plainTextSymbol();
}

// The result refers into the cache, which a later call may clear: use it or copy from it before
// calling again.
const MCPServerRowDelegate::ShownWhere& MCPServerRowDelegate::shownWhereMeasured(const QString& where,
                                                                                 const QString& path,
                                                                                 int width) const {
  // The null characters keep the parts apart; without them width 21 with a text starting "0" would
  // share a key with width 210.
  const QString key = QString::number(width) + QChar(0) + where + QChar(0) + path;
  if (const auto known = shownWheres_.constFind(key); known != shownWheres_.cend()) return *known;
  // Every layout of the list measures every row: a row's line is shaped once per width, not each time.
  if (shownWheres_.size() >= kMeasuredLimit) shownWheres_.clear();
  ShownWhere shown;
  shown.text = shownWhere(where, path, width);
  // Measured as drawn: a line with Chinese in it takes the taller line of the font that supplies it.
  shown.height = QFontMetrics(AppFont::secondary()).size(0, shown.text.isEmpty() ? u" "_s : shown.text).height();
  return *shownWheres_.insert(key, shown);
}

// Returns the line whole if it fits; otherwise with its path cut, with the path on a second line,
// or cut at its end, in that order of preference.
QString MCPServerRowDelegate::shownWhere(const QString& where, const QString& path, int width) {
  const QFontMetrics metrics(AppFont::secondary());
  if (metrics.horizontalAdvance(where) <= width) return where;
  // The host and the scope tell servers apart: they stay whole and only the path gives way. A row too narrow
  // for even a little of the path cuts the line's end.
  if (!path.isEmpty() && where.endsWith(path)) {
    const QString head = where.first(where.size() - path.size());
    // Say the width is 200 and the head takes 90, which leaves 110. A file name 70 wide fits, so
    // the path is cut to 110 on the same line; one 130 wide does not, and the path gets the full
    // 200 on the next line. A head wider than the row makes the room negative, which also leads to
    // two lines.
    const int room = width - metrics.horizontalAdvance(head);
    // Without a slash lastIndexOf gives -1, and the whole path counts as the file name.
    const QString fileName = path.mid(path.lastIndexOf(u'/') + 1);
    if (metrics.horizontalAdvance(fileName) <= room) return head + cutPath(metrics, path, room);
    // "/tmp/….json" or ".clau….json" would name no file: the path takes a line of its own.
    QString hostAndScope = head.trimmed();
    if (hostAndScope.endsWith(u'·')) hostAndScope = hostAndScope.chopped(1).trimmed();
    return metrics.elidedText(hostAndScope, Qt::ElideRight, width) + u'\n' + cutPath(metrics, path, width);
  }
  return metrics.elidedText(where, Qt::ElideRight, width);
}

QString MCPServerRowDelegate::shownWhere(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  return shownWhereMeasured(index.data(MCPServerListModel::WhereRole).toString(),
                            index.data(MCPServerListModel::PathRole).toString(), place(option.rect, index).where.width())
      .text;
}

// The line breaks are put into the text here, so measuring and drawing use the same lines.
QString MCPServerRowDelegate::shownName(int width, const QModelIndex& index) {
  return nameLines(QFontMetrics(nameFont()), index.data(Qt::DisplayRole).toString(), width).join(u'\n');
}

QString MCPServerRowDelegate::shownName(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  return shownName(place(option.rect, index).name.width(), index);
}

QRect MCPServerRowDelegate::badgeRect(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  return place(option.rect, index).badge;
}

// Only the left, top and width of rowRect matter; its height is ignored, as the heights follow
// from the texts. That lets sizeHint pass a rectangle of height 0.
MCPServerRowDelegate::Placement MCPServerRowDelegate::place(const QRect& rowRect,
                                                            const QModelIndex& index) const {
  Placement placement;
  const QRect label = rowRect.adjusted(0, 0, 0, -kRowGap);
  const QRect content = label.adjusted(kHorizontal, kVertical, -kHorizontal, -kVertical);
  placement.symbol = QRect(content.left(), content.top(), kSymbolSize, kSymbolSize);
  // The badge goes under the texts in every row: beside a short name and under a long one, the rows of one
  // list would read as two layouts.
  const QSize badge = statusBadgeSize(index.data(MCPServerListModel::StateRole).toString());
  // QRect::right() is the last pixel inside, hence the + 1 here and below. In a row 320 wide
  // starting at 0 the symbol covers 6 to 21, the text starts at 32 and is 314 - 32 = 282 wide.
  const int textLeft = placement.symbol.right() + 1 + kColumnSpacing;
  const int textWidth = std::max(kNarrowestText, content.right() + 1 - textLeft);
  // Measured as drawn: a line with Chinese in it takes the taller lines of the font that supplies it.
  const QString shown = shownName(textWidth, index);
  placement.name =
      QRect(textLeft, content.top(), textWidth, QFontMetrics(nameFont()).size(0, shown.isEmpty() ? u" "_s : shown).height());
  const int whereTop = placement.name.bottom() + 1 + kLineSpacing;
  const int lineWidth = std::max(kNarrowestText, content.right() + 1 - textLeft);
  const ShownWhere& where = shownWhereMeasured(index.data(MCPServerListModel::WhereRole).toString(),
                                               index.data(MCPServerListModel::PathRole).toString(), lineWidth);
  placement.where = QRect(textLeft, whereTop, lineWidth, where.height);
  placement.badge = QRect(QPoint(textLeft, placement.where.bottom() + 1 + kLineSpacing),
                          QSize(std::min(badge.width(), textWidth), badge.height()));
  const int contentHeight = std::max(
      {kSymbolSize, placement.where.bottom() + 1 - content.top(), placement.badge.bottom() + 1 - content.top()});
  placement.label = QRect(label.left(), label.top(), label.width(), contentHeight + 2 * kVertical);
  return placement;
}

QSize MCPServerRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const Placement placement = place(QRect(0, 0, rowWidth(option), 0), index);
  // Only the height is a request; the width is left at 0 because the rows take the viewport's.
  return {0, placement.label.height() + kRowGap};
}

void MCPServerRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  // The view uses one painter for many rows, so the font, pen and render hint set here must not
  // leak into the next.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const ColorScheme scheme = colorSchemeOf(option.palette);
  // The base class's paint is not called: the background, selection and focus ring are all drawn
  // here.
  const Placement placement = place(option.rect, index);
  const bool selected = index.data(MCPServerListModel::SelectedRole).toBool();
  paintSelectionRow(*painter, QRectF(placement.label), selected, scheme);
  // Drawn after the selection background, which would otherwise cover it. Focus marks the
  // keyboard's current row, which need not be the selected one.
  if (option.state & QStyle::State_HasFocus) {
    strokeRoundedInside(*painter, QRectF(placement.label), kFocusRadius, 2,
                        AppColor::accent.resolved(scheme));
  }
  // The warning symbol keeps its orange on a selected row as well.
  if (index.data(MCPServerListModel::PlainTextRole).toBool()) {
    plainTextSymbol().paint(*painter, QRectF(placement.symbol), SystemColor::orange.resolved(scheme));
  } else {
    rowSymbol().paint(*painter, QRectF(placement.symbol),
                      (selected ? AppColor::accentText : SystemColor::secondary).resolved(scheme));
  }

  painter->setFont(nameFont());
  painter->setPen(AppColor::ink.resolved(scheme));
  painter->drawText(placement.name, Qt::AlignLeft | Qt::AlignTop, shownName(placement.name.width(), index));
  painter->setFont(AppFont::secondary());
  painter->setPen(SystemColor::secondary.resolved(scheme));
  painter->drawText(placement.where, kWhereFlags,
                    shownWhereMeasured(index.data(MCPServerListModel::WhereRole).toString(),
                                       index.data(MCPServerListModel::PathRole).toString(), placement.where.width())
                        .text);
  paintStatusBadge(*painter, placement.badge, index.data(MCPServerListModel::StateRole).toString(),
                   static_cast<BadgeTone>(index.data(MCPServerListModel::ToneRole).toInt()), scheme);
  painter->restore();
}

bool MCPServerRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                     const QStyleOptionViewItem& option, const QModelIndex& index) {
  if (event->type() != QEvent::ToolTip || !index.isValid()) {
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  }
  // The event's position and option.rect are both in viewport coordinates, so the areas can be
  // tested directly.
  const Placement placement = place(option.rect, index);
  const QString where = index.data(MCPServerListModel::WhereRole).toString();
  const QString name = index.data(Qt::DisplayRole).toString();
  // The areas are tried in turn and the first match wins. Name and path answer only when what is
  // drawn differs from the full text; the badge always does, since it may have been narrowed to
  // the text column.
  if (placement.symbol.contains(event->pos()) && index.data(MCPServerListModel::PlainTextRole).toBool()) {
    QToolTip::showText(event->globalPos(), L10n::text(u"这个服务在配置文件中以明文保存了疑似凭据"_s), view);
  } else if (placement.name.contains(event->pos()) &&
             !showsNameWhole(shownName(placement.name.width(), index).split(u'\n'), name)) {
    QToolTip::showText(event->globalPos(), name, view);
  } else if (placement.badge.contains(event->pos())) {
    QToolTip::showText(event->globalPos(), index.data(MCPServerListModel::StateRole).toString(), view);
  } else if (placement.where.contains(event->pos()) &&
             shownWhereMeasured(where, index.data(MCPServerListModel::PathRole).toString(), placement.where.width())
                     .text != where) {
    QToolTip::showText(event->globalPos(), where, view);
  } else {
    // Takes away a tooltip left over from another part of the row or from another row.
    QToolTip::hideText();
  }
  // Reported as handled even when nothing is shown, so the event is not passed on for another
  // tooltip.
  return true;
}

}  // namespace lumarc
