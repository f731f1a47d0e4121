#pragma once

// The QApplication of the widget benchmarks. The benchmark program's main() (BenchmarkMain.cpp) makes it on
// its stack before any benchmark runs and destroys it before the program's statics go: an application object
// that outlives Qt's own statics crashes the program at exit, and a benchmark run that ends in a crash hides
// the crashes that matter.

#include <QApplication>
#include <cassert>

namespace lumarc::benchmarks {

inline QApplication& application() {
  auto* made = qobject_cast<QApplication*>(QCoreApplication::instance());
  assert(made != nullptr && "the benchmark program's main() makes the application");
  return *made;
}

}  // namespace lumarc::benchmarks
