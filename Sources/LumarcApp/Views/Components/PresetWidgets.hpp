#pragma once

// Small widgets the presets and rule fragments pages and their editors build alike: a borderless button of a
// symbol and a text (the new-preset, new-fragment and add-connection buttons) and a red message line led by a
// warning symbol.

#include <QString>
#include <QWidget>

class QPushButton;

namespace lumarc {

class TokenLabel;

// Flat, at least 32 high, symbol tinted with the accent text colour. The text doubles as tooltip and
// accessible name.
QPushButton* symbolTextButton(const QString& symbolName, QWidget* parent);
void setSymbolTextButtonText(QPushButton& button, const QString& text);

// "exclamationmark.circle" and a wrapping text in AppFont::secondary, red; the text is shown as passed.
class ErrorLine : public QWidget {
 public:
  explicit ErrorLine(QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const;

 private:
  TokenLabel* text_;
};

}  // namespace lumarc
