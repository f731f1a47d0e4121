#pragma once

// A check box that shows a value held elsewhere and keeps none of its own: a click (or Space) does not
// change the mark but asks for the other value through toggleRequested; the mark changes only when the
// holder of the value reports it back through setChecked. So the box never shows a value the holder has
// not taken (an update service that stores the setting first, or refuses it).

#include <QCheckBox>

namespace lumarc {

class ObservedToggle : public QCheckBox {
  Q_OBJECT

 public:
  using QCheckBox::QCheckBox;

 signals:
  void toggleRequested(bool wanted);

 protected:
  void nextCheckState() override;
};

}  // namespace lumarc
