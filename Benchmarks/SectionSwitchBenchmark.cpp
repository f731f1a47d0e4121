// A section switch in the main window, for each section, until the new page is painted, against its anchor
// measured in the same run: a repaint of the same window with nothing changed. Counter "ratio": switch time
// over repaint time; "switch_ms" the switch itself.
//
// Each round starts from another section (projects, or skills when projects is the target), so the old page
// is removed and the new one made, laid out and painted; the pages left for deletion are deleted outside the
// timing. The window is the program's, at its starting size, with 1,000 skills in the sidebar.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>

#include "BenchmarkApplication.hpp"
#include "BenchmarkSkillFolders.hpp"
#include "LumarcApp/Model/Preferences/AppPreferences.hpp"
#include "LumarcApp/Model/Updates/AppUpdates.hpp"
#include "LumarcApp/Model/Text/LanguageSource.hpp"
#include "LumarcApp/Views/Window/MainWindow.hpp"
#include "LumarcApp/Views/Window/MainWindowState.hpp"
#include "LumarcApp/Views/Window/WindowModelBinding.hpp"
#include "LumarcAppTests/TestSupport/ModelHomes.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

// Everything is painted now: posted layouts are done first, as the event loop would before painting.
void paintNow(QWidget& window) {
  QCoreApplication::processEvents();
  window.repaint();
}

void BM_SectionSwitch(benchmark::State& state) {
  benchmarks::application();
  const NavigationItem target = kAllNavigationItems.at(static_cast<std::size_t>(state.range(0)));
  const NavigationItem start =
      target == NavigationItem::projects ? NavigationItem::skills : NavigationItem::projects;
  testing::TemporaryDirectory folder;
  AppPreferences preferences(std::make_unique<QSettings>(
      QString::fromStdString((folder / "Lumarc.ini").string()), QSettings::IniFormat));
  const LanguageSource::Following language = LanguageSource::follow(preferences);
  AppUpdates updates({}, {});
  testing::ModelHomes homes;
  std::vector<SkillEntry> skills;
  for (int index = 0; index < 1000; ++index) {
    const std::string slug = "skill-" + std::to_string(index);
    skills.push_back(testing::skillEntry("personal/" + slug, slug));
  }
  const std::unique_ptr<AppModel> model = homes.model(testing::snapshotWith(std::move(skills)));
  MainWindowState shell;
  bindWindowState(shell, *model);
  MainWindow window(shell, preferences, updates, *model);
  window.resize(MainWindow::defaultSize);
  window.show();
  paintNow(window);

  double switchSeconds = 0;
  double repaintSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    shell.setSection(start);
    paintNow(window);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();

    auto begun = std::chrono::steady_clock::now();
    paintNow(window);
    repaintSeconds += benchmarks::secondsSince(begun);

    begun = std::chrono::steady_clock::now();
    shell.setSection(target);
    paintNow(window);
    switchSeconds += benchmarks::secondsSince(begun);
  }
  const double rounds = static_cast<double>(state.iterations());
  state.counters["ratio"] = repaintSeconds > 0 ? switchSeconds / repaintSeconds : 0;
  state.counters["switch_ms"] = switchSeconds * 1e3 / rounds;
  state.counters["repaint_ms"] = repaintSeconds * 1e3 / rounds;
  state.SetLabel(std::string(toString(target)));
}

BENCHMARK(BM_SectionSwitch)
    ->DenseRange(0, static_cast<int>(kAllNavigationItems.size()) - 1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumarc
