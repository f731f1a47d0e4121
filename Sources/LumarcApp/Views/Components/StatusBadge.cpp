/*
 * Measures and paints a badge in two free functions, which the widget's own sizeHint and
 * paintEvent call too, so a badge in an item view and a widget badge look alike. The setters store
 * a value and ask for a repaint; the colour is worked out from tone and palette at paint time.
 */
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

QFont badgeFont() { return AppFont::semibold(AppFont::metadata()); }

}  // namespace

QSize statusBadgeSize(const QString& text) {
  const QFontMetrics metrics(badgeFont());
  return {metrics.horizontalAdvance(text) + 2 * kHorizontalPadding, metrics.height() + 2 * kVerticalPadding};
}

void paintStatusBadge(QPainter& painter, const QRect& rect, const QString& text, BadgeTone tone, ColorScheme scheme,
                      Qt::TextElideMode elide) {
  const QColor color = toneColor(tone).resolved(scheme);
  QColor fill = color;
  // Only the copy is made translucent; the text is drawn in the untouched colour.
  fill.setAlphaF(kFillOpacity);
  fillRounded(painter, QRectF(rect), kRadius, fill);

  const QRect textRect = rect.adjusted(kHorizontalPadding, kVerticalPadding, -kHorizontalPadding, -kVerticalPadding);
  const QFont font = badgeFont();
  // The size asked for rounds the text's advance to whole pixels; measured exactly, a word given that size
  // can be a fraction wider and would lose its end to an ellipsis. Only a badge narrower than that is cut.
  const QString shown = rect.width() >= statusBadgeSize(text).width()
                            ? text
                            : QFontMetrics(font).elidedText(text, elide, textRect.width());
  // The painter belongs to the caller, who gets its font and pen back.
  painter.save();
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
  painter.restore();
}

StatusBadge* StatusBadge::fixed(const QString& text, BadgeTone tone, QWidget* parent) {
  auto* badge = new StatusBadge(text, tone, parent);
  // Replaces the constructor's Maximum policy, which would let a layout narrow the badge below its
  // size hint.
  badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return badge;
}

StatusBadge::StatusBadge(const QString& text, BadgeTone tone, QWidget* parent) : QWidget(parent), tone_(tone) {
  setFont(badgeFont());
  // Maximum makes the size hint the widest the badge gets, while a tight row may shrink it down to
  // minimumSizeHint.
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  setText(text);
}

void StatusBadge::setText(const QString& text) {
  text_ = text;
  setToolTip(text);
  setAccessibleName(text);
  // The size hint depends on the text, so the layout has to ask again; a new tone or elide mode
  // needs only the repaint.
  updateGeometry();
  update();
}

void StatusBadge::setTone(BadgeTone tone) {
  tone_ = tone;
  update();
}

void StatusBadge::setElideMode(Qt::TextElideMode mode) {
  elide_ = mode;
  update();
}

QSize StatusBadge::sizeHint() const { return statusBadgeSize(text_); }

QSize StatusBadge::minimumSizeHint() const {
  const QFontMetrics metrics(font());
  // Room for the ellipsis alone.
  return {metrics.horizontalAdvance(QChar(0x2026)) + 2 * kHorizontalPadding,
          metrics.height() + 2 * kVerticalPadding};
}

void StatusBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintStatusBadge(painter, rect(), text_, tone_, colorSchemeOf(palette()), elide_);
}

}  // namespace lumarc
