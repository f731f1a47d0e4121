// From process start to the first painted window, offscreen: the lumarc program in a home with 100
// registered projects and 1,000 personal skills in its library, against its anchor measured in the same
// run: a bare Qt Widgets program painting an empty 1280 x 820 window. Both are spawned the same way
// (Process::run, LUMARC_FIRST_FRAME=close: each reports its first frame, closes it and ends), so both times
// include starting and ending a process. Counter "ratio": program time over anchor time; "launch_ms" the
// program's time.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "BenchmarkSkillFolders.hpp"
#include "LumarcApp/Views/Window/FirstFrameReport.hpp"
#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/Projects/ProjectStore.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Support/Process.hpp"
#include "LumarcCore/Support/Uuid.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

// A user's home holding the program's data: 100 registered project folders and a library of 1,000 personal
// skills of one SKILL.md each.
class PopulatedHome {
 public:
  PopulatedHome() {
    const Path dataRoot = directory_ / ".ombrel";
    const ProjectStore projects(dataRoot);
    for (int project = 0; project < 100; ++project) {
      const Path folder = directory_ / "projects" / ("project-" + std::to_string(project));
      std::filesystem::create_directories(folder);
      projects.registerProject(folder, std::nullopt, {"codex"});
    }
    const SkillLibraryStore library(dataRoot / "skills");
    library.prepareRoot();
    LibraryIndex index;
    for (int skill = 0; skill < 1000; ++skill) {
      const std::string slug = "skill-" + std::to_string(skill);
      const std::string package = "packages/" + Uuid::random().string();
      const Path folder = library.packageURL(package);
      std::filesystem::create_directories(folder);
      std::ofstream(folder / "SKILL.md") << "---\nname: " << slug << "\ndescription: Skill number " << skill
                                         << " of the launch benchmark.\n---\n\n# " << slug << "\n";
      const SkillAssetCopyResult analysis = SkillAssetCopier::analyze(folder, FileManager());
      SkillEntry entry;
      entry.id = std::string(SkillLibraryStore::sourceID) + "/" + slug;
      entry.slug = slug;
      entry.declaredName = slug;
      entry.sourceId = std::string(SkillLibraryStore::sourceID);
      entry.path = package;
      entry.contentHash = analysis.contentHash;
      entry.fileCount = static_cast<std::int64_t>(analysis.fileManifest.size());
      entry.bytes = analysis.bytes;
      entry.integrity = "snapshotted";
      entry.licenseReview = "not-required";
      index.records.push_back({entry, std::nullopt, std::nullopt});
    }
    library.write(index);
  }

  const Path& path() const { return directory_.path(); }

 private:
  testing::TemporaryDirectory directory_;
};

// Starts `program` in `home` on the offscreen platform and waits until it has painted and closed its first
// frame. Returns the seconds from the start to its end; throws when it did not paint.
double secondsToFirstFrame(const Path& program, const Path& home) {
  ProcessRequest request;
  request.program = program;
  request.environment = {
      {"HOME", home.string()},
      {"XDG_CONFIG_HOME", (home / ".config").string()},
      {"XDG_RUNTIME_DIR", (home / "runtime").string()},
      {"QT_QPA_PLATFORM", "offscreen"},
      {FirstFrameReport::variable, "close"},
  };
  request.timeLimit = std::chrono::seconds(30);
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult result = Process::run(request);
  const double seconds = benchmarks::secondsSince(start);
  if (!result.succeeded() || result.standardOutput.find(FirstFrameReport::line) == std::string::npos) {
    throw std::runtime_error(program.string() + " painted no frame: " + result.standardError);
  }
  return seconds;
}

void BM_LaunchToFirstFrame(benchmark::State& state) {
  static const std::unique_ptr<PopulatedHome> home = std::make_unique<PopulatedHome>();
  testing::TemporaryDirectory bareHome;
  for (const Path& folder : {home->path() / "runtime", bareHome / "runtime"}) {
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  }
  double programSeconds = 0;
  double anchorSeconds = 0;
  try {
    for (auto _ : state) {
      programSeconds += secondsToFirstFrame(LUMARC_PROGRAM, home->path());
      anchorSeconds += secondsToFirstFrame(LUMARC_BARE_WINDOW_PROGRAM, bareHome.path());
    }
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
    return;
  }
  const double rounds = static_cast<double>(state.iterations());
  state.counters["ratio"] = anchorSeconds > 0 ? programSeconds / anchorSeconds : 0;
  state.counters["launch_ms"] = programSeconds * 1e3 / rounds;
  state.counters["anchor_ms"] = anchorSeconds * 1e3 / rounds;
}

BENCHMARK(BM_LaunchToFirstFrame)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace lumarc
