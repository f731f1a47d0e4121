#pragma once

// A label in one of the design system's fonts and colours. Its text is plain text, never markup. The colour
// is an appearance pair, resolved against the label's palette whenever that palette changes, so the label
// follows a change of appearance on its own.

#include <QFont>
#include <QLabel>
#include <QString>

#include "LumarcApp/Views/DesignSystem/AppColor.hpp"

namespace lumarc {

class TokenLabel : public QLabel {
  Q_OBJECT

 public:
  TokenLabel(const QString& text, const QFont& font, AdaptiveColor color, QWidget* parent = nullptr);

  AdaptiveColor color() const noexcept { return color_; }
  void setColor(AdaptiveColor color);

  // Wraps at `width` at most: the label asks for the width of its text on one line, up to `width`, and for
  // the height of the text wrapped into the width it gets. 0 (the default) leaves QLabel's own sizing.
  void setWrapWidth(int width);
  QSize sizeHint() const override;
  int heightForWidth(int width) const override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void resolveColor();
  int widestWrapWidth() const;

  AdaptiveColor color_;
  int wrapWidth_ = 0;
};

}  // namespace lumarc
