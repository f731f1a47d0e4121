#pragma once

// Draws one row of the MCP servers page's list (MCPServerListModel), padded 8 top and bottom and 6 left and
// right, with the selection-row treatment while it is the selected server: the symbol
// "point.3.connected.trianglepath.dotted" (accent text colour when selected, else secondary); 10 further on
// the name (body, semibold, one line) and 4 below it the host and scope line (secondary), one line cut in the
// middle where the row is too narrow (both the host and the configuration file's name stay readable), whole in
// its tooltip; at the right the state badge in its list tone, cut short beyond 96 wide
// (its tooltip holds the whole word). Rows lie 12 apart. Every row has the height of its lines, whatever the list's
// width; only rows in view are drawn. The current row of a focused list has a focus ring.
// Main thread only.

#include <QHash>
#include <QString>
#include <QStyledItemDelegate>

namespace lumarc {

class MCPServerRowDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit MCPServerRowDelegate(QObject* parent = nullptr);

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;
  // The host and scope line as a row `width` wide shows it: whole, or cut in the middle.
  static QString shownWhere(const QString& where, int width);

 private:
  struct Placement {
    QRect label;
    QRect symbol;
    QRect name;
    QRect where;
    QRect badge;
  };
  // Where the parts of a row lie when it is drawn into `rowRect`.
  Placement place(const QRect& rowRect, const QModelIndex& index) const;
  // The height of the host and scope line on one line, as drawn.
  int whereHeight(const QString& where) const;

  mutable QHash<QString, int> whereHeights_;
};

}  // namespace lumarc
