#pragma once

// A row of small items (badges) that keeps them on one line while they fit and otherwise carries the rest
// over to further lines, left-aligned, each item at its preferred size (one wider than the whole width gets
// the width). Items lie `spacing` apart on a line and lines `spacing` apart; an item on a line is centred
// on the line's height. The layout's height follows its width, so a narrow page grows the row instead of
// cutting its texts.

#include <QLayout>
#include <memory>
#include <vector>

namespace lumarc {

class FlowLayout : public QLayout {
 public:
  explicit FlowLayout(int spacing, QWidget* parent = nullptr);
  ~FlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;

  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // Lays the items out in `rect` (only measured unless `apply`); returns the height used.
  int arrange(const QRect& rect, bool apply) const;

  std::vector<std::unique_ptr<QLayoutItem>> items_;
  int gap_;
};

}  // namespace lumarc
