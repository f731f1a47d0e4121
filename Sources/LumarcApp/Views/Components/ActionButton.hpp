#pragma once

// A push button of a page or sheet in one of three styles, optionally led by a symbol:
//   plain        the platform's own button
//   prominent    filled with AppColor::accent, its text and symbol in AppColor::onSelection
//   destructive  the platform's button with its text and symbol in red
// The symbol is tinted like the text and follows the appearance. The button never becomes a dialog's
// default button (Return does not press it) unless the caller says so. The text is shown as passed (callers
// translate it); "&" is shown as it stands.

#include <QPushButton>
#include <optional>

#include "LumarcApp/Views/DesignSystem/Symbol.hpp"

namespace lumarc {

class ActionButton : public QPushButton {
  Q_OBJECT

 public:
  enum class Style { plain, prominent, destructive };

  ActionButton(const QString& text, Style style = Style::plain, const QString& symbolName = {},
               QWidget* parent = nullptr);

  void setLabel(const QString& text);
  Style buttonStyle() const noexcept { return style_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void applyLook();

  Style style_;
  std::optional<Symbol> symbol_;
  bool applying_ = false;
};

}  // namespace lumarc
