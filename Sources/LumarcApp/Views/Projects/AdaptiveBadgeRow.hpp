#pragma once

// Badges side by side (spacing 8, centred) while they fit the width the row is given, otherwise stacked at
// the leading edge (spacing 6). Each badge keeps its ideal size.

#include <QWidget>
#include <vector>

class QBoxLayout;

namespace lumarc {

class AdaptiveBadgeRow : public QWidget {
 public:
  explicit AdaptiveBadgeRow(QWidget* parent = nullptr);

  // Takes the badge over.
  void addBadge(QWidget* badge);
  bool isStacked() const noexcept { return stacked_; }
  // As narrow as the widest badge: given less than the row needs, the badges stack.
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange(int width);

  QBoxLayout* layout_;
  std::vector<QWidget*> badges_;
  bool stacked_ = false;
};

}  // namespace lumarc
