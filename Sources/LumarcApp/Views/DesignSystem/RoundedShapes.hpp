#pragma once

// The rounded rectangles the design system draws (cards, rows, fields, badges), antialiased.
//
//   fillRounded         fills the rectangle with corner radius `radius`
//   strokeRoundedInside draws a border of `width` that lies wholly inside the rectangle: the shape inset by
//                       half the width (its radius shrinking with it), solid, flat caps, miter joins

#include <QColor>
#include <QRectF>

class QPainter;

namespace lumarc {

void fillRounded(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color);
void strokeRoundedInside(QPainter& painter, const QRectF& rect, qreal radius, qreal width, const QColor& color);

}  // namespace lumarc
