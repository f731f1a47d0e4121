#pragma once

// A horizontal rule between the parts of a card or a column: one pixel of AppColor::border across the
// whole width it is given.

#include <QWidget>

namespace lumarc {

class Divider : public QWidget {
  Q_OBJECT

 public:
  explicit Divider(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace lumarc
