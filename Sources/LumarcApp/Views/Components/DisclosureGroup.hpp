#pragma once

// A collapsible section whose whole header row opens and closes it: a click anywhere on the row (right of
// the label text too), Space, or the arrow keys while the header has keyboard focus (right opens, left
// closes; both keys are consumed even when the state already matches, so they go no further). The header
// shows a chevron, down while open and right while closed, left of the caller's label; it is at least 32
// pixels high. While open, the content is shown below the header at full width. Nothing animates.
//
// The group holds its expansion state (isExpanded, false at first) and reports every change through
// expandedChanged, so a page can keep it wherever it keeps its state. Assistive technologies see the header
// as an expandable control with the label as its name, expanded or collapsed, that "press" toggles.

#include <QAbstractButton>
#include <QWidget>

namespace lumarc {

class DisclosureHeader : public QAbstractButton {
  Q_OBJECT

 public:
  explicit DisclosureHeader(QWidget* label, QWidget* parent = nullptr);

  QWidget* label() const noexcept { return label_; }
  // The label's text as assistive technologies read it: the accessible name when one is set, else the
  // text of the label when it is a QLabel.
  QString accessibleLabel() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool hitButton(const QPoint& position) const override;

 private:
  QWidget* label_;
};

class DisclosureGroup : public QWidget {
  Q_OBJECT

 public:
  // Takes both widgets over; the content starts hidden.
  DisclosureGroup(QWidget* label, QWidget* content, QWidget* parent = nullptr);

  bool isExpanded() const;
  void setExpanded(bool expanded);

  DisclosureHeader* header() const noexcept { return header_; }
  QWidget* content() const noexcept { return content_; }

 signals:
  void expandedChanged(bool expanded);

 private:
  DisclosureHeader* header_;
  QWidget* content_;
};

}  // namespace lumarc
