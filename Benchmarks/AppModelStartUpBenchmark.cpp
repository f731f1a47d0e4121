// The application model's whole start-up (the facade, the source synchronisation with nothing to do, the
// library reload, the recovery check, the projects, the MCP, plugin and preview reads) at a large data root:
// 200 registered projects and a library of 5,000 skills. Anchor, measured in the same run: the core calls the
// start-up cannot do without, made directly: the library catalog merged over the built-in one, the project
// registry, and one inspection of each of the 200 projects.
//
// Counters: "ratio" (start-up over anchor), "startup_ms" (the goal is under one second), "anchor_ms",
// "projects" (how many the model listed, as a check that the start-up ran to its end), and two of the costs
// the anchor leaves out, to show where the rest goes: "facade_ms" (one construction of the facade; the
// start-up builds two, before the synchronisation and after the library reload) and "draft_loads_ms" (the
// 200 draft loads of the project reload; the draft store reads its whole document for each).

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "BenchmarkLibrary.hpp"
#include "BenchmarkSkillFolders.hpp"
#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/Projects/ProjectDraftStore.hpp"
#include "LumarcCore/Projects/ProjectInspection.hpp"
#include "LumarcCore/Projects/ProjectStore.hpp"
#include "LumarcCore/Service/LumarcService.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;

constexpr int kLibrarySkills = 5'000;
constexpr int kProjects = 200;

struct StartUpDataRoot : benchmarks::BenchmarkHome {
  StartUpDataRoot() {
    benchmarks::writePersonalLibrary(dataRoot / "skills", kLibrarySkills);
    const ProjectStore projects(dataRoot);
    for (int i = 0; i < kProjects; ++i) {
      const fs::path folder = temporary / "projects" / ("project-" + std::to_string(i));
      fs::create_directories(folder);
      projects.registerProject(folder, std::nullopt, {"codex"});
    }
  }

  double secondsOfDirectCoreCalls() const {
    const auto start = std::chrono::steady_clock::now();
    const AppSnapshot builtIn = LumarcService::defaultSnapshot(paths());
    const CatalogDocument catalog = SkillLibraryStore(paths().libraryRoot()).catalog(builtIn.catalog);
    for (const ProjectRegistration& project : ProjectStore(dataRoot).list()) {
      benchmark::DoNotOptimize(ProjectInspector::inspect(Path(project.canonicalPath), catalog,
                                                         "project-rules", paths().operationsRoot(),
                                                         paths().versionsRoot(), FileManager()));
    }
    return benchmarks::secondsSince(start);
  }

  double secondsOfFacadeConstruction() const {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(LumarcService(paths()));
    return benchmarks::secondsSince(start);
  }

  double secondsOfDraftLoads() const {
    const auto start = std::chrono::steady_clock::now();
    const ProjectDraftStore drafts(dataRoot);
    for (const ProjectRegistration& project : ProjectStore(dataRoot).list()) {
      benchmark::DoNotOptimize(drafts.load(project.id));
    }
    return benchmarks::secondsSince(start);
  }
};

void BM_AppModelStartUp(benchmark::State& state) {
  const StartUpDataRoot root;
  {
    const AppModel first(std::nullopt, root.paths());
  }  // the initial drafts are saved once, as on a first run

  double startUpSeconds = 0;
  double anchorSeconds = 0;
  double facadeSeconds = 0;
  double draftSeconds = 0;
  std::size_t projects = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const AppModel model(std::nullopt, root.paths());
    startUpSeconds += benchmarks::secondsSince(start);
    projects = model.projects().size();
    anchorSeconds += root.secondsOfDirectCoreCalls();
    facadeSeconds += root.secondsOfFacadeConstruction();
    draftSeconds += root.secondsOfDraftLoads();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["ratio"] = anchorSeconds > 0 ? startUpSeconds / anchorSeconds : 0;
  state.counters["startup_ms"] = startUpSeconds * 1e3 / iterations;
  state.counters["anchor_ms"] = anchorSeconds * 1e3 / iterations;
  state.counters["projects"] = static_cast<double>(projects);
  state.counters["facade_ms"] = facadeSeconds * 1e3 / iterations;
  state.counters["draft_loads_ms"] = draftSeconds * 1e3 / iterations;
}
BENCHMARK(BM_AppModelStartUp)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
}  // namespace lumarc
