#include "LumarcApp/Views/Components/NameLabel.hpp"

#include <QEvent>
#include <QFontMetrics>
#include <QResizeEvent>
#include <algorithm>

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

// The least a name is offered: its first and last letters round an ellipsis.
constexpr int kLeastLetters = 6;

}  // namespace

NameLabel::NameLabel(const QString& name, const QFont& font, AdaptiveColor color, QWidget* parent)
    : TokenLabel(QString(), font, color, parent), name_(name) {
  setWordWrap(false);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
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
  return margins.left() + margins.right() + 2 * margin();
}

QStringList NameLabel::linesAt(int width) const {
  const QFontMetrics metrics(font());
  const int room = std::max(1, width - extraWidth());
  QStringList lines;
  QString line;
  for (const QString& word : name_.split(u' ', Qt::SkipEmptyParts)) {
    const QString joined = line.isEmpty() ? word : line + u' ' + word;
    if (metrics.horizontalAdvance(joined) <= room) {
      line = joined;
      continue;
    }
    if (!line.isEmpty()) lines << line;
    line = metrics.horizontalAdvance(word) <= room ? word : metrics.elidedText(word, Qt::ElideMiddle, room);
  }
  if (!line.isEmpty() || lines.isEmpty()) lines << line;
  return lines;
}

bool NameLabel::isCut() const {
  return linesAt(width()).join(u' ') != name_.simplified();
}

int NameLabel::widestWord() const {
  const QFontMetrics metrics(font());
  int widest = 0;
  for (const QString& word : name_.split(u' ', Qt::SkipEmptyParts)) {
    widest = std::max(widest, metrics.horizontalAdvance(word));
  }
  return widest + extraWidth();
}

int NameLabel::wholeWidth() const {
  return QFontMetrics(font()).horizontalAdvance(name_.simplified()) + extraWidth();
}

QSize NameLabel::sizeHint() const {
  return {wholeWidth(), heightForWidth(wholeWidth())};
}

QSize NameLabel::minimumSizeHint() const {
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
  setToolTip(lines.join(u' ') == name_.simplified() ? QString() : name_);
}

}  // namespace lumarc
