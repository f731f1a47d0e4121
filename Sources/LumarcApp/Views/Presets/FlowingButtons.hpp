#pragma once

// A group of buttons that stand in a row, 10 apart, while the row fits the width, and otherwise one above
// the other in the same order, left-aligned.

#include <QWidget>
#include <vector>

class QAbstractButton;
class QBoxLayout;

namespace lumarc {

class FlowingButtons : public QWidget {
 public:
  FlowingButtons(const std::vector<QAbstractButton*>& buttons, int spacing, QWidget* parent = nullptr);

  bool isRow() const;
  // As narrow as the widest button: narrower than the row, the buttons stand one above the other.
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int rowWidth() const;

  std::vector<QAbstractButton*> buttons_;
  QBoxLayout* layout_;
};

}  // namespace lumarc
