// The plan sheet for a stored 200-skill, two-host plan: from `planPresented` becoming true to the sheet's
// first painted frame, against its anchor measured in the same run: loading the same plan.json through the
// plan store. Counters: "ratio" (sheet time over load time), "sheet_ms" and "load_ms". The target is a
// sheet under 100 ms.
//
// The plan is made as the planner leaves it: 400 skill folders (200 per host), the two rule files with their
// managed blocks staged, and the project's two state files. The window is the program's, bound to the model.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>

#include "BenchmarkApplication.hpp"
#include "BenchmarkSkillFolders.hpp"
#include "LumarcApp/Model/Preferences/AppPreferences.hpp"
#include "LumarcApp/Model/Updates/AppUpdates.hpp"
#include "LumarcApp/Model/Text/LanguageSource.hpp"
#include "LumarcApp/Views/Plans/PlanSheet.hpp"
#include "LumarcApp/Views/Window/MainWindow.hpp"
#include "LumarcApp/Views/Window/MainWindowState.hpp"
#include "LumarcApp/Views/Window/WindowModelBinding.hpp"
#include "LumarcAppTests/TestSupport/ModelHomes.hpp"
#include "LumarcAppTests/TestSupport/PlanFixtures.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

void BM_PlanSheetFirstFrame(benchmark::State& state) {
  benchmarks::application();
  testing::TemporaryDirectory folder;
  AppPreferences preferences(std::make_unique<QSettings>(
      QString::fromStdString((folder / "Lumarc.ini").string()), QSettings::IniFormat));
  const LanguageSource::Following language = LanguageSource::follow(preferences);
  AppUpdates updates({}, {});
  testing::ModelHomes homes;
  const std::unique_ptr<AppModel> model = homes.model();
  MainWindowState shell;
  bindWindowState(shell, *model);
  MainWindow window(shell, preferences, updates, *model);
  window.resize(MainWindow::defaultSize);
  window.show();
  QCoreApplication::processEvents();

  testing::PlanFixture fixture(homes.temp / "plan", "skill-deployment", *homes.now);
  std::string body;
  for (int skill = 0; skill < 200; ++skill) body += "- skill-" + std::to_string(skill) + "\n";
  const std::string rules = "# Notes\n\n<!-- lumarc:begin id=project-rules schema=1 -->\n" + body +
                            "<!-- lumarc:end id=project-rules -->\n";
  for (const char* host : {".agents/skills/", ".claude/skills/"}) {
    for (int skill = 0; skill < 200; ++skill) {
      fixture.change("add", host + std::string("skill-") + std::to_string(skill), std::nullopt,
                     std::string(64, 'a'));
    }
  }
  fixture.staged("update", "AGENTS.md", rules, std::string(64, 'b'));
  fixture.staged("add", "CLAUDE.md", rules);
  fixture.change("add", "lumarc.json", std::nullopt, std::string(64, 'c'), "project-state");
  fixture.change("add", "lumarc.lock.json", std::nullopt, std::string(64, 'c'), "project-state");
  const StoredDeploymentPlan stored = fixture.save(homes.dataRoot());
  const DeploymentPlanStore store(homes.paths().plansRoot());

  double sheetSeconds = 0;
  double loadSeconds = 0;
  for (auto _ : state) {
    auto begun = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(store.load(stored.plan.id));
    loadSeconds += benchmarks::secondsSince(begun);

    begun = std::chrono::steady_clock::now();
    model->setPreparedPlan(stored);
    model->setPlanPresented(true);
    auto* sheet = window.findChild<PlanSheet*>();
    if (!sheet) {
      state.SkipWithError("the plan sheet did not open");
      break;
    }
    QCoreApplication::processEvents();
    sheet->repaint();
    sheetSeconds += benchmarks::secondsSince(begun);

    state.PauseTiming();
    model->setPlanPresented(false);
    model->setPreparedPlan(std::nullopt);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  const double rounds = static_cast<double>(state.iterations());
  state.counters["ratio"] = loadSeconds > 0 ? sheetSeconds / loadSeconds : 0;
  state.counters["sheet_ms"] = sheetSeconds * 1e3 / rounds;
  state.counters["load_ms"] = loadSeconds * 1e3 / rounds;
}

BENCHMARK(BM_PlanSheetFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace lumarc
