#pragma once

// Draws one row of the skills page's list (SkillListModel): a check box padded 12 from the top, then the
// row's label padded 9 top and bottom and 7 left and right: the slug (body, semibold, one line) with a
// danger badge "暂不可用" for a blocked skill, the source line (metadata, monospaced, secondary, one line)
// and the description (secondary, at most two lines), on the selection-row treatment while the row is the
// selected skill; a divider closes the row. Every row has the height of a full one, so the list lays out
// any number of rows without measuring them.
//
// A click on the check box (or Space on the current row) toggles its check and leaves the selection alone;
// the list still reports that click, so its handler asks takeCheckClick() first. Main thread only.

#include <QStyledItemDelegate>

namespace lumarc {

class SkillRowDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit SkillRowDelegate(QObject* parent = nullptr);

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // Where the check box of a row drawn in `rowRect` lies.
  static QRect checkBoxRect(const QRect& rowRect);
  // True once after a click that toggled a check box (the list's clicked signal follows it).
  bool takeCheckClick();

 protected:
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 private:
  static int rowHeight();

  bool toggledByClick_ = false;
};

}  // namespace lumarc
