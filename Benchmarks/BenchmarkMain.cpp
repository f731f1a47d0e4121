// The benchmark program's entry. The widget benchmarks draw with one QApplication, made here in the window's
// light look (on the offscreen platform when there is no display) and alive for exactly the benchmarks'
// run, so that the program ends as cleanly as it ran.

#include <benchmark/benchmark.h>

#include <QApplication>

#include "LumarcApp/Views/DesignSystem/WindowAppearance.hpp"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // The application gets a command line of its own: the benchmark options are not Qt's to read.
  int applicationArgc = 1;
  char name[] = "LumarcBenchmarks";
  char* applicationArgv[] = {name, nullptr};
  QApplication application(applicationArgc, applicationArgv);
  lumarc::applyAppearance(application, lumarc::ColorScheme::light);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
