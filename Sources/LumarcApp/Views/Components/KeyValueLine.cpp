/*
 * Places a key and a wrapping value side by side without a layout object, computing both
 * rectangles itself. place() does the measuring for a width and changes nothing; heightForWidth
 * takes a height from it, and arrange applies its result to the labels. New texts, a new key width
 * and a font change each call updateGeometry, so that the parent asks for the size again, and then
 * arrange, in case the size stays the same.
 */
#include "LumarcApp/Views/Components/KeyValueLine.hpp"

#include <QEvent>
#include <QFontMetrics>
#include <algorithm>

#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/TextFitting.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

namespace {

constexpr int kKeyWidth = 88;
constexpr int kWidestKeyColumn = 160;
constexpr int kSpacing = 12;
constexpr int kValueLineLimit = 2;
// What the line asks for when nothing limits it: a value this wide before it wraps.
constexpr int kPreferredValueWidth = 360;

}  // namespace

KeyValueLine::KeyValueLine(const QString& key, const QString& value, bool monospaced, QWidget* parent)
    : QWidget(parent),
      monospaced_(monospaced),
      keyWidth_(kKeyWidth),
      key_(new TokenLabel({}, AppFont::secondary(), SystemColor::secondary, this)),
      valueLabel_(new TokenLabel({}, monospaced ? AppFont::code() : AppFont::secondary(), AppColor::ink, this)) {
  key_->setWordWrap(true);
  key_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  valueLabel_->setWordWrap(true);
  valueLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  valueLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setTexts(key, value);
}

void KeyValueLine::setTexts(const QString& key, const QString& value) {
  key_->setText(key);
  // value_ keeps the text uncut, because the label may hold a shortened one; when the line grows
  // wider, the value is fitted from value_ again.
  value_ = value;
  valueLabel_->setText(value);
  updateGeometry();
  arrange();
}

void KeyValueLine::setKeyWidth(int width) {
  keyWidth_ = width;
  updateGeometry();
  arrange();
}

int KeyValueLine::keyColumnWidth(const QStringList& keys) {
  const QFontMetrics metrics(AppFont::secondary());
  int widest = kKeyWidth;
  // One pixel over the advance: a label given exactly its text's rounded width may still wrap the last word.
  for (const QString& key : keys) widest = std::max(widest, metrics.horizontalAdvance(key) + 1);
  // A widest key of 120 pixels gives 121, one of 50 gives 88 and one of 200 gives 160.
  return std::min(widest, kWidestKeyColumn);
}

KeyValueLine::Placement KeyValueLine::place(int width) const {
  // At width 460 with a key column of 88 the value gets 460 - 88 - 12 = 360; a line narrower than
  // key and gap gives 0, not a negative width.
  const int valueWidth = std::max(0, width - keyWidth_ - kSpacing);
  const QString shown =
      monospaced_ || whole_ ? value_ : limitToLines(value_, valueLabel_->font(), valueWidth, kValueLineLimit);
  // The two texts share their first baseline: the one whose font rises less starts lower.
  const int keyAscent = QFontMetrics(key_->font()).ascent();
  const int valueAscent = QFontMetrics(valueLabel_->font()).ascent();
  const int keyTop = std::max(0, valueAscent - keyAscent);
  const int valueTop = std::max(0, keyAscent - valueAscent);
  return {QRect(0, keyTop, keyWidth_, wrappedHeight(key_->text(), key_->font(), keyWidth_)),
          QRect(keyWidth_ + kSpacing, valueTop, valueWidth, wrappedHeight(shown, valueLabel_->font(), valueWidth)),
          shown};
}

int KeyValueLine::heightForWidth(int width) const {
  const Placement placement = place(width);
  // QRect::bottom() is top + height - 1, so the 1 is added back: a text 30 high that starts at 2
  // has its bottom at 31 and needs 32.
  return std::max(placement.key.bottom(), placement.value.bottom()) + 1;
}

QSize KeyValueLine::sizeHint() const {
  const int valueWidth =
      std::min(QFontMetrics(valueLabel_->font()).horizontalAdvance(value_), kPreferredValueWidth);
  const int width = keyWidth_ + kSpacing + valueWidth;
  return {width, heightForWidth(width)};
}

QSize KeyValueLine::minimumSizeHint() const {
  const int lineHeight = std::max(QFontMetrics(key_->font()).height(), QFontMetrics(valueLabel_->font()).height());
  // Counts no width for the value, so a parent may squeeze the line down to its key column and the
  // gap.
  return {keyWidth_ + kSpacing, lineHeight};
}

void KeyValueLine::resizeEvent(QResizeEvent*) {
  arrange();
}

void KeyValueLine::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A language switch changes the font family and with it the height each text needs at the same width.
  if (event->type() == QEvent::FontChange) {
    updateGeometry();
    arrange();
  }
}

void KeyValueLine::arrange() {
  const Placement placement = place(width());
  key_->setGeometry(placement.key);
  // Setting the text only when the cut has changed spares the label work on resizes that leave it
  // as it is.
  if (valueLabel_->text() != placement.shownValue) valueLabel_->setText(placement.shownValue);
  valueLabel_->setGeometry(placement.value);
}

}  // namespace lumarc
