#pragma once

// A push button of a page or sheet in one of four styles, optionally led by a symbol:
//   plain        the platform's own button
//   prominent    filled with AppColor::accent, its text and symbol in AppColor::onSelection
//   destructive  the platform's button with its text and symbol in red
//   flat         no bezel, at least 32 high, a pointing cursor, its symbol in AppColor::accentText (an
//                "add" or "new" action beside a list)
// The symbol is tinted like the text (or as setSymbolTint says) and every colour follows the appearance: it is
// resolved again on every palette change, so a live switch re-tints text and symbol. The button never becomes
// a dialog's default button (Return does not press it) unless the caller says so. The text is shown as passed
// (callers translate it); "&" is shown as it stands. A bezelled button that is no segment keeps
// textSidePadding beside its text (and symbol) on either side: the platform's button leaves 4 beside a long
// text, which reads as none.

#include <QPushButton>
#include <optional>

#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/Symbol.hpp"

namespace lumarc {

class ActionButton : public QPushButton {
  Q_OBJECT

 public:
  enum class Style { plain, prominent, destructive, flat };
  static constexpr int textSidePadding = 8;

  ActionButton(const QString& text, Style style = Style::plain, const QString& symbolName = {},
               QWidget* parent = nullptr);

  void setLabel(const QString& text);
  Style buttonStyle() const noexcept { return style_; }
  // The plain and flat styles only: the text and symbol in `color` instead of the palette's button text.
  void setTint(AdaptiveColor color);
  // The symbol alone in `color`; an empty name shows none.
  void setSymbol(const QString& symbolName);
  void setSymbolTint(AdaptiveColor color);

  QSize sizeHint() const override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void applyLook();

  Style style_;
  std::optional<Symbol> symbol_;
  std::optional<AdaptiveColor> tint_;
  std::optional<AdaptiveColor> symbolTint_;
  bool applying_ = false;
};

}  // namespace lumarc
