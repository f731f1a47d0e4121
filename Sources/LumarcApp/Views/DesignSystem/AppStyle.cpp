#include "LumarcApp/Views/DesignSystem/AppStyle.hpp"

#include <QApplication>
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

}  // namespace

AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
  if (element == PE_IndicatorCheckBox && option != nullptr && painter != nullptr) {
    drawCheckBox(*option, *painter);
    return;
  }
  const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
  const QColor given = option != nullptr ? option->palette.color(QPalette::Button) : QColor();
  const bool ordinary = given == QApplication::palette().color(QPalette::Button);
  const bool chosen = option != nullptr && (option->state & State_On);
  if (element == PE_PanelButtonCommand && button != nullptr && (chosen || !ordinary) &&
      !(button->features & QStyleOptionButton::Flat) && painter != nullptr) {
    const ColorScheme scheme = colorSchemeOf(option->palette);
    const QRectF rect = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    // A button given a fill of its own (a prominent button, a chosen segment in the accent) is drawn in that
    // very colour: Fusion's gradient would lighten it until its text no longer stands out. An ordinary chosen
    // segment is filled with the soft accent, on which the button text stays readable.
    QColor fill = ordinary ? AppColor::accentSoft.resolved(scheme) : given;
    if (!chosen && (option->state & State_Sunken)) fill = fill.darker(115);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    fillRounded(*painter, rect, 4, fill);
    strokeRoundedInside(*painter, rect, 4, kEdge, chosen ? AppColor::accent.resolved(scheme) : fill);
    painter->restore();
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
