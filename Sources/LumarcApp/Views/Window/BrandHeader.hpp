#pragma once

// The brand block at the top of the sidebar: the logo (48 x 48, hidden from assistive technologies) and, 10
// to its right, "鸾匣 Ombrel" in AppFont::heading over "鸾匣工作台" in AppFont::metadata, 3 apart, each on
// one line cut at the end; padded 14 on every side. Assistive technologies read it as one element named by
// both texts. The texts follow the language.

#include <QWidget>

namespace lumarc {

class OneLineLabel;

class BrandHeader : public QWidget {
  Q_OBJECT

 public:
  explicit BrandHeader(QWidget* parent = nullptr);

  const OneLineLabel& titleLabel() const noexcept { return *title_; }
  const OneLineLabel& subtitleLabel() const noexcept { return *subtitle_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();

  OneLineLabel* title_;
  OneLineLabel* subtitle_;
};

}  // namespace lumarc
