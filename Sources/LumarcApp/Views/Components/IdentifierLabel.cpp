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

void IdentifierLabel::changeEvent(QEvent* event) {
  TokenLabel::changeEvent(event);
  // Another font (English and Chinese are drawn in different families) needs another cut.
  if (event->type() == QEvent::FontChange) fit();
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
  const QFontMetrics metrics(font());
  const int width = contentsRect().width();
  QString shown = metrics.elidedText(identifier_, Qt::ElideMiddle, width);
  // The cut counts advances, the ellipsis in the primary family; drawn, the text (an ellipsis from a fallback
  // family, rounded advances) may reach a pixel or two further: cut narrower until it is drawn inside.
  const auto drawnWidth = [&](const QString& text) {
    return metrics.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), 0, text).width();
  };
  for (int narrower = width - 1; narrower > 0 && drawnWidth(shown) > width; --narrower) {
    shown = metrics.elidedText(identifier_, Qt::ElideMiddle, narrower);
  }
  if (shown != text()) setText(shown);
  setToolTip(shown == identifier_ ? QString() : identifier_);
}

}  // namespace lumarc
