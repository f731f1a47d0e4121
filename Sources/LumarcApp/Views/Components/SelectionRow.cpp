#include "LumarcApp/Views/Components/SelectionRow.hpp"

#include <QAccessible>
#include <QChildEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "LumarcApp/Views/Components/ComponentAccessibility.hpp"
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/RoundedShapes.hpp"

namespace lumarc {

namespace {

constexpr qreal kRadius = 8;
constexpr qreal kBorderWidth = 1;
constexpr qreal kBorderOpacity = 0.28;

}  // namespace

void paintSelectionRow(QPainter& painter, const QRectF& rowRect, bool selected, ColorScheme scheme) {
  if (!selected) return;
  fillRounded(painter, rowRect, kRadius, AppColor::accentSoft.resolved(scheme));
  QColor border = AppColor::accent.resolved(scheme);
  border.setAlphaF(kBorderOpacity);
  strokeRoundedInside(painter, rowRect, kRadius, kBorderWidth, border);
}

SelectionRow::SelectionRow(QWidget* parent) : QAbstractButton(parent) {
  ensureComponentAccessibility();
  setFocusPolicy(Qt::TabFocus);
  // A button would refuse to be narrower than its content; a row takes the width of its list and leaves its
  // labels to wrap or cut, so that a narrow list never runs past its card. A button's fixed height would hold
  // the row at the height of its content on one line: a label that wraps in a narrow list must make it taller.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

void SelectionRow::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
  QAccessible::State changed;
  changed.selected = true;
  QAccessibleStateChangeEvent event(this, changed);
  QAccessible::updateAccessibility(&event);
}

void SelectionRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintSelectionRow(painter, QRectF(rect()), selected_, colorSchemeOf(palette()));
}

void SelectionRow::childEvent(QChildEvent* event) {
  QAbstractButton::childEvent(event);
  // Only once polished is a child known as the label it is (while it is added it is still being made).
  if (event->type() == QEvent::ChildPolished && qobject_cast<QLabel*>(event->child()) != nullptr)
    event->child()->installEventFilter(this);
}

bool SelectionRow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease && isEnabled()) {
    const auto* label = qobject_cast<QLabel*>(watched);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // A label without selectable text passes the click on to the row by itself.
    if (label != nullptr && (label->textInteractionFlags() & Qt::TextSelectableByMouse) &&
        mouse->button() == Qt::LeftButton && !label->hasSelectedText() &&
        label->rect().contains(mouse->position().toPoint()))
      click();
  }
  return QAbstractButton::eventFilter(watched, event);
}

}  // namespace lumarc
