/*
 * Lays out a name and an action widget by hand, without a layout object. besideAt alone chooses
 * between the two arrangements, and both heightForWidth and place follow it, so the height
 * reported to the outer layout matches the positions set. place runs at construction, on a resize
 * and when a child asks for a new layout.
 */
#include "LumarcApp/Views/Components/NameBesideAction.hpp"

#include <QEvent>
#include <algorithm>

#include "LumarcApp/Views/Components/NameLabel.hpp"

namespace lumarc {

NameBesideAction::NameBesideAction(NameLabel* name, QWidget* action, QWidget* parent)
    : QWidget(parent), name_(name), action_(action) {
  name_->setParent(this);
  action_->setParent(this);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  place();
}

bool NameBesideAction::besideAt(int width) const {
  // With a widest word of 80 and an action 60 wide, 80 + 12 + 60 = 152 is the least width that
  // keeps them side by side.
  return name_->widestWord() + kSpacing + action_->sizeHint().width() <= width;
}

QSize NameBesideAction::sizeHint() const {
  const QSize action = action_->sizeHint();
  const int width = name_->wholeWidth() + kSpacing + action.width();
  return {width, heightForWidth(width)};
}

QSize NameBesideAction::minimumSizeHint() const {
  const int width = std::max(name_->minimumSizeHint().width(), action_->sizeHint().width());
  // The height belongs to the preferred width, not to this least one; a narrower row gets its own
  // through heightForWidth.
  return {width, heightForWidth(sizeHint().width())};
}

bool NameBesideAction::hasHeightForWidth() const {
  return true;
}

int NameBesideAction::heightForWidth(int width) const {
  const QSize action = action_->sizeHint();
  if (besideAt(width)) return std::max(name_->heightForWidth(width - kSpacing - action.width()), action.height());
  return name_->heightForWidth(width) + kSpacing / 2 + action.height();
}

// A child's new text (another language) changes what fits.
bool NameBesideAction::event(QEvent* event) {
  if (event->type() == QEvent::LayoutRequest) {
    // The outer layout must hear of the change too, since the row may need another height.
    updateGeometry();
    place();
  }
  return QWidget::event(event);
}

void NameBesideAction::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void NameBesideAction::place() {
  const QSize action = action_->sizeHint();
  if (besideAt(width())) {
    const int nameWidth = width() - kSpacing - action.width();
    name_->setGeometry(0, 0, nameWidth, name_->heightForWidth(nameWidth));
    action_->setGeometry(width() - action.width(), 0, action.width(), action.height());
    return;
  }
  const int nameHeight = name_->heightForWidth(width());
  name_->setGeometry(0, 0, width(), nameHeight);
  action_->setGeometry(0, nameHeight + kSpacing / 2, action.width(), action.height());
}

}  // namespace lumarc
