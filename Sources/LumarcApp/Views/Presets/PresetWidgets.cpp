/*
 * Supplies small shared pieces for the preset views: a flat button with a symbol, an
 * accent-coloured look for a main button, and a red error line. A symbol button is made without
 * text; setSymbolTextButtonText adds it and can be called again when the language changes.
 */
#include "LumarcApp/Views/Presets/PresetWidgets.hpp"

#include <QHBoxLayout>
#include <QPushButton>

#include "LumarcApp/Views/Components/SymbolView.hpp"
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/DesignSystem/Symbol.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

namespace {

constexpr int kMinimumHeight = 32;
constexpr int kSymbolSize = 16;

}  // namespace

// Not auto-default, so Return in a surrounding dialog does not press it.
QPushButton* symbolTextButton(const QString& symbolName, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setFlat(true);
  button->setAutoDefault(false);
  button->setMinimumHeight(kMinimumHeight);
  button->setCursor(Qt::PointingHandCursor);
  // The symbol is drawn once, with the accent colour and pixel ratio the button has at this
  // moment.
  const QPixmap image = Symbol::named(symbolName).pixmap(QSize(kSymbolSize, kSymbolSize),
                                                        AppColor::accentText.in(button->palette()),
                                                        button->devicePixelRatioF());
  button->setIcon(QIcon(image));
  button->setIconSize(QSize(kSymbolSize, kSymbolSize));
  return button;
}

// Sets all three texts together so that none keeps an old language; only the visible label goes
// through buttonText.
void setSymbolTextButtonText(QPushButton& button, const QString& text) {
  button.setText(buttonText(text));
  button.setToolTip(text);
  button.setAccessibleName(text);
}

// Changes colours only and takes away the default role, so the button stands out without answering
// Return.
void makeProminent(QPushButton& button) {
  button.setAutoDefault(false);
  button.setDefault(false);
  QPalette colors = button.palette();
  // A disabled button keeps the ordinary disabled look, so that it reads as disabled.
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    // Starting from the button's own palette leaves its other colour roles as they were.
    colors.setColor(group, QPalette::Button, AppColor::accent.in(colors));
    colors.setColor(group, QPalette::ButtonText, AppColor::onSelection.in(colors));
  }
  button.setPalette(colors);
}

// The symbol is aligned to the top so that it stays beside the first line when a long message
// wraps.
ErrorLine::ErrorLine(QWidget* parent) : QWidget(parent) {
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  line->addWidget(new SymbolView(QStringLiteral("exclamationmark.circle"), 16, SystemColor::red, this), 0,
                  Qt::AlignTop);
  text_ = new TokenLabel({}, AppFont::secondary(), SystemColor::red, this);
  text_->setWordWrap(true);
  line->addWidget(text_, 1);
}

// Visibility is left to the caller: an empty text still leaves the symbol showing.
void ErrorLine::setText(const QString& text) {
  text_->setText(text);
}

QString ErrorLine::text() const {
  return text_->text();
}

}  // namespace lumarc
