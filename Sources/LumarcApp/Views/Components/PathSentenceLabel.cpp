/*
 * Draws a sentence whose long paths are cut to the widget's width. The sentence and its paths are
 * kept as given, and the drawn text is worked out from them anew for each width, so a cut made for
 * a narrow column is undone when the column widens. shownText makes that text, heightForWidth
 * measures it, and fit puts it on the label after construction, a change of width or a change of
 * font.
 */
#include "LumarcApp/Views/Components/PathSentenceLabel.hpp"

#include <QEvent>
#include <QFontMetrics>
#include <QResizeEvent>
#include <algorithm>

#include "LumarcApp/Views/Components/PathCut.hpp"
#include "LumarcApp/Views/DesignSystem/TextFitting.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

namespace {

// Width the wrapping leaves unused at a line's end, so that a path cut to the column is not pushed onto a
// line of its own by rounding.
constexpr int kSlack = 2;

}  // namespace

PathSentenceLabel::PathSentenceLabel(const QString& sentence, std::vector<QString> paths, const QFont& font,
                                     AdaptiveColor color, QWidget* parent)
    : TokenLabel({}, font, color, parent), sentence_(sentence), paths_(std::move(paths)) {
  setWordWrap(true);
  // This policy replaces the one setWordWrap left, so the height-for-width flag has to be set
  // again or a layout would not ask for the height of the wrapped lines.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setAccessibleName(sentence_);
  QStringList whole;
  for (const QString& path : paths_) {
    // An empty path counts as contained in every sentence and would add a blank line to the
    // tooltip.
    if (!path.isEmpty() && sentence_.contains(path)) whole << path;
  }
  setToolTip(whole.join(u'\n'));
  fit();
}

QString PathSentenceLabel::shownText(int width) const {
  // At a width of 200 without margins the room is 198: a path 198 wide stays whole, one 199 wide
  // is cut.
  const int room = width - contentsMargins().left() - contentsMargins().right() - kSlack;
  if (room <= 0) return sentence_;
  const QFontMetrics metrics(font());
  QString shown = sentence_;
  for (const QString& path : paths_) {
    if (path.isEmpty() || metrics.horizontalAdvance(path) <= room) continue;
    shown.replace(path, cutPath(metrics, path, room));
  }
  return shown;
}

QSize PathSentenceLabel::sizeHint() const {
  const QMargins margins = contentsMargins();
  // Measured on the sentence as given, not on the text now shown, so the preferred width does not
  // shrink once paths are cut.
  const int width = QFontMetrics(font()).horizontalAdvance(sentence_) + 1 + margins.left() + margins.right();
  return {width, heightForWidth(width)};
}

QSize PathSentenceLabel::minimumSizeHint() const {
  const QMargins margins = contentsMargins();
  const QFontMetrics metrics(font());
  // One line and a few characters are enough, so that a layout may make the column narrower than a
  // path.
  return {metrics.horizontalAdvance(u"…/"_s) + margins.left() + margins.right(),
          metrics.height() + margins.top() + margins.bottom()};
}

int PathSentenceLabel::heightForWidth(int width) const {
  const QMargins margins = contentsMargins();
  const int inner = std::max(1, width - margins.left() - margins.right());
  // Measures the text that fit will set at this width, which may differ from the text the label
  // holds now.
  return wrappedHeight(shownText(width), font(), inner) + margins.top() + margins.bottom();
}

void PathSentenceLabel::resizeEvent(QResizeEvent* event) {
  TokenLabel::resizeEvent(event);
  // A change of height alone moves no cut.
  if (event->size().width() != event->oldSize().width()) fit();
}

void PathSentenceLabel::changeEvent(QEvent* event) {
  TokenLabel::changeEvent(event);
  // Another font measures the paths anew.
  if (event->type() == QEvent::FontChange) fit();
}

void PathSentenceLabel::fit() {
  const QString shown = shownText(width() > 0 ? width() : sizeHint().width());
  // Ends the pass when nothing changed; otherwise each call would ask the layout for another
  // round.
  if (shown == text()) return;
  setText(shown);
  updateGeometry();
}

}  // namespace lumarc
