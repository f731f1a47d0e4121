#include "LumarcApp/Views/Components/PathLabel.hpp"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

#include "LumarcApp/Model/Text/L10n.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr char16_t kBreakOpportunity = u'\u200B';

// A folder named by a hash is one word of 64 letters, wider than a narrow column: a run of more than
// kLongestUnbroken letters and digits may break after every kLongestUnbroken of them.
constexpr int kLongestUnbroken = 16;

QString withBreaks(const QString& text) {
  QString broken;
  broken.reserve(text.size() + text.size() / kLongestUnbroken + 8);
  int run = 0;
  for (const QChar c : text) {
    if (run == kLongestUnbroken) {
      broken.append(QChar(kBreakOpportunity));
      run = 0;
    }
    broken.append(c);
    run = c.isLetterOrNumber() && c.unicode() < 0x80 ? run + 1 : 0;
    if (c == u'/') broken.append(QChar(kBreakOpportunity));
  }
  return broken;
}

}  // namespace

PathLabel::PathLabel(const QString& text, const QFont& font, AdaptiveColor color, QWidget* parent)
    : TokenLabel(withBreaks(text), font, color, parent), plain_(text) {
  setWordWrap(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // As tall as its lines at the width it gets: a wrapping label's hint is nearly square, and a column that
  // took the hint would leave a gap above and below a path that fits on one line.
  QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setToolTip(text);
}

int PathLabel::heightForWidth(int width) const {
  if (measuredFont_ != font() || measuredText_ != text()) {
    measuredFont_ = font();
    measuredText_ = text();
    measured_.fill({});
  }
  for (const Measured& known : measured_) {
    if (known.width == width) return known.height;
  }
  const int height = TokenLabel::heightForWidth(width);
  measured_[nextMeasured_] = {width, height};
  nextMeasured_ = (nextMeasured_ + 1) % measured_.size();
  return height;
}

QString PathLabel::copiedSelection() const {
  return selectedText().remove(QChar(kBreakOpportunity));
}

void PathLabel::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy) && hasSelectedText()) {
    QGuiApplication::clipboard()->setText(copiedSelection());
    event->accept();
    return;
  }
  TokenLabel::keyPressEvent(event);
}

void PathLabel::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* copy = menu.addAction(L10n::text(u"拷贝"_s));
  copy->setEnabled(hasSelectedText());
  QAction* copyAll = menu.addAction(L10n::text(u"拷贝全部"_s));
  const QAction* chosen = menu.exec(event->globalPos());
  if (chosen == copy) QGuiApplication::clipboard()->setText(copiedSelection());
  if (chosen == copyAll) QGuiApplication::clipboard()->setText(plain_);
}

}  // namespace lumarc
