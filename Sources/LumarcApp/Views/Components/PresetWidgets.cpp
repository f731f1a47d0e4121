/*
 * Builds a flat button of symbol and text, and a red message line. The button is made without a
 * text, so setSymbolTextButtonText has to follow, and again whenever the text changes.
 */
#include "LumarcApp/Views/Components/PresetWidgets.hpp"

#include <QHBoxLayout>
#include <QPushButton>

#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/SymbolView.hpp"
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/DesignSystem/Symbol.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

namespace {

constexpr int kSymbolSize = 16;

}  // namespace

QPushButton* symbolTextButton(const QString& symbolName, QWidget* parent) {
  auto* button = new ActionButton({}, ActionButton::Style::flat, symbolName, parent);
  button->setIconSize(QSize(kSymbolSize, kSymbolSize));
  return button;
}

void setSymbolTextButtonText(QPushButton& button, const QString& text) {
  // Only the button's face takes the text through buttonText; the tooltip and the accessible name
  // get it unaltered.
  button.setText(buttonText(text));
  button.setToolTip(text);
  button.setAccessibleName(text);
}

ErrorLine::ErrorLine(QWidget* parent) : QWidget(parent) {
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  // Aligned to the top, so that the symbol stays beside the first line when the message wraps.
  line->addWidget(new SymbolView(QStringLiteral("exclamationmark.circle"), 16, SystemColor::red, this), 0,
                  Qt::AlignTop);
  text_ = new TokenLabel({}, AppFont::secondary(), SystemColor::red, this);
  text_->setWordWrap(true);
  line->addWidget(text_, 1);
}

// An empty text leaves the symbol standing; hiding the whole line is up to the caller.
void ErrorLine::setText(const QString& text) {
  text_->setText(text);
}

QString ErrorLine::text() const {
  return text_->text();
}

}  // namespace lumarc
