#include "LumarcApp/Views/DesignSystem/AppStyle.hpp"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/RoundedShapes.hpp"

namespace lumarc {

namespace {

constexpr qreal kBoxRadius = 3.5;
constexpr qreal kEdge = 1.5;
constexpr int kTabBar = 3;
constexpr qreal kThumbInset = 3;
constexpr qreal kThumbOpacity = 0.75;
constexpr qreal kFieldRadius = 2;

void drawCheckBox(const QStyleOption& option, QPainter& painter) {
  const ColorScheme scheme = colorSchemeOf(option.palette);
  const bool enabled = option.state & QStyle::State_Enabled;
  const bool ticked = option.state & (QStyle::State_On | QStyle::State_NoChange);
  QRectF box = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal side = std::min(box.width(), box.height());
  box = QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (!enabled) painter.setOpacity(0.45);
  if (ticked) {
    fillRounded(painter, box, kBoxRadius, AppColor::accent.resolved(scheme));
    QPen mark(AppColor::onSelection.resolved(scheme), std::max<qreal>(1.6, side / 8));
    mark.setCapStyle(Qt::RoundCap);
    mark.setJoinStyle(Qt::RoundJoin);
    painter.setPen(mark);
    painter.setBrush(Qt::NoBrush);
    const auto at = [&](qreal x, qreal y) { return box.topLeft() + QPointF(x * side, y * side); };
    if (option.state & QStyle::State_NoChange) {
      painter.drawLine(at(0.28, 0.5), at(0.72, 0.5));
    } else {
      QPainterPath path(at(0.26, 0.52));
      path.lineTo(at(0.43, 0.69));
      path.lineTo(at(0.75, 0.33));
      painter.drawPath(path);
    }
  } else {
    fillRounded(painter, box, kBoxRadius, AppColor::surface.resolved(scheme));
    strokeRoundedInside(painter, box, kBoxRadius, kEdge, SystemColor::secondary.resolved(scheme));
  }
  painter.restore();
}

void drawChosenTabBar(const QStyleOptionTab& tab, QPainter& painter) {
  const QRect rect = tab.rect;
  QRect bar;
  switch (tab.shape) {
    case QTabBar::RoundedSouth:
    case QTabBar::TriangularSouth:
      bar = QRect(rect.left() + 1, rect.top(), rect.width() - 2, kTabBar);
      break;
    case QTabBar::RoundedWest:
    case QTabBar::TriangularWest:
      bar = QRect(rect.right() - kTabBar + 1, rect.top() + 1, kTabBar, rect.height() - 2);
      break;
    case QTabBar::RoundedEast:
    case QTabBar::TriangularEast:
      bar = QRect(rect.left(), rect.top() + 1, kTabBar, rect.height() - 2);
      break;
    default:
      bar = QRect(rect.left() + 1, rect.bottom() - kTabBar + 1, rect.width() - 2, kTabBar);
      break;
  }
  painter.fillRect(bar, AppColor::accent.in(tab.palette));
}

// A thumb the secondary text colour at most of its strength, rounded, inset from the bar's edges, on no groove
// of its own: Fusion's light thumb on a light groove all but vanishes in the light appearance.
void drawScrollBar(const QStyleOptionSlider& bar, QPainter& painter, const QStyle& style, const QWidget* widget) {
  const ColorScheme scheme = colorSchemeOf(bar.palette);
  QRectF thumb = style.subControlRect(QStyle::CC_ScrollBar, &bar, QStyle::SC_ScrollBarSlider, widget);
  if (thumb.isEmpty() || !(bar.state & QStyle::State_Enabled)) return;
  const bool across = bar.orientation == Qt::Horizontal;
  thumb = across ? thumb.adjusted(1, kThumbInset, -1, -kThumbInset) : thumb.adjusted(kThumbInset, 1, -kThumbInset, -1);
  const bool active = bar.activeSubControls & QStyle::SC_ScrollBarSlider;
  QColor colour = SystemColor::secondary.resolved(scheme);
  colour.setAlphaF(active ? 1.0 : kThumbOpacity);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  fillRounded(painter, thumb, std::min(thumb.width(), thumb.height()) / 2, colour);
  painter.restore();
}

// Every push button is drawn flat in one colour, so that its text keeps the ratio the palette pairs promise:
// Fusion's gradient would lighten it. A button given a fill of its own (a prominent button, a chosen segment
// in the accent) is drawn in that very colour; an ordinary chosen segment in the soft accent, outlined in the
// accent; any other in the palette's button colour, edged in the field's edge colour (the face alone differs
// from a card by 1.1:1 in the dark appearance), in the accent while it has the focus. That thin edge is laid
// on whole pixels: set half a pixel off it would spread over two at half strength and lose its contrast.
void drawButtonPanel(const QStyleOptionButton& button, QPainter& painter) {
  const ColorScheme scheme = colorSchemeOf(button.palette);
  const QColor given = button.palette.color(QPalette::Button);
  const bool ordinary = given == QApplication::palette().color(QPalette::Button);
  const bool chosen = button.state & QStyle::State_On;
  const bool enabled = button.state & QStyle::State_Enabled;
  const QRectF rect = QRectF(button.rect).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor fill = chosen && ordinary ? AppColor::accentSoft.resolved(scheme) : given;
  if (!chosen && (button.state & QStyle::State_Sunken)) fill = fill.darker(115);
  QColor edge = fill;
  if (chosen) {
    edge = AppColor::accent.resolved(scheme);
  } else if (ordinary) {
    const bool focused = (button.state & QStyle::State_HasFocus) && (button.state & QStyle::State_KeyboardFocusChange);
    edge = (enabled && focused ? AppColor::accent : SystemColor::fieldEdge).resolved(scheme);
  }
  const bool thin = ordinary && !chosen;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  fillRounded(painter, rect, 4, fill);
  strokeRoundedInside(painter, thin ? QRectF(button.rect) : rect, 4, thin ? 1.0 : kEdge, edge);
  painter.restore();
}

// A field's edge drawn over Fusion's frame, inside the field's rectangle: the field's fill stays Fusion's.
void drawFieldEdge(const QStyleOption& option, QPainter& painter) {
  const ColorScheme scheme = colorSchemeOf(option.palette);
  const bool focused = (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Enabled);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  strokeRoundedInside(painter, QRectF(option.rect), kFieldRadius, focused ? kEdge : 1.0,
                      (focused ? AppColor::accent : SystemColor::fieldEdge).resolved(scheme));
  painter.restore();
}

bool isTextEditor(const QWidget* widget) {
  return qobject_cast<const QPlainTextEdit*>(widget) != nullptr || qobject_cast<const QTextEdit*>(widget) != nullptr;
}

}  // namespace

AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void AppStyle::polish(QWidget* widget) {
  QProxyStyle::polish(widget);
  // A spin box's or combo box's field lies inside that control's own frame, which pads it.
  auto* field = qobject_cast<QLineEdit*>(widget);
  if (field == nullptr || !field->hasFrame() || qobject_cast<QAbstractSpinBox*>(field->parentWidget()) != nullptr ||
      qobject_cast<QComboBox*>(field->parentWidget()) != nullptr)
    return;
  field->setTextMargins(fieldHorizontalPadding, fieldVerticalPadding, fieldHorizontalPadding, fieldVerticalPadding);
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
  if (element == PE_IndicatorCheckBox && option != nullptr && painter != nullptr) {
    drawCheckBox(*option, *painter);
    return;
  }
  if (option != nullptr && painter != nullptr &&
      (element == PE_FrameLineEdit || (element == PE_Frame && isTextEditor(widget)))) {
    drawFieldEdge(*option, *painter);
    return;
  }
  const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
  if (element == PE_PanelButtonCommand && button != nullptr && !(button->features & QStyleOptionButton::Flat) &&
      painter != nullptr) {
    drawButtonPanel(*button, *painter);
    return;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void AppStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                  const QWidget* widget) const {
  const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
  if (control == CC_ScrollBar && bar != nullptr && painter != nullptr) {
    // The arrows stay Fusion's; the groove is the view's own background.
    QStyleOptionSlider arrows = *bar;
    arrows.subControls &= SC_ScrollBarAddLine | SC_ScrollBarSubLine;
    QProxyStyle::drawComplexControl(control, &arrows, painter, widget);
    drawScrollBar(*bar, *painter, *this, widget);
    return;
  }
  QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void AppStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const {
  QProxyStyle::drawControl(element, option, painter, widget);
  const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
  if (element == CE_TabBarTabShape && tab != nullptr && (option->state & State_Selected) && painter != nullptr)
    drawChosenTabBar(*tab, *painter);
}

}  // namespace lumarc
