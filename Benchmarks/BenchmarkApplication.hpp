#pragma once

// The QApplication of the widget benchmarks, made once per run in the window's light look. Without a display
// the benchmarks draw on the offscreen platform.

#include <QApplication>
#include <memory>

#include "LumarcApp/Views/DesignSystem/WindowAppearance.hpp"

namespace lumarc::benchmarks {

inline QApplication& application() {
  static int argc = 1;
  static char name[] = "LumarcBenchmarks";
  static char* argv[] = {name, nullptr};
  static const std::unique_ptr<QApplication> instance = [] {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    auto made = std::make_unique<QApplication>(argc, argv);
    applyAppearance(*made, ColorScheme::light);
    return made;
  }();
  return *instance;
}

}  // namespace lumarc::benchmarks
