#pragma once

// The content of a scrolling page whose sections wrap text: it asks for at least the height its layout
// needs at its current width (heightForWidth), worked out again whenever it is resized or its layout
// changes, so that the scroll area scrolls instead of squeezing the sections together.

#include <QWidget>

namespace lumarc {

//
// A column that asks only for its least height is for a page whose parts stretch to fill the window (a list
// that grows with it): it scrolls only where the window is too short for the parts' least heights, texts
// wrapped at the current width included.
class FittingColumn : public QWidget {
 public:
  enum class Asks { wholeHeight, leastHeight };

  explicit FittingColumn(QWidget* parent = nullptr) : QWidget(parent) {}
  explicit FittingColumn(Asks asks, QWidget* parent = nullptr) : QWidget(parent), asks_(asks) {}

  // Works the height out now, for an owner that has just replaced a part of the column.
  void fit();

  int heightForWidth(int width) const override;

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int leastHeight(int width) const;

  Asks asks_ = Asks::wholeHeight;
};

}  // namespace lumarc
