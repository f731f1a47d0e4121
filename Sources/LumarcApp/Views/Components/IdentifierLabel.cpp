/*
 * Shows an identifier on one line and decides what a copy of it takes. The choice turns on whole_:
 * it holds the complete identifier only while setShortenedIdentifier shows just the start, and is
 * empty otherwise, when fullText() is the identifier.
 */
#include "LumarcApp/Views/Components/IdentifierLabel.hpp"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

#include "LumarcApp/Model/Text/L10n.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

IdentifierLabel::IdentifierLabel(const QString& identifier, const QFont& font, AdaptiveColor color, QWidget* parent)
    : IdentifierLabel(identifier, font, color, Qt::ElideMiddle, parent) {}

IdentifierLabel::IdentifierLabel(const QString& identifier, const QFont& font, AdaptiveColor color,
                                 Qt::TextElideMode cut, QWidget* parent)
    : OneLineLabel(identifier, font, color, 1, cut, parent) {
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

QString IdentifierLabel::copiedText() const {
  // A selection counts only while the label shows everything; otherwise it could hold an ellipsis
  // or a mere part of the start.
  return !isCut() && whole_.isEmpty() && hasSelectedText() ? selectedText() : identifier();
}

void IdentifierLabel::setShortenedIdentifier(const QString& identifier, qsizetype digits) {
  const QString shown = identifier.left(digits);
  // With 7 digits, a 40-character commit shows 7 and keeps all 40 in whole_; an identifier of 7
  // characters or fewer leaves whole_ empty.
  whole_ = shown == identifier ? QString() : identifier;
  setFullText(shown);
  setAccessibleName(identifier);
}

QString IdentifierLabel::toolTipFor(const QString& shown) const {
  return whole_.isEmpty() ? OneLineLabel::toolTipFor(shown) : whole_;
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
  QAction* copyIdentifier = copiedIdentifier_.isEmpty() ? nullptr : menu.addAction(L10n::text(u"拷贝技能标识"_s));
  const QAction* chosen = menu.exec(event->globalPos());
  // chosen is null when the menu is dismissed and copyIdentifier is null when its entry was not
  // offered; without the null check the two would match and overwrite the clipboard.
  if (chosen != nullptr && chosen == copyIdentifier) QGuiApplication::clipboard()->setText(copiedIdentifier_);
  if (chosen == copy) QGuiApplication::clipboard()->setText(selectedText());
  if (chosen == copyAll) QGuiApplication::clipboard()->setText(identifier());
}

}  // namespace lumarc
