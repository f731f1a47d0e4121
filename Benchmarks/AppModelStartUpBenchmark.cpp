// Two measures of the application model's start-up. The first: the whole start-up (the facade, the source
// synchronisation with nothing to do, the library reload, the recovery check, the projects, the MCP, plugin
// and preview reads) at a large data root: 200 registered projects and a library of 5,000 skills. Anchor,
// measured in the same run: the core calls the start-up cannot do without, made directly: the library
// catalog merged over the built-in one, the project registry, and one inspection of each of the 200 projects.
//
// Counters: "ratio" (start-up over anchor), "startup_ms" (the goal is under one second), "anchor_ms",
// "projects" (how many the model listed, as a check that the start-up ran to its end), and two of the costs
// the anchor leaves out, to show where the rest goes: "facade_ms" (one construction of the facade; the
// start-up builds two, before the synchronisation and after the library reload) and "draft_loads_ms" (200
// loads of one draft each, every one reading the whole document; the project reload reads it once).
//
// The second, BM_AppModelFirstStartWithoutDrafts, is described where it stands.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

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

// A data root with a library of `librarySkills` personal skills and `projectCount` registered (empty)
// project folders, none with a draft.
struct ProjectsDataRoot : benchmarks::BenchmarkHome {
  ProjectsDataRoot(int librarySkills, int projectCount) {
    benchmarks::writePersonalLibrary(dataRoot / "skills", librarySkills);
    const ProjectStore projects(dataRoot);
    for (int i = 0; i < projectCount; ++i) {
      const fs::path folder = temporary / "projects" / ("project-" + std::to_string(i));
      fs::create_directories(folder);
      projects.registerProject(folder, std::nullopt, {"codex"});
    }
  }
};

struct StartUpDataRoot : ProjectsDataRoot {
  StartUpDataRoot() : ProjectsDataRoot(kLibrarySkills, kProjects) {}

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

// The first start of a data root whose 50 registered projects have no draft yet (an older build's, or one
// that lost its drafts document) against the second start of the same root, in the same run. The first saves
// every initial draft; the goal is at most 1.5 times the second.
//
// Counters: "ratio" (first start over second start), "first_ms", "second_ms", "projects" (listed by the
// first start, as a check that it ran to its end), and "separate_saves_ms": the 50 initial drafts saved one
// by one, each a whole rewrite of the document, as the start once saved them (measured beside, not in, the
// starts).
constexpr int kFirstStartProjects = 50;
constexpr int kFirstStartLibrarySkills = 200;

void BM_AppModelFirstStartWithoutDrafts(benchmark::State& state) {
  const ProjectsDataRoot root(kFirstStartLibrarySkills, kFirstStartProjects);
  const fs::path drafts = root.dataRoot / std::string(ProjectDraftStore::documentFileName);
  {
    const AppModel warm(std::nullopt, root.paths());
  }  // the caches of the file system and the process, as both measured starts meet them

  double firstSeconds = 0;
  double secondSeconds = 0;
  double separateSavesSeconds = 0;
  std::size_t projects = 0;
  for (auto _ : state) {
    fs::remove(drafts);
    auto start = std::chrono::steady_clock::now();
    {
      const AppModel first(std::nullopt, root.paths());
      projects = first.projects().size();
    }
    firstSeconds += benchmarks::secondsSince(start);
    start = std::chrono::steady_clock::now();
    { const AppModel second(std::nullopt, root.paths()); }
    secondSeconds += benchmarks::secondsSince(start);

    fs::remove(drafts);
    const ProjectDraftStore store(root.dataRoot);
    const std::vector<ProjectRegistration> registered = ProjectStore(root.dataRoot).list();
    start = std::chrono::steady_clock::now();
    for (const ProjectRegistration& project : registered) {
      store.save(project.id, {}, {}, {"codex"}, std::nullopt, std::nullopt);
    }
    separateSavesSeconds += benchmarks::secondsSince(start);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["ratio"] = secondSeconds > 0 ? firstSeconds / secondSeconds : 0;
  state.counters["first_ms"] = firstSeconds * 1e3 / iterations;
  state.counters["second_ms"] = secondSeconds * 1e3 / iterations;
  state.counters["projects"] = static_cast<double>(projects);
  state.counters["separate_saves_ms"] = separateSavesSeconds * 1e3 / iterations;
}
BENCHMARK(BM_AppModelFirstStartWithoutDrafts)->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();

}  // namespace
}  // namespace lumarc
