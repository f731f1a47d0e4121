#include "LumarcApp/Views/Components/Divider.hpp"

#include <QPainter>

#include "LumarcApp/Views/DesignSystem/AppColor.hpp"

namespace lumarc {

Divider::Divider(QWidget* parent) : QWidget(parent) {
  setFixedHeight(1);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), AppColor::border.in(palette()));
}

}  // namespace lumarc
