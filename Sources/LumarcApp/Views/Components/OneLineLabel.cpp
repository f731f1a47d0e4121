#include "LumarcApp/Views/Components/OneLineLabel.hpp"

#include <QEvent>
#include <QFontMetrics>
#include <algorithm>

#include "LumarcApp/Views/DesignSystem/TextFitting.hpp"

namespace lumarc {

namespace {

// The height of one line as drawn, glyphs of a fallback font (Chinese in the Latin family) included.
int lineHeight(const QFont& font, const QString& text) {
  const QFontMetrics metrics(font);
  return std::max(metrics.height(), metrics.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), 0, text).height());
}

}  // namespace

OneLineLabel::OneLineLabel(const QString& text, const QFont& font, AdaptiveColor color, QWidget* parent)
    : OneLineLabel(text, font, color, 1, Qt::ElideRight, parent) {}

OneLineLabel::OneLineLabel(const QString& text, const QFont& font, AdaptiveColor color, int lines,
                           Qt::TextElideMode cut, QWidget* parent)
    : TokenLabel({}, font, color, parent), lines_(std::max(lines, 1)), cut_(cut) {
  setWordWrap(lines_ > 1);
  QSizePolicy policy(QSizePolicy::Preferred, lines_ > 1 ? QSizePolicy::Preferred : QSizePolicy::Fixed);
  policy.setHeightForWidth(lines_ > 1);
  setSizePolicy(policy);
  setFullText(text);
}

void OneLineLabel::setFullText(const QString& text) {
  fullText_ = text;
  setAccessibleName(text);
  fit();
  updateGeometry();
}

QSize OneLineLabel::sizeHint() const {
  const QMargins margins = contentsMargins();
  // One pixel more than the advance, so that a text that fits is not cut by rounding; and never less than the
  // width the cut measures the text by, or a short name ("docx") is cut in a row with room to spare.
  const int textWidth =
      std::max(QFontMetrics(font()).horizontalAdvance(fullText_) + 1, drawnWidth(fullText_, font()));
  const int width = textWidth + margins.left() + margins.right();
  if (lines_ > 1) return {width, heightForWidth(width)};
  return {width, lineHeight(font(), fullText_) + margins.top() + margins.bottom()};
}

QSize OneLineLabel::minimumSizeHint() const {
  const QMargins margins = contentsMargins();
  return {QFontMetrics(font()).horizontalAdvance(QChar(0x2026)) + margins.left() + margins.right(),
          lineHeight(font(), fullText_) + margins.top() + margins.bottom()};
}

bool OneLineLabel::hasHeightForWidth() const { return lines_ > 1; }

int OneLineLabel::heightForWidth(int width) const {
  if (lines_ == 1) return lineHeight(font(), fullText_);
  return wrappedHeight(shownText(width), font(), width);
}

void OneLineLabel::resizeEvent(QResizeEvent* event) {
  TokenLabel::resizeEvent(event);
  fit();
}

void OneLineLabel::changeEvent(QEvent* event) {
  TokenLabel::changeEvent(event);
  // Another font (English and Chinese are drawn in different families) needs another cut.
  if (event->type() == QEvent::FontChange) fit();
}

QString OneLineLabel::shownText(int width) const {
  if (lines_ > 1) return limitToLines(fullText_, font(), width, lines_);
  return cutToWidth(fullText_, font(), width, cut_);
}

void OneLineLabel::fit() {
  const QString shown = shownText(contentsRect().width());
  if (shown != text()) setText(shown);
  setToolTip(toolTipFor(shown));
}

}  // namespace lumarc
