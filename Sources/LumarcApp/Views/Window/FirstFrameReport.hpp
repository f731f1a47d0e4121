#pragma once

// A seam for the tests and benchmarks that run the real program: they cannot see the screen, so the program
// tells them when it has drawn its first window. Chosen by the environment variable LUMARC_FIRST_FRAME:
//
//   unset       nothing is watched or written (what a user runs)
//   "report"    once the watched window has painted its first frame, the line "lumarc: first frame painted"
//               is written to the standard output
//   "close"     the same, and then the window is closed (a refused launch's message box too), so a run can
//               be timed from start to first frame, or a dialog that waits for the user ends by itself
//
// Any other value counts as unset. Main thread only.

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace lumarc {

class FirstFrameReport : public QObject {
 public:
  enum class Mode { off, report, close };

  static inline constexpr const char* variable = "LUMARC_FIRST_FRAME";
  static inline constexpr const char* line = "lumarc: first frame painted";

  static Mode modeFromEnvironment();

  explicit FirstFrameReport(Mode mode, QObject* parent = nullptr) : QObject(parent), mode_(mode) {}

  // Watches `window` (until its first frame) when the mode is not off.
  void watch(QWidget& window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void report();

  Mode mode_;
  QPointer<QWidget> window_;
  bool reported_ = false;
};

}  // namespace lumarc
