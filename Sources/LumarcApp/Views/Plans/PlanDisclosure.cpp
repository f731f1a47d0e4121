#include "LumarcApp/Views/Plans/PlanDisclosure.hpp"

#include <QPainter>
#include <QVBoxLayout>

#include "LumarcApp/Views/Components/DisclosureGroup.hpp"
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/RoundedShapes.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

namespace {

constexpr int kPadding = 10;
constexpr qreal kRadius = 8;
constexpr qreal kFillOpacity = 0.035;
// The content starts where the header's title does, right of its chevron.
constexpr int kContentIndent = 22;

}  // namespace

void paintPlanPanel(QWidget& widget) {
  QPainter painter(&widget);
  QColor fill = AppColor::ink.in(widget.palette());
  fill.setAlphaF(kFillOpacity);
  fillRounded(painter, QRectF(widget.rect()), kRadius, fill);
}

PlanDisclosure::PlanDisclosure(const QString& title, QWidget* content, bool expanded, QWidget* parent)
    : QWidget(parent) {
  auto* label = new TokenLabel(title, AppFont::semibold(AppFont::secondary()), AppColor::ink);
  label->setWordWrap(true);
  content->setContentsMargins(kContentIndent, 0, 0, kPadding / 2);
  group_ = new DisclosureGroup(label, content, this);
  group_->setExpanded(expanded);
  auto* stack = new QVBoxLayout(this);
  // The header row is a button of its own height; the padding above and below it is what a card keeps.
  stack->setContentsMargins(kPadding, kPadding / 2, kPadding, kPadding / 2);
  stack->addWidget(group_);
}

void PlanDisclosure::paintEvent(QPaintEvent*) {
  paintPlanPanel(*this);
}

}  // namespace lumarc
