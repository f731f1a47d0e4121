#pragma once

// A text led by its symbol, both in one colour pair: the symbol 2 taller than the font's pixel size, 8 before
// the text, both centred on one line; or, with word wrap on, the text wrapping over as many lines as the
// width needs and the symbol beside its first line. The text is shown as passed (callers translate it).

#include <QFont>
#include <QString>
#include <QWidget>

#include "LumarcApp/Views/DesignSystem/AppColor.hpp"

namespace lumarc {

class SymbolView;
class TokenLabel;

class SymbolLabel : public QWidget {
  Q_OBJECT

 public:
  SymbolLabel(const QString& symbolName, const QString& text, const QFont& font, AdaptiveColor color,
              QWidget* parent = nullptr);

  void setText(const QString& text);
  void setWordWrap(bool wrap);
  const TokenLabel& textLabel() const noexcept { return *text_; }
  const SymbolView& symbolView() const noexcept { return *symbol_; }

 private:
  SymbolView* symbol_;
  TokenLabel* text_;
};

}  // namespace lumarc
