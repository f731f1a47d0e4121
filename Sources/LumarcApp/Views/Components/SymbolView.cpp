/*
 * Paints a symbol over the whole of its fixed square, in the colour the palette calls for at that
 * moment.
 */
#include "LumarcApp/Views/Components/SymbolView.hpp"

#include <QPainter>

namespace lumarc {

SymbolView::SymbolView(const QString& symbolName, int size, AdaptiveColor color, QWidget* parent)
    : QWidget(parent), symbol_(Symbol::named(symbolName)), color_(color) {
  setFixedSize(size, size);
  // Clicks on the symbol go to the widget beneath it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  symbol_.paint(painter, QRectF(rect()), color_.in(palette()));
}

}  // namespace lumarc
