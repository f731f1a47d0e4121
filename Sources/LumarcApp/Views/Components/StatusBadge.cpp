#include "LumarcApp/Views/Components/StatusBadge.hpp"

#include <QFontMetrics>
#include <QPainter>

#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/RoundedShapes.hpp"

namespace lumarc {

namespace {

constexpr int kHorizontalPadding = 8;
constexpr int kVerticalPadding = 4;
constexpr qreal kRadius = 6;
constexpr qreal kFillOpacity = 0.1;

}  // namespace

StatusBadge::StatusBadge(const QString& text, BadgeTone tone, QWidget* parent) : QWidget(parent), tone_(tone) {
  setFont(AppFont::semibold(AppFont::metadata()));
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  setText(text);
}

void StatusBadge::setText(const QString& text) {
  text_ = text;
  setToolTip(text);
  setAccessibleName(text);
  updateGeometry();
  update();
}

void StatusBadge::setTone(BadgeTone tone) {
  tone_ = tone;
  update();
}

QSize StatusBadge::sizeHint() const {
  const QFontMetrics metrics(font());
  return {metrics.horizontalAdvance(text_) + 2 * kHorizontalPadding, metrics.height() + 2 * kVerticalPadding};
}

QSize StatusBadge::minimumSizeHint() const {
  const QFontMetrics metrics(font());
  // Room for the ellipsis alone.
  return {metrics.horizontalAdvance(QChar(0x2026)) + 2 * kHorizontalPadding,
          metrics.height() + 2 * kVerticalPadding};
}

void StatusBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor color = toneColor(tone_).in(palette());
  QColor fill = color;
  fill.setAlphaF(kFillOpacity);
  fillRounded(painter, QRectF(rect()), kRadius, fill);

  const QRect textRect = rect().adjusted(kHorizontalPadding, kVerticalPadding, -kHorizontalPadding, -kVerticalPadding);
  // The size hint rounds the text's advance to whole pixels; measured exactly, a word given its hint can be
  // a fraction wider and would lose its end to an ellipsis. Only a badge narrower than its hint is cut.
  const QString shown = width() >= sizeHint().width()
                            ? text_
                            : QFontMetrics(font()).elidedText(text_, Qt::ElideRight, textRect.width());
  painter.setPen(color);
  painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

}  // namespace lumarc
