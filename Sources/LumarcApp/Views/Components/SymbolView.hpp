#pragma once

// A symbol image on its own, drawn in a square of `size` pixels in a colour pair of the design system; it
// takes no input and is hidden from assistive technologies' reading of the page's texts (it has no name).
// The symbol is looked up when the view is built (Symbol::named throws for an unknown name).

#include <QString>
#include <QWidget>

#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/Symbol.hpp"

namespace lumarc {

class SymbolView : public QWidget {
  Q_OBJECT

 public:
  SymbolView(const QString& symbolName, int size, AdaptiveColor color, QWidget* parent = nullptr);

  const Symbol& symbol() const noexcept { return symbol_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Symbol symbol_;
  AdaptiveColor color_;
};

}  // namespace lumarc
