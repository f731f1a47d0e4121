/*
 * Paints a tinted, edged rounded rectangle behind a horizontal layout that the caller fills. Fill
 * and edge come from one colour, resolved against the palette at each paint.
 */
#include "LumarcApp/Views/Components/TintedPanel.hpp"

#include <QPainter>

#include "LumarcApp/Views/DesignSystem/RoundedShapes.hpp"

namespace lumarc {

namespace {

constexpr int kPadding = 12;
constexpr int kSpacing = 10;
constexpr qreal kRadius = 10;
constexpr qreal kEdgeWidth = 1;
constexpr qreal kFillOpacity = 0.10;

}  // namespace

TintedPanel::TintedPanel(AdaptiveColor color, QWidget* parent)
    : QWidget(parent), color_(color), content_(new QHBoxLayout(this)) {
  content_->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  content_->setSpacing(kSpacing);
}

void TintedPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor edge = color_.in(palette());
  // A copy, so that the edge keeps the full colour when the fill turns translucent.
  QColor fill = edge;
  fill.setAlphaF(kFillOpacity);
  // The fill stays inside the edge, which lies wholly inside the widget.
  const qreal inset = kEdgeWidth / 2;
  // In a panel of 100 by 40 the fill covers 99 by 39, starting at 0.5.
  fillRounded(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset), kRadius, fill);
  strokeRoundedInside(painter, QRectF(rect()), kRadius, kEdgeWidth, edge);
}

}  // namespace lumarc
