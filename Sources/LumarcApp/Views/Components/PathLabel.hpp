#pragma once

// A path or hash shown whole: selectable, in the code font, wrapping over as many lines as it needs. A path
// has no spaces to wrap at, so an invisible break opportunity follows every "/" on screen, and every 16th
// letter or digit of a longer run (a folder named by a hash); what the user copies (Ctrl+C or the context
// menu) is the text exactly as given, without them.

#include <array>
#include <cstddef>

#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

class PathLabel : public TokenLabel {
  Q_OBJECT

 public:
  PathLabel(const QString& text, const QFont& font, AdaptiveColor color, QWidget* parent = nullptr);

  // The text as given, without the break opportunities.
  const QString& plainText() const noexcept { return plain_; }
  // The selection as the user copies it.
  QString copiedSelection() const;

  int heightForWidth(int width) const override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QString plain_;
  // A layout asks a wrapping label for its height many times over at the same width while it settles; a plan
  // of hundreds of paths would measure each path's lines again every time.
  struct Measured {
    int width = -1;
    int height = 0;
  };
  mutable QFont measuredFont_;
  mutable QString measuredText_;
  mutable std::array<Measured, 4> measured_{};
  mutable std::size_t nextMeasured_ = 0;
};

}  // namespace lumarc
