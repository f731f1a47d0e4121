#include "LumarcApp/Views/Components/SurfaceCard.hpp"

#include <QPainter>
#include <algorithm>

#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/RoundedShapes.hpp"

namespace lumarc {

namespace {

constexpr int kPadding = 20;
constexpr int kSpacing = 14;
constexpr qreal kRadius = 14;
constexpr qreal kOutlineWidth = 1;
constexpr qreal kEmphasisOutlineOpacity = 0.22;

// The card's column stands at the card's top, as tall as its content needs at the width it gets. A layout
// aligned to the top would measure that height by its size hint, which knows nothing of wrapping: text that
// wraps in the card's width would be squeezed into the height of one line, and a hint taller than the
// wrapped text (a wrapping label's hint is nearly square) would spread the rows apart.
class TopColumn : public QVBoxLayout {
 public:
  using QVBoxLayout::QVBoxLayout;

  void setGeometry(const QRect& rect) override {
    QRect column = rect;
    if (!(expandingDirections() & Qt::Vertical)) {
      const int needed = hasHeightForWidth() ? heightForWidth(rect.width()) : sizeHint().height();
      column.setHeight(std::min(rect.height(), std::max(needed, minimumSize().height())));
    }
    QVBoxLayout::setGeometry(column);
  }
};

}  // namespace

SurfaceCard::SurfaceCard(bool emphasis, QWidget* parent)
    : QWidget(parent), emphasis_(emphasis), content_(new TopColumn(this)) {
  content_->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  content_->setSpacing(kSpacing);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void SurfaceCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& colors = palette();
  // The outline is centred on the card's edge, and the edge lies half a line inside the widget, so that the
  // outer half of the line is drawn too: the line then lies wholly inside the widget.
  const QRectF outer(rect());
  const qreal inset = kOutlineWidth / 2;
  fillRounded(painter, outer.adjusted(inset, inset, -inset, -inset), kRadius,
              (emphasis_ ? AppColor::accentSoft : AppColor::surface).in(colors));
  QColor outline = (emphasis_ ? AppColor::accent : AppColor::border).in(colors);
  if (emphasis_) outline.setAlphaF(kEmphasisOutlineOpacity);
  strokeRoundedInside(painter, outer, kRadius + inset, kOutlineWidth, outline);
}

}  // namespace lumarc
