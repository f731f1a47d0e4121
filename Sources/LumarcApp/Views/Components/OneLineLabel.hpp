#pragma once

// A TokenLabel that stays on one line: offered less width than its text needs, it shows the text cut at the
// end with an ellipsis (an IdentifierLabel cuts in the middle, or at the start where it names a path: whole
// leading folders go first, "…/collection/skills"); its tooltip and accessible name then still hold
// the whole text. It asks for the width of the whole text but accepts any width down to an ellipsis, and cuts
// again when its width or font changes.
//
// LineLimitedLabel is its wrapping kin: the text wraps into the width it gets, and past `lines` lines the
// last one shown ends in an ellipsis, with the whole text in the tooltip. It asks for the height of the lines
// it shows, so a layout never cuts the foot of the last one.

#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

class OneLineLabel : public TokenLabel {
 public:
  OneLineLabel(const QString& text, const QFont& font, AdaptiveColor color, QWidget* parent = nullptr);

  const QString& fullText() const noexcept { return fullText_; }
  void setFullText(const QString& text);
  bool isCut() const { return text() != fullText_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  OneLineLabel(const QString& text, const QFont& font, AdaptiveColor color, int lines, Qt::TextElideMode cut,
               QWidget* parent);

  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  // What the tooltip holds while `shown` is drawn: the whole text where it is cut, else nothing.
  virtual QString toolTipFor(const QString& shown) const { return shown == fullText_ ? QString() : fullText_; }
  // Cuts the text again for the current width.
  void fit();

 private:
  QString shownText(int width) const;

  int lines_;
  Qt::TextElideMode cut_;
  QString fullText_;
};

class LineLimitedLabel : public OneLineLabel {
 public:
  LineLimitedLabel(const QString& text, const QFont& font, AdaptiveColor color, int lines, QWidget* parent = nullptr)
      : OneLineLabel(text, font, color, lines, Qt::ElideRight, parent) {}
};

}  // namespace lumarc
