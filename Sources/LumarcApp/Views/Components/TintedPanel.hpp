#pragma once

// A panel that asks for attention in one colour, as a status badge of that tone does: a rounded rectangle
// (radius 10) filled with the colour at 10 % opacity and edged in it, 1 pixel wide, its content padded 12 on
// every side. The colour follows the appearance. A question waiting for the user's answer and the line that
// says plans are waiting stand on one.
//
//   auto* panel = new TintedPanel(SystemColor::orange, parent);
//   panel->contentLayout()->addWidget(...);

#include <QHBoxLayout>
#include <QWidget>

#include "LumarcApp/Views/DesignSystem/AppColor.hpp"

namespace lumarc {

class TintedPanel : public QWidget {
 public:
  explicit TintedPanel(AdaptiveColor color, QWidget* parent = nullptr);

  // Left to right: a symbol, then the texts and controls.
  QHBoxLayout* contentLayout() const noexcept { return content_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AdaptiveColor color_;
  QHBoxLayout* content_;
};

}  // namespace lumarc
