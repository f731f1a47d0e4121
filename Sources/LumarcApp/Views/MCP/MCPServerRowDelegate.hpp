#pragma once

// Draws one row of the MCP servers page's list (MCPServerListModel), padded 8 top and bottom and 6 left and
// right, with the selection-row treatment while it is the selected server: the symbol
// "point.3.connected.trianglepath.dotted" (accent text colour when selected, else secondary), or, for a server
// that keeps what looks like a credential as plain text, an orange "exclamationmark.triangle" whose tooltip says
// so; 10 further on
// the name (body, semibold; a name wider than the room it has goes on over further lines, broken after a
// hyphen, underscore, dot, slash or blank where one falls in the line's second half, else where the line is
// full: a name, what a user picks a server by, is never cut) and 4 below it (2 below a badge beside the name) the host, scope and file
// line (secondary), one line across the row's whole width: where it does not fit, the host and the scope stay
// whole and only the file's path is cut, in its middle (its first letters, "…", its last folders and the file's
// name); where not even the file's name fits beside the host and the scope, the path goes whole or so cut on a
// line of its own under them, so that the file is always named; the tooltip holds the line whole. Under the
// lines, 4 below them and where they begin, the state badge in its list tone, cut short where the row is
// narrower (its tooltip holds the whole word): in every row and language the same place, whatever the name's
// length. Rows lie 12 apart. Every row has the height of its lines, whatever the list's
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
  // The host, scope and file line (`where`, ending in `path`) as `width` shows it: whole, or with the path
  // cut in its middle, keeping its last folders; or, where the file's name would not fit beside the host and
  // the scope, the two on one line and the path, so cut, on the next ("\n" between them).
  static QString shownWhere(const QString& where, const QString& path, int width);
  // The line as the row drawn into `option.rect` shows it.
  QString shownWhere(const QStyleOptionViewItem& option, const QModelIndex& index) const;
  // The server's name as the row drawn into `option.rect` shows it ("\n" between its lines), laid out as every
  // name is (nameLines); where a word of it is cut, the name's tooltip holds it whole.
  QString shownName(const QStyleOptionViewItem& option, const QModelIndex& index) const;
  // Where the row drawn into `option.rect` puts its state badge.
  QRect badgeRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;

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
  // The line as `width` shows it (shownWhere) and its height as drawn, measured once per line and width.
  struct ShownWhere {
    QString text;
    int height = 0;
  };
  const ShownWhere& shownWhereMeasured(const QString& where, const QString& path, int width) const;
  static QString shownName(int width, const QModelIndex& index);

  mutable QHash<QString, ShownWhere> shownWheres_;
};

}  // namespace lumarc
