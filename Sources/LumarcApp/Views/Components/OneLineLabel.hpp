#pragma once

// A TokenLabel that stays on one line: offered less width than its text needs, it shows the text cut at the
// end with an ellipsis; its tooltip and accessible name then still hold the whole text. It asks for the
// width of the whole text but accepts any width down to an ellipsis.

#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

class OneLineLabel : public TokenLabel {
 public:
  OneLineLabel(const QString& text, const QFont& font, AdaptiveColor color, QWidget* parent = nullptr);

  const QString& fullText() const noexcept { return fullText_; }
  void setFullText(const QString& text);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fit();

  QString fullText_;
};

}  // namespace lumarc
