#pragma once

// A rule between the parts of a card, a column or a sheet: one pixel of AppColor::border across the whole
// width it is given (horizontal) or down the whole height (vertical). The colour is taken from the palette
// at every paint, so a switch of appearance needs no rebuild.

#include <QWidget>

namespace lumarc {

class Divider : public QWidget {
  Q_OBJECT

 public:
  explicit Divider(QWidget* parent = nullptr, Qt::Orientation orientation = Qt::Horizontal);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace lumarc
