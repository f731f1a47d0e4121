/*
 * Prints one line once a watched window has first painted. An event filter notices the paint, a
 * zero timer puts off the output, and the filter is then removed. With the mode off no filter is
 * installed.
 */
#include "LumarcApp/Views/Window/FirstFrameReport.hpp"

#include <QEvent>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace lumarc {

FirstFrameReport::Mode FirstFrameReport::modeFromEnvironment() {
  const char* value = std::getenv(variable);
  if (value == nullptr) return Mode::off;
  const std::string_view mode(value);
  if (mode == "report") return Mode::report;
  if (mode == "close") return Mode::close;
  return Mode::off;
}

void FirstFrameReport::watch(QWidget& window) {
  if (mode_ == Mode::off) return;
  window_ = &window;
  reported_ = false;
  window.installEventFilter(this);
}

bool FirstFrameReport::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Paint && !reported_) {
    // Set at the paint, not in report(), so a second paint before the timer fires cannot queue a
    // second line.
    reported_ = true;
    // The paint event comes before the frame reaches the screen: report once this round of painting is done.
    QTimer::singleShot(0, this, &FirstFrameReport::report);
  }
  return QObject::eventFilter(watched, event);
}

void FirstFrameReport::report() {
  std::fputs(line, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  // The QPointer is null if the window was destroyed while the timer was pending.
  if (window_) {
    window_->removeEventFilter(this);
    if (mode_ == Mode::close) window_->close();
  }
}

}  // namespace lumarc
