#pragma once

// The content of a scrolling page whose sections wrap text: it asks for at least the height its layout
// needs at its current width (heightForWidth), worked out again whenever it is resized or its layout
// changes, so that the scroll area scrolls instead of squeezing the sections together.

#include <QWidget>

namespace lumarc {

class FittingColumn : public QWidget {
 public:
  explicit FittingColumn(QWidget* parent = nullptr) : QWidget(parent) {}

  // Works the height out now, for an owner that has just replaced a part of the column.
  void fit();

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

};

}  // namespace lumarc
