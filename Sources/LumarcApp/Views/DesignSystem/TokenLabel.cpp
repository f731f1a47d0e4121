#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

#include <QEvent>
#include <QFontMetrics>
#include <algorithm>

namespace lumarc {

TokenLabel::TokenLabel(const QString& text, const QFont& font, AdaptiveColor color, QWidget* parent)
    : QLabel(parent), color_(color) {
  setTextFormat(Qt::PlainText);
  // Inside a button a label would draw in the button's text colour; it keeps to its own.
  setForegroundRole(QPalette::WindowText);
  setFont(font);
  setText(text);
  resolveColor();
}

void TokenLabel::setColor(AdaptiveColor color) {
  color_ = color;
  resolveColor();
}

void TokenLabel::setWrapWidth(int width) {
  wrapWidth_ = width;
  setWordWrap(width > 0);
  updateGeometry();
}

int TokenLabel::widestWrapWidth() const {
  const QMargins margins = contentsMargins();
  const int extra = margins.left() + margins.right() + 2 * margin();
  // One pixel more than the advance, so that a text that fits on one line is not wrapped by rounding.
  const int oneLine = QFontMetrics(font()).horizontalAdvance(text()) + 1 + extra;
  return std::min(wrapWidth_, oneLine);
}

QSize TokenLabel::sizeHint() const {
  if (wrapWidth_ <= 0) return QLabel::sizeHint();
  const int width = widestWrapWidth();
  return {width, QLabel::heightForWidth(width)};
}

int TokenLabel::heightForWidth(int width) const {
  // A layout that aligns the label gives it no more than its hint's width, yet asks for the height at the
  // width of the whole cell: answer for the width the text will really wrap into.
  if (wrapWidth_ > 0) width = std::min(width, widestWrapWidth());
  return QLabel::heightForWidth(width);
}

void TokenLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  // Setting the colour below sends another palette change; it finds the colour already right and stops.
  if (event->type() == QEvent::PaletteChange) resolveColor();
}

void TokenLabel::resolveColor() {
  const QColor wanted = color_.in(palette());
  if (palette().color(QPalette::WindowText) == wanted) return;
  // Only the two text roles are the label's own; everything else, the window colour that tells the
  // appearance included, keeps following the parent.
  QPalette own;
  own.setColor(QPalette::WindowText, wanted);
  own.setColor(QPalette::Text, wanted);
  setPalette(own);
}

}  // namespace lumarc
