/*
 * Colours a push button through its own palette and does so again whenever that palette changes,
 * such as on a switch between light and dark.
 */
#include "LumarcApp/Views/Components/ProminentButton.hpp"

#include <QEvent>

namespace lumarc {

ProminentButton::ProminentButton(QWidget* parent) : QPushButton(parent) {
  setAutoDefault(false);
  setDefault(false);
  setMinimumHeight(32);
  tint();
}

void ProminentButton::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  if (event->type() == QEvent::PaletteChange && !tinting_) tint();
}

void ProminentButton::tint() {
  // setPalette sends another PaletteChange before it returns; without this flag changeEvent would
  // call tint again without end.
  tinting_ = true;
  QPalette palette = this->palette();
  const QColor accent = AppColor::accent.in(palette);
  const QColor text = AppColor::onSelection.in(palette);
  // The Disabled group is left alone, so a disabled button does not take the accent.
  palette.setColor(QPalette::Active, QPalette::Button, accent);
  palette.setColor(QPalette::Inactive, QPalette::Button, accent);
  palette.setColor(QPalette::Active, QPalette::ButtonText, text);
  palette.setColor(QPalette::Inactive, QPalette::ButtonText, text);
  setPalette(palette);
  tinting_ = false;
}

}  // namespace lumarc
