#pragma once

// A selectable row of a list: a plain button (no bezel, no highlight of its own) whose content the caller
// lays out on it with its own paddings, and which shows whether it is the selected row. Selected: a soft
// filled rounded rectangle (radius 8, AppColor::accentSoft) with a 1-pixel AppColor::accent border at 28 %
// opacity inside its edge, and the selected state for assistive technologies; not selected: nothing, so a
// list of unselected rows looks plain.
//
// The whole row is one target: a click on a label laid on it (its direct children), selectable text
// included, clicks the row, unless the press and release selected some of that text.
//
// The row keeps no selection of its own choosing: the caller says which row is selected (setSelected) and
// reacts to clicked(). paintSelectionRow draws the same treatment for rows that are not widgets (the items
// of an item view), so that every selectable row of the window looks the same.

#include <QAbstractButton>
#include <QRectF>

#include "LumarcApp/Views/DesignSystem/ColorScheme.hpp"

class QPainter;

namespace lumarc {

void paintSelectionRow(QPainter& painter, const QRectF& rowRect, bool selected, ColorScheme scheme);

class SelectionRow : public QAbstractButton {
  Q_OBJECT

 public:
  explicit SelectionRow(QWidget* parent = nullptr);

  bool isSelected() const noexcept { return selected_; }
  void setSelected(bool selected);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void childEvent(QChildEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool selected_ = false;
};

}  // namespace lumarc
