/*
 * Keeps the full name in name_ and hands the base label only text already broken into lines for
 * one width. heightForWidth, showAt and isCut all rely on linesAt, so the height asked for agrees
 * with the lines shown. Those lines go stale when the name, font or width changes, so setName,
 * changeEvent and resizeEvent each call showAt again.
 */
#include "LumarcApp/Views/Components/NameLabel.hpp"

#include <QEvent>
#include <QFontMetrics>
#include <QResizeEvent>
#include <algorithm>

#include "LumarcApp/Views/Components/NameLines.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

// The least a name is offered: its first and last letters round an ellipsis.
constexpr int kLeastLetters = 6;

}  // namespace

NameLabel::NameLabel(const QString& name, const QFont& font, AdaptiveColor color, QWidget* parent)
    : TokenLabel(QString(), font, color, parent), name_(name) {
  // showAt puts the line breaks in itself; wrapping by the label could add others.
  setWordWrap(false);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // The text shown may hold line breaks or an ellipsis, so assistive tools are given the name
  // itself.
  setAccessibleName(name_);
  showAt(width());
}

void NameLabel::setName(const QString& name) {
  if (name == name_) return;
  name_ = name;
  setAccessibleName(name_);
  showAt(width());
  updateGeometry();
}

int NameLabel::extraWidth() const {
  const QMargins margins = contentsMargins();
  // margin() counts once for each side: side margins of 4 and 4 with a margin of 2 make 12.
  return margins.left() + margins.right() + 2 * margin();
}

QStringList NameLabel::linesAt(int width) const {
  return nameLines(QFontMetrics(font()), name_, width - extraWidth());
}

bool NameLabel::isCut() const {
  return !showsNameWhole(linesAt(width()), name_);
}

int NameLabel::widestWord() const {
  return widestNameWord(QFontMetrics(font()), name_) + extraWidth();
}

int NameLabel::wholeWidth() const {
  return QFontMetrics(font()).horizontalAdvance(name_.simplified()) + extraWidth();
}

QSize NameLabel::sizeHint() const {
  return {wholeWidth(), heightForWidth(wholeWidth())};
}

QSize NameLabel::minimumSizeHint() const {
  // With letters averaging 7 and no extra width the least is 42, but a name only 30 wide asks for
  // 30.
  const int least = std::min(wholeWidth(), QFontMetrics(font()).averageCharWidth() * kLeastLetters + extraWidth());
  return {least, heightForWidth(wholeWidth())};
}

bool NameLabel::hasHeightForWidth() const {
  return true;
}

int NameLabel::heightForWidth(int width) const {
  const QMargins margins = contentsMargins();
  const auto lines = static_cast<int>(linesAt(width).size());
  return lines * QFontMetrics(font()).lineSpacing() + margins.top() + margins.bottom() + 2 * margin();
}

void NameLabel::resizeEvent(QResizeEvent* event) {
  TokenLabel::resizeEvent(event);
  // The breaks depend on the width alone, so a change of height leaves the text as it is.
  if (event->size().width() != event->oldSize().width()) showAt(event->size().width());
}

void NameLabel::changeEvent(QEvent* event) {
  TokenLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    showAt(width());
    updateGeometry();
  }
}

void NameLabel::showAt(int width) {
  const QStringList lines = linesAt(width);
  setText(lines.join(u'\n'));
  setToolTip(showsNameWhole(lines, name_) ? QString() : name_);
}

}  // namespace lumarc
