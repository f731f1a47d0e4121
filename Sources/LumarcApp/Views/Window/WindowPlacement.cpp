/*
 * Sets a window's geometry before it is shown, then watches its events to correct and record it.
 * Both fitting steps pass the wanted rectangle, the frame and the screen areas to fitIntoScreens
 * and apply what comes back. Moves and resizes share one single-shot timer whose timeout writes
 * the preference; closing writes it directly.
 */
#include "LumarcApp/Views/Window/WindowPlacement.hpp"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "LumarcApp/Model/Preferences/AppPreferences.hpp"
#include "LumarcApp/Views/Components/ScreenRoom.hpp"

namespace lumarc {

namespace {

QRect primaryArea() {
  const QScreen* primary = QGuiApplication::primaryScreen();
  return primary != nullptr ? primary->availableGeometry() : QRect();
}

// A first window opens where the user is looking.
QRect areaUnderPointer() {
  const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  return screen != nullptr ? screen->availableGeometry() : primaryArea();
}

}  // namespace

WindowPlacement::WindowPlacement(QWidget& window, AppPreferences& preferences)
    : window_(window), preferences_(preferences) {
  keeping_.setSingleShot(true);
  keeping_.setInterval(kKeepDelay);
  connect(&keeping_, &QTimer::timeout, this, &WindowPlacement::keep);
  place();
  window_.installEventFilter(this);
}

void WindowPlacement::show() {
  const std::optional<AppPreferences::WindowPlace> kept = preferences_.windowPlace();
  if (kept && kept->maximized) {
    window_.showMaximized();
  } else {
    window_.show();
  }
}

void WindowPlacement::keep() {
  // Drops a pending timeout, so a close soon after a move writes once.
  keeping_.stop();
  preferences_.setWindowPlace({window_.normalGeometry(), window_.isMaximized()});
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_) {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
        // Each event restarts the timer: moves at 0, 100 and 300 ms give one write at about 700
        // ms.
        if (window_.isVisible()) keeping_.start();
        break;
      case QEvent::Close:
        keep();
        break;
      case QEvent::Show:
        // The window manager's frame is known once the window stands on the screen.
        QTimer::singleShot(0, this, &WindowPlacement::fitToScreen);
        break;
      case QEvent::WindowActivate:
        if (!fittedOnActivation_) {
          fittedOnActivation_ = true;
          fitToScreen();
        }
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

void WindowPlacement::place() {
  const std::optional<AppPreferences::WindowPlace> kept = preferences_.windowPlace();
  QRect wanted = kept ? kept->geometry : QRect(QPoint(), window_.size());
  if (!kept) wanted.moveCenter(areaUnderPointer().center());
  const QRect placed = fitIntoScreens(wanted, windowFrame(window_), availableScreenAreas(),
                                      kept ? primaryArea() : areaUnderPointer());
  // The minimum goes down first, because Qt would hold setGeometry to the old one: a minimum of
  // 900x600 with a placed size of 800x700 becomes 800x600.
  window_.setMinimumSize(window_.minimumSize().boundedTo(placed.size()));
  window_.setGeometry(placed);
}

void WindowPlacement::fitToScreen() {
  // The call deferred from Show may find the window hidden again; a maximised or full-screen
  // window keeps the geometry that state gives it.
  if (!window_.isVisible() || window_.isMaximized() || window_.isFullScreen()) return;
  const QRect now = window_.geometry();
  const QRect placed = fitIntoScreens(now, windowFrame(window_), availableScreenAreas(), primaryArea());
  window_.setMinimumSize(window_.minimumSize().boundedTo(placed.size()));
  if (placed != now) window_.setGeometry(placed);
}

}  // namespace lumarc
