#include "LumarcApp/Views/Components/OneLineLabel.hpp"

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
    : OneLineLabel(text, font, color, 1, parent) {}

OneLineLabel::OneLineLabel(const QString& text, const QFont& font, AdaptiveColor color, int lines, QWidget* parent)
    : TokenLabel({}, font, color, parent), lines_(std::max(lines, 1)) {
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
  // One pixel more than the advance, so that a text that fits is not cut by rounding.
  const int width = QFontMetrics(font()).horizontalAdvance(fullText_) + 1;
  if (lines_ > 1) return {width, heightForWidth(width)};
  return {width, lineHeight(font(), fullText_)};
}

QSize OneLineLabel::minimumSizeHint() const {
  return {QFontMetrics(font()).horizontalAdvance(QChar(0x2026)), lineHeight(font(), fullText_)};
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

QString OneLineLabel::shownText(int width) const {
  if (lines_ == 1) return QFontMetrics(font()).elidedText(fullText_, Qt::ElideRight, width);
  return limitToLines(fullText_, font(), width, lines_);
}

void OneLineLabel::fit() {
  const QString shown = shownText(width());
  if (shown != text()) setText(shown);
  setToolTip(shown == fullText_ ? QString() : fullText_);
}

}  // namespace lumarc
