// What every start-up and background task pays for the service facade, at a large data root: a library of
// 5,000 skills, 50 presets, 50 templates and 20 stored source previews of 10 skills each (20 files a skill,
// about 16 MB of packages). Two costs, each with its anchor measured in the same run:
//   - construction (migration check, built-in content, library merge, presets, templates, stores); anchor:
//     parsing index.json alone. Goal: under 100 ms.
//   - the start-up synchronisation of the 20 previews when nothing changed (every package reused); anchor:
//     hashing every source-derived package once (SkillAssetCopier::analyze). Goal: at most 1.5 times the
//     anchor. The synchronisation verifies each candidate in its checkout and each package it reuses, so it
//     hashes the same bytes twice: its floor is about twice the anchor.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchmarkLibrary.hpp"
#include "BenchmarkSkillFolders.hpp"
#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Service/PresetStore.hpp"
#include "LumarcCore/Service/TemplateStore.hpp"
#include "LumarcCore/SkillSources/SourcePreview.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;

constexpr int kLibrarySkills = 5'000;
constexpr int kPresets = 50;
constexpr int kTemplates = 50;
constexpr int kPreviews = 20;
constexpr int kSkillsPerPreview = 10;
constexpr int kFilesPerSkill = 20;

struct LargeDataRoot : benchmarks::BenchmarkHome {
  LargeDataRoot() {
    benchmarks::writePersonalLibrary(dataRoot / "skills", kLibrarySkills);
    const AppSnapshot builtIn = LumarcService::defaultSnapshot(paths());
    for (int i = 0; i < kPresets; ++i) {
      PresetStore(dataRoot).save(PresetRecord("preset-" + std::to_string(i), "预设 " + std::to_string(i), "",
                                              1, {}, {"base-zh"}, {}, {}, "local"),
                                 builtIn.presets);
    }
    for (int i = 0; i < kTemplates; ++i) {
      TemplateStore(dataRoot).save(TemplateRecord{"template-" + std::to_string(i), "片段 " + std::to_string(i),
                                                  "Rule " + std::to_string(i) + ".\n", "", true},
                                   builtIn.templates);
    }
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int preview = 0; preview < kPreviews; ++preview) {
      const fs::path source = temporary / "sources" / ("repo-" + std::to_string(preview));
      for (int skill = 0; skill < kSkillsPerPreview; ++skill) {
        const fs::path folder = source / "skills" / ("skill-" + std::to_string(skill));
        benchmarks::writeSkillFolder(folder, kFilesPerSkill, state);
        testing::writeFile(folder / "SKILL.md", "---\nname: skill\ndescription: bench\n---\nBody.\n");
      }
      SourcePreviewService(paths().previewsRoot(), {}, FileManager()).preview(source.string());
    }
    LumarcService(paths()).synchronizeSourceLibrary(std::nullopt);
  }

  // The anchor of the synchronisation: hashing every source-derived package once.
  double secondsToHashSourcePackages() const {
    const SkillLibraryStore store(dataRoot / "skills");
    const auto start = std::chrono::steady_clock::now();
    for (const LibrarySkillRecord& record : store.load().records) {
      if (record.entry.sourceId.starts_with("source-")) {
        benchmark::DoNotOptimize(
            SkillAssetCopier::analyze(store.packageURL(record.entry.path), FileManager()));
      }
    }
    return benchmarks::secondsSince(start);
  }
};

LargeDataRoot& largeDataRoot() {
  static LargeDataRoot instance;
  return instance;
}

void BM_FacadeConstruction(benchmark::State& state) {
  LargeDataRoot& fixture = largeDataRoot();
  double ownSeconds = 0;
  double anchorSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const LumarcService facade(fixture.paths());
    benchmark::DoNotOptimize(facade.snapshot().catalog.entries.size());
    ownSeconds += benchmarks::secondsSince(start);

    start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(json::parse(FileManager().readFile(fixture.dataRoot / "skills/index.json")));
    anchorSeconds += benchmarks::secondsSince(start);
  }
  state.counters["construction_ms"] = ownSeconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["ratio_to_parse"] = ownSeconds / anchorSeconds;
}
BENCHMARK(BM_FacadeConstruction)->Unit(benchmark::kMillisecond);

void BM_StartUpSynchronisation(benchmark::State& state) {
  LargeDataRoot& fixture = largeDataRoot();
  const LumarcService facade(fixture.paths());
  double ownSeconds = 0;
  double anchorSeconds = 0;
  double verifySeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    facade.synchronizeSourceLibrary(std::nullopt);
    ownSeconds += benchmarks::secondsSince(start);
    anchorSeconds += fixture.secondsToHashSourcePackages();

    // Where the time goes: the part of the run that proves each candidate in its checkout.
    start = std::chrono::steady_clock::now();
    for (const SourcePreviewRecord& preview : facade.sourcePreviews()) {
      for (const SourceSkillCandidate& candidate : preview.candidates) {
        benchmark::DoNotOptimize(facade.sourceForImport(preview.id, candidate.path));
      }
    }
    verifySeconds += benchmarks::secondsSince(start);
  }
  state.counters["sync_ms"] = ownSeconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["verify_candidates_ms"] = verifySeconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["hash_once_ms"] = anchorSeconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["ratio_to_hash"] = ownSeconds / anchorSeconds;
}
BENCHMARK(BM_StartUpSynchronisation)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace lumarc
