#pragma once

// A path or hash shown whole: selectable, in the code font, wrapping over as many lines as it needs. A path
// has no spaces to wrap at, so an invisible break opportunity follows every "/" on screen; what the user
// copies (Ctrl+C or the context menu) is the text exactly as given, without them.

#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

class PathLabel : public TokenLabel {
 public:
  PathLabel(const QString& text, const QFont& font, AdaptiveColor color, QWidget* parent = nullptr);

  // The text as given, without the break opportunities.
  const QString& plainText() const noexcept { return plain_; }
  // The selection as the user copies it.
  QString copiedSelection() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QString plain_;
};

}  // namespace lumarc
