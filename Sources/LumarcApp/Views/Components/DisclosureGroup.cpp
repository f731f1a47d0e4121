/*
 * Pairs a checkable header row with content that is visible only while the header is checked. The
 * header's checked state is the single record of the expansion: clicks, keys and setExpanded all
 * change it, and the toggled signal then shows or hides the content, repaints the chevron, informs
 * assistive technologies and emits expandedChanged.
 */
#include "LumarcApp/Views/Components/DisclosureGroup.hpp"

#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "LumarcApp/Views/Components/ComponentAccessibility.hpp"
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/Symbol.hpp"

namespace lumarc {

namespace {

constexpr int kMinimumHeaderHeight = 32;
constexpr int kChevronFrameWidth = 14;
constexpr int kChevronSize = 11;
constexpr int kSpacing = 8;

// Both images load on the first call, whichever is asked for, and are shared by all headers; so
// the one call in the header's constructor checks both.
const Symbol& chevron(bool expanded) {
  static const Symbol down = Symbol::named(QStringLiteral("chevron.down"));
  static const Symbol right = Symbol::named(QStringLiteral("chevron.right"));
  return expanded ? down : right;
}

}  // namespace

DisclosureHeader::DisclosureHeader(QWidget* label, QWidget* parent) : QAbstractButton(parent), label_(label) {
  ensureComponentAccessibility();
  chevron(false);  // a missing image fails here, not while painting
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumHeight(kMinimumHeaderHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  // The whole row is the button: the label never takes a click for itself.
  label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* row = new QHBoxLayout(this);
  // Keeps 14 + 8 = 22 free on the left, where paintEvent draws the chevron; the layout itself
  // knows nothing of it.
  row->setContentsMargins(kChevronFrameWidth + kSpacing, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(label_, 1, Qt::AlignVCenter);
}

QString DisclosureHeader::accessibleLabel() const {
  if (!label_->accessibleName().isEmpty()) return label_->accessibleName();
  if (const auto* text = qobject_cast<const QLabel*>(label_)) return text->text();
  return {};
}

void DisclosureHeader::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF frame(0, 0, kChevronFrameWidth, height());
  // Centres the chevron in its strip: in a header 32 high the centre is (7, 16), so the 11 wide
  // box starts at (1.5, 10.5).
  const QRectF box(frame.center().x() - kChevronSize / 2.0, frame.center().y() - kChevronSize / 2.0,
                   kChevronSize, kChevronSize);
  chevron(isChecked()).paint(painter, box, SystemColor::secondary.in(palette()));
}

// The arrows set a state instead of toggling, so a repeated key changes nothing and emits no
// signal. Space and the other keys go to the base class.
void DisclosureHeader::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Right:
      setChecked(true);
      event->accept();
      return;
    case Qt::Key_Left:
      setChecked(false);
      event->accept();
      return;
    default:
      QAbstractButton::keyPressEvent(event);
  }
}

bool DisclosureHeader::hitButton(const QPoint& position) const {
  return rect().contains(position);
}

DisclosureGroup::DisclosureGroup(QWidget* label, QWidget* content, QWidget* parent)
    : QWidget(parent), header_(new DisclosureHeader(label, this)), content_(content) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  stack->addWidget(header_);
  stack->addWidget(content_);
  // Hidden before the connection is made, to match the header, which starts unchecked.
  content_->setVisible(false);
  connect(header_, &QAbstractButton::toggled, this, [this](bool expanded) {
    content_->setVisible(expanded);
    header_->update();
    QAccessible::State changed;
    // In this event a set flag means that the state changed, not that it holds. Expanded and
    // collapsed always flip together, so both are set; the new values are read from the header's
    // interface.
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(header_, changed);
    QAccessible::updateAccessibility(&event);
    emit expandedChanged(expanded);
  });
}

bool DisclosureGroup::isExpanded() const {
  return header_->isChecked();
}

void DisclosureGroup::setExpanded(bool expanded) {
  // Setting the state the header already has emits no toggled, so expandedChanged stays silent
  // too, and a page may write its stored state back without a loop.
  header_->setChecked(expanded);
}

}  // namespace lumarc
