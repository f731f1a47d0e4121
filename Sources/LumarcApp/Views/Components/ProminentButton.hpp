#pragma once

// The filled button of a page's or sheet's main action: the accent colour behind the text on the selection's
// foreground colour, in the appearance the button is drawn in. It never becomes a default button, so Return
// does not press it.

#include <QPushButton>

#include "LumarcApp/Views/DesignSystem/AppColor.hpp"

namespace lumarc {

class ProminentButton : public QPushButton {
 public:
  explicit ProminentButton(QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void tint();
  bool tinting_ = false;
};

}  // namespace lumarc
