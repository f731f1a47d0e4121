/*
 * Draws one rounded box behind a line edit and keeps its edge in step with the line's focus. The
 * focus is not stored: eventFilter asks for a repaint when it moves, and paintEvent reads
 * hasFocus() afresh.
 */
#include "LumarcApp/Views/Components/FieldBox.hpp"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>

#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/RoundedShapes.hpp"

namespace lumarc {

namespace {

constexpr qreal kRadius = 8;
constexpr qreal kFocusedBorderWidth = 2;
constexpr qreal kBorderWidth = 1;

}  // namespace

void paintFieldBox(QPainter& painter, const QRectF& rect, const QPalette& palette, bool focused) {
  fillRounded(painter, rect, kRadius, SystemColor::windowBackground.in(palette));
  strokeRoundedInside(painter, rect, kRadius, focused ? kFocusedBorderWidth : kBorderWidth,
                      (focused ? AppColor::accent : SystemColor::fieldEdge).in(palette));
}

FieldBox::FieldBox(QWidget* parent) : QWidget(parent) {}

void FieldBox::setLine(QLineEdit& line) {
  line_ = &line;
  line.setFrame(false);
  QPalette transparent = line.palette();
  // Without this the line would paint its own background over the rounded fill.
  transparent.setColor(QPalette::Base, Qt::transparent);
  line.setPalette(transparent);
  line.installEventFilter(this);
  update();
}

void FieldBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintFieldBox(painter, QRectF(rect()), palette(), line_ != nullptr && line_->hasFocus());
}

bool FieldBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == line_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
  // Passed on to the base class, so the line still gets its focus events.
  return QWidget::eventFilter(watched, event);
}

}  // namespace lumarc
