#pragma once

// Where the window opens, and keeping where the user leaves it.
//
// Made before the window is first shown, it places the window: where the user left it last time (the
// preferences' window place), else at MainWindow::defaultSize, centred on the screen under the pointer (the
// primary screen where none is). Either way the window, its frame included, lies within the part of one
// existing screen that windows may use (QScreen::availableGeometry): a kept place on a screen that is gone
// moves to the screen that holds most of it or to the primary one, and a window larger than the screen is
// made as large as the screen, its smallest size giving way where the screen is smaller still. The frame the
// window manager draws is known only once the window is shown; the window is fitted again then.
//
// From then on, each move or resize of the window is kept in the preferences a moment after the user stops
// (kKeepDelay), and at once when the window closes: the place out of the maximised state, and whether it is
// maximised. Main thread only.

#include <QObject>
#include <QRect>
#include <QTimer>

class QWidget;

namespace lumarc {

class AppPreferences;

class WindowPlacement : public QObject {
 public:
  static constexpr int kKeepDelay = 400;  // milliseconds

  WindowPlacement(QWidget& window, AppPreferences& preferences);

  // Shows the window, maximised where it was left so.
  void show();
  // Keeps the window's place now.
  void keep();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();
  // Brings the window, frame included, back within its screen where it stands out of it.
  void fitToScreen();

  QWidget& window_;
  AppPreferences& preferences_;
  QTimer keeping_;
  bool fittedOnActivation_ = false;
};

}  // namespace lumarc
