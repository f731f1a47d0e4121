#pragma once

// A plain button showing only a symbol: no bezel and no highlight of its own, a fixed square frame that is
// all hit area, the symbol centred in it at `symbolSize` pixels in a colour pair of the design system. The
// accessible name and the tooltip are the caller's (translated) texts.

#include <QAbstractButton>
#include <QString>

#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/Symbol.hpp"

namespace lumarc {

class SymbolButton : public QAbstractButton {
 public:
  SymbolButton(const QString& symbolName, int frameSize, int symbolSize, AdaptiveColor color,
               QWidget* parent = nullptr);

  const Symbol& symbol() const noexcept { return symbol_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& position) const override;

 private:
  Symbol symbol_;
  int symbolSize_;
  AdaptiveColor color_;
};

}  // namespace lumarc
