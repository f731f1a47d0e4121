/*
 * Sets a symbol and a text side by side as two child widgets given the same colour pair. The
 * symbol's size is taken from the font once, at construction.
 */
#include "LumarcApp/Views/Components/SymbolLabel.hpp"

#include <QHBoxLayout>
#include <algorithm>

#include "LumarcApp/Views/Components/SymbolView.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

namespace {

constexpr int kSpacing = 8;

// A little taller than the letters, as a symbol beside text is drawn.
int symbolSize(const QFont& font) {
  // A 13 pixel font gives 15. A font sized in points reports a pixel size of -1 and gets the
  // minimum of 12.
  return std::max(12, font.pixelSize() + 2);
}

}  // namespace

SymbolLabel::SymbolLabel(const QString& symbolName, const QString& text, const QFont& font,
                         AdaptiveColor color, QWidget* parent)
    : QWidget(parent),
      symbol_(new SymbolView(symbolName, symbolSize(font), color, this)),
      text_(new TokenLabel(text, font, color, this)) {
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(kSpacing);
  line->addWidget(symbol_, 0, Qt::AlignVCenter);
  // The stretch gives the text all the width the symbol leaves.
  line->addWidget(text_, 1, Qt::AlignVCenter);
}

void SymbolLabel::setText(const QString& text) {
  text_->setText(text);
}

void SymbolLabel::setWordWrap(bool wrap) {
  text_->setWordWrap(wrap);
  const Qt::Alignment beside = wrap ? Qt::AlignTop : Qt::AlignVCenter;
  layout()->setAlignment(symbol_, beside);
  layout()->setAlignment(text_, beside);
}

}  // namespace lumarc
