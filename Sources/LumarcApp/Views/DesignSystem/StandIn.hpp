#pragma once

// The answer a test gives in advance to a question the window would otherwise put to the user in a dialog
// (a confirmation, a folder chooser), so that no test waits on one. While a StandIn<Answer> lives,
// current() is its answer; when it goes, the one it replaced is back, so stand-ins nest. Without one,
// current() is empty and the dialog is shown. One answer per kind of question (the Answer type); main
// thread only.
//
//   const FolderChooser::StandIn next([](bool) { return QStringList{folder}; });

#include <utility>

#include "LumarcApp/Views/DesignSystem/MainThread.hpp"

namespace lumarc {

template <class Answer>
class StandIn {
 public:
  explicit StandIn(Answer answer) : previous_(std::exchange(slot(), std::move(answer))) {
    assertMainThread();
  }
  ~StandIn() { slot() = std::move(previous_); }
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  // The answer of the latest living stand-in; empty without one.
  static const Answer& current() {
    assertMainThread();
    return slot();
  }

 private:
  static Answer& slot() {
    // Set only by tests, through a StandIn, on the main thread.
    static Answer answer;
    return answer;
  }

  Answer previous_;
};

}  // namespace lumarc
