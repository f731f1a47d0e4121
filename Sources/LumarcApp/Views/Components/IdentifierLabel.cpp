#include "LumarcApp/Views/Components/IdentifierLabel.hpp"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

#include "LumarcApp/Model/Text/L10n.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

IdentifierLabel::IdentifierLabel(const QString& identifier, const QFont& font, AdaptiveColor color, QWidget* parent)
    : TokenLabel({}, font, color, parent) {
  setWordWrap(false);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setIdentifier(identifier);
}

void IdentifierLabel::setIdentifier(const QString& identifier) {
  identifier_ = identifier;
  setAccessibleName(identifier);
  fit();
  updateGeometry();
}

QString IdentifierLabel::copiedText() const {
  return !isCut() && hasSelectedText() ? selectedText() : identifier_;
}

QSize IdentifierLabel::sizeHint() const {
  const QFontMetrics metrics(font());
  // One pixel over the advance, so that an identifier that fits is not cut by rounding.
  const QMargins margins = contentsMargins();
  return {metrics.horizontalAdvance(identifier_) + 1 + margins.left() + margins.right(),
          metrics.height() + margins.top() + margins.bottom()};
}

QSize IdentifierLabel::minimumSizeHint() const {
  const QFontMetrics metrics(font());
  const QMargins margins = contentsMargins();
  return {metrics.horizontalAdvance(QChar(0x2026)) + margins.left() + margins.right(),
          metrics.height() + margins.top() + margins.bottom()};
}

void IdentifierLabel::resizeEvent(QResizeEvent* event) {
  TokenLabel::resizeEvent(event);
  fit();
}

void IdentifierLabel::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    QGuiApplication::clipboard()->setText(copiedText());
    event->accept();
    return;
  }
  TokenLabel::keyPressEvent(event);
}

void IdentifierLabel::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* copy = menu.addAction(L10n::text(u"拷贝"_s));
  copy->setEnabled(!isCut() && hasSelectedText());
  QAction* copyAll = menu.addAction(L10n::text(u"拷贝全部"_s));
  const QAction* chosen = menu.exec(event->globalPos());
  if (chosen == copy) QGuiApplication::clipboard()->setText(selectedText());
  if (chosen == copyAll) QGuiApplication::clipboard()->setText(identifier_);
}

void IdentifierLabel::fit() {
  const QString shown = QFontMetrics(font()).elidedText(identifier_, Qt::ElideMiddle, contentsRect().width());
  if (shown != text()) setText(shown);
  setToolTip(shown == identifier_ ? QString() : identifier_);
}

}  // namespace lumarc
