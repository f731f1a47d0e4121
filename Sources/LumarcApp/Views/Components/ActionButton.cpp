#include "LumarcApp/Views/Components/ActionButton.hpp"

#include <QEvent>

#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"

namespace lumarc {

namespace {

constexpr int kSymbolSize = 15;

}  // namespace

ActionButton::ActionButton(const QString& text, Style style, const QString& symbolName, QWidget* parent)
    : QPushButton(buttonText(text), parent), style_(style) {
  if (!symbolName.isEmpty()) symbol_ = Symbol::named(symbolName);
  setAutoDefault(false);
  setDefault(false);
  setIconSize({kSymbolSize, kSymbolSize});
  applyLook();
}

void ActionButton::setLabel(const QString& text) { setText(buttonText(text)); }

void ActionButton::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  if (applying_) return;
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange) applyLook();
}

void ActionButton::applyLook() {
  // Setting the palette below sends a palette change of its own.
  applying_ = true;
  const ColorScheme scheme = colorSchemeOf(parentWidget() ? parentWidget()->palette() : palette());
  QColor textColor = palette().color(QPalette::Active, QPalette::ButtonText);
  if (style_ != Style::plain) {
    QPalette look = palette();
    const QColor tint =
        style_ == Style::prominent ? AppColor::onSelection.resolved(scheme) : SystemColor::red.resolved(scheme);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      look.setColor(group, QPalette::ButtonText, tint);
      if (style_ == Style::prominent) look.setColor(group, QPalette::Button, AppColor::accent.resolved(scheme));
    }
    setPalette(look);
    textColor = tint;
  }
  if (!isEnabled()) textColor = palette().color(QPalette::Disabled, QPalette::ButtonText);
  if (symbol_) setIcon(QIcon(symbol_->pixmap({kSymbolSize, kSymbolSize}, textColor, devicePixelRatioF())));
  applying_ = false;
}

}  // namespace lumarc
