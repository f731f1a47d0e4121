#pragma once

// The frame of one section of a page: the caller's widgets stacked top to bottom, 14 apart, padded 20 on
// every side, on a rounded rectangle (radius 14) filled with AppColor::surface and outlined in
// AppColor::border, 1 pixel wide. An emphasised card stands out instead: AppColor::accentSoft fill and an
// AppColor::accent outline at 22 % opacity. The card takes the full width it is offered.
//
//   auto* card = new SurfaceCard(false, page);
//   card->contentLayout()->addWidget(new KeyValueLine(...));

#include <QVBoxLayout>
#include <QWidget>

namespace lumarc {

class SurfaceCard : public QWidget {
 public:
  explicit SurfaceCard(bool emphasis = false, QWidget* parent = nullptr);

  bool emphasis() const noexcept { return emphasis_; }
  QVBoxLayout* contentLayout() const noexcept { return content_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool emphasis_;
  QVBoxLayout* content_;
};

}  // namespace lumarc
