#pragma once

// A card's title row: a name, and beside it on the right what acts on it or says its state (a button, a
// badge). The two stand side by side while every word of the name fits whole beside it; otherwise the button
// or badge goes under the name, at the left, and the name takes the row's whole width, so that a long name
// is read whole rather than broken at its hyphens or cut. Takes both widgets over.

#include <QWidget>

namespace lumarc {

class NameLabel;

class NameBesideAction : public QWidget {
 public:
  static constexpr int kSpacing = 12;

  NameBesideAction(NameLabel* name, QWidget* action, QWidget* parent = nullptr);

  NameLabel& name() const noexcept { return *name_; }
  // The action stands beside the name at `width`.
  bool besideAt(int width) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();

  NameLabel* name_;
  QWidget* action_;
};

}  // namespace lumarc
