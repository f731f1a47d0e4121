/*
 * Fixes the thickness at one pixel in the constructor and leaves the length to the parent's
 * layout, so painting only has to fill the widget's whole rectangle.
 */
#include "LumarcApp/Views/Components/Divider.hpp"

#include <QPainter>

#include "LumarcApp/Views/DesignSystem/AppColor.hpp"

namespace lumarc {

Divider::Divider(QWidget* parent, Qt::Orientation orientation) : QWidget(parent) {
  if (orientation == Qt::Horizontal) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  } else {
    setFixedWidth(1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  }
}

void Divider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), AppColor::border.in(palette()));
}

}  // namespace lumarc
