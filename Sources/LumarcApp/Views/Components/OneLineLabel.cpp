#include "LumarcApp/Views/Components/OneLineLabel.hpp"

#include <QFontMetrics>

namespace lumarc {

OneLineLabel::OneLineLabel(const QString& text, const QFont& font, AdaptiveColor color, QWidget* parent)
    : TokenLabel({}, font, color, parent) {
  setWordWrap(false);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setFullText(text);
}

void OneLineLabel::setFullText(const QString& text) {
  fullText_ = text;
  setAccessibleName(text);
  fit();
  updateGeometry();
}

QSize OneLineLabel::sizeHint() const {
  const QFontMetrics metrics(font());
  // One pixel more than the advance, so that a text that fits is not cut by rounding.
  return {metrics.horizontalAdvance(fullText_) + 1, metrics.height()};
}

QSize OneLineLabel::minimumSizeHint() const {
  const QFontMetrics metrics(font());
  return {metrics.horizontalAdvance(QChar(0x2026)), metrics.height()};
}

void OneLineLabel::resizeEvent(QResizeEvent* event) {
  TokenLabel::resizeEvent(event);
  fit();
}

void OneLineLabel::fit() {
  const QString shown = QFontMetrics(font()).elidedText(fullText_, Qt::ElideRight, width());
  if (shown != text()) setText(shown);
  setToolTip(shown == fullText_ ? QString() : fullText_);
}

}  // namespace lumarc
