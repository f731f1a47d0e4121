/*
 * Works out the look of a push button from its style, its tints and the current colour scheme. The
 * setters store a value and hand over to applyLook, which writes the text colour into the button's
 * palette and draws the symbol anew as an icon. Palette and enabled changes reach applyLook
 * through changeEvent, and applying_ keeps the two from calling each other in turn.
 */
#include "LumarcApp/Views/Components/ActionButton.hpp"

#include <QEvent>
#include <algorithm>

#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kSymbolSize = 15;
constexpr int kFlatMinimumHeight = 32;

}  // namespace

ActionButton::ActionButton(const QString& text, Style style, const QString& symbolName, QWidget* parent)
    : QPushButton(buttonText(text), parent), style_(style) {
  if (!symbolName.isEmpty()) symbol_ = Symbol::named(symbolName);
  setAutoDefault(false);
  setDefault(false);
  setIconSize({kSymbolSize, kSymbolSize});
  if (style_ == Style::flat) {
    setFlat(true);
    setMinimumHeight(kFlatMinimumHeight);
    setCursor(Qt::PointingHandCursor);
    symbolTint_ = AppColor::accentText;
  }
  applyLook();
}

void ActionButton::setLabel(const QString& text) { setText(buttonText(text)); }

void ActionButton::setTint(AdaptiveColor color) {
  tint_ = color;
  applyLook();
}

void ActionButton::setSymbol(const QString& symbolName) {
  symbol_.reset();
  if (!symbolName.isEmpty()) symbol_ = Symbol::named(symbolName);
  // applyLook only ever sets an icon, so without this the old one would stay after the symbol is
  // gone.
  if (!symbol_) setIcon(QIcon());
  applyLook();
}

void ActionButton::setSymbolTint(AdaptiveColor color) {
  symbolTint_ = color;
  applyLook();
}

QSize ActionButton::sizeHint() const {
  QSize size = QPushButton::sizeHint();
  if (style_ == Style::flat || isCheckable() || text().isEmpty()) return size;
  // The spacing Qt's push button puts between its symbol and its text.
  constexpr int kSymbolSpacing = 4;
  // A symbol adds 15 + 4 = 19, so a 60 wide text asks for at least 19 + 60 + 2 * 8 = 95; a wider
  // platform hint wins.
  const int symbol = icon().isNull() ? 0 : iconSize().width() + kSymbolSpacing;
  const int shown = fontMetrics().horizontalAdvance(QString(text()).replace(u"&&"_s, u"&"_s));
  size.setWidth(std::max(size.width(), symbol + shown + 2 * textSidePadding));
  return size;
}

void ActionButton::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  if (applying_) return;
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange) applyLook();
}

void ActionButton::applyLook() {
  // Setting the palette below sends a palette change of its own.
  applying_ = true;
  // The parent's palette is preferred because this button's own may already carry a tint written
  // below.
  const ColorScheme scheme = colorSchemeOf(parentWidget() ? parentWidget()->palette() : palette());
  std::optional<QColor> tint;
  if (style_ == Style::prominent) tint = AppColor::onSelection.resolved(scheme);
  if (style_ == Style::destructive) tint = SystemColor::red.resolved(scheme);
  if (tint_ && (style_ == Style::plain || style_ == Style::flat)) tint = tint_->resolved(scheme);
  QColor textColor = palette().color(QPalette::Active, QPalette::ButtonText);
  if (tint) {
    QPalette look = palette();
    // The disabled group is left alone, so a disabled button keeps the platform's dimmed text; the
    // symbol takes that same colour further down, even over symbolTint_.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      look.setColor(group, QPalette::ButtonText, *tint);
      if (style_ == Style::prominent) look.setColor(group, QPalette::Button, AppColor::accent.resolved(scheme));
    }
    setPalette(look);
    textColor = *tint;
  }
  QColor symbolColor = symbolTint_ ? symbolTint_->resolved(scheme) : textColor;
  if (!isEnabled()) symbolColor = palette().color(QPalette::Disabled, QPalette::ButtonText);
  if (symbol_) setIcon(QIcon(symbol_->pixmap({kSymbolSize, kSymbolSize}, symbolColor, devicePixelRatioF())));
  applying_ = false;
}

}  // namespace lumarc
