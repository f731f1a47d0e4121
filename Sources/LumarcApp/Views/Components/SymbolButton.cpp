/*
 * Paints one symbol in the middle of a fixed square and leaves clicks and keyboard handling to
 * QAbstractButton. The colour is read from the palette at each paint.
 */
#include "LumarcApp/Views/Components/SymbolButton.hpp"

#include <QPainter>

namespace lumarc {

SymbolButton::SymbolButton(const QString& symbolName, int frameSize, int symbolSize, AdaptiveColor color,
                           QWidget* parent)
    : QAbstractButton(parent), symbol_(Symbol::named(symbolName)), symbolSize_(symbolSize), color_(color) {
  setFixedSize(frameSize, frameSize);
  setCursor(Qt::ArrowCursor);
}

void SymbolButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF frame(rect());
  // Halves are kept: a symbol of 15 in a frame of 28 starts at 6.5.
  const QRectF box(frame.center().x() - symbolSize_ / 2.0, frame.center().y() - symbolSize_ / 2.0, symbolSize_,
                   symbolSize_);
  symbol_.paint(painter, box, color_.in(palette()));
}

bool SymbolButton::hitButton(const QPoint& position) const {
  return rect().contains(position);
}

}  // namespace lumarc
