/*
 * Fills and outlines rounded rectangles, saving the painter's state around each so that the
 * caller's pen, brush and hints survive.
 */
#include "LumarcApp/Views/DesignSystem/RoundedShapes.hpp"

#include <QPainter>
#include <QPainterPath>

namespace lumarc {

void fillRounded(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(rect, radius, radius);
  painter.fillPath(shape, color);
  painter.restore();
}

void strokeRoundedInside(QPainter& painter, const QRectF& rect, qreal radius, qreal width, const QColor& color) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  painter.setBrush(Qt::NoBrush);
  // A pen is centred on its path: width 1.5 gives inset 0.75, radius 3.5 becomes 2.75, and the
  // stroke's outer side meets the rectangle.
  const qreal inset = width / 2;
  painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
  painter.restore();
}

}  // namespace lumarc
