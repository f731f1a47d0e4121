#pragma once

// The look of a field the user types into, for a field built of several widgets (a search line beside its
// buttons): the window colour in a rounded rectangle (radius 8) edged inside with 1 pixel of
// SystemColor::fieldEdge, 2 pixels of AppColor::accent while the line inside has the keyboard focus.
//
//   paintFieldBox   draws that look into `rect`, resolved against `palette`
//   FieldBox        a container that draws it behind its children, following the focus of `line`

#include <QPalette>
#include <QRectF>
#include <QWidget>

class QLineEdit;
class QPainter;

namespace lumarc {

void paintFieldBox(QPainter& painter, const QRectF& rect, const QPalette& palette, bool focused);

class FieldBox : public QWidget {
 public:
  explicit FieldBox(QWidget* parent = nullptr);

  // The line whose focus the edge shows; its own frame and fill give way to the box's.
  void setLine(QLineEdit& line);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* line_ = nullptr;
};

}  // namespace lumarc
