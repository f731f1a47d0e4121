// The candidate scan of a preview on two checkouts shaped to make it work hard, each against an anchor
// measured in the same run (counter "ratio" = anchor time / scan time):
//   - NestedCandidatesOverALargeFile: 200 folders nested in one another, each holding a SKILL.md, with a
//     500 MiB zero-filled file at the bottom (a repository packs it to almost nothing). Anchor: SHA-256 of
//     those 500 MiB once. A scan that hashed the file once per candidate would hash 100 GB.
//   - DeepFolders: 1,500 folders nested in one another with one SKILL.md at the bottom. Anchor: one plain
//     recursive listing of the tree. A scan that resolved every folder's path from the root would take time
//     growing with the cube of the depth.
//   - LocalSourceOfTooManyFiles: a local folder of 200,000 small files added as a source, refused for holding
//     more files than a preview takes, laid out as one skill folder holding them all (range 0) or as 200 skill
//     folders of 1,000 (range 1). Anchor: one walk of the whole tree with std::filesystem (as `find` walks
//     it). Goal: refused within 2 times the walk (counter "refusal_ratio" = refusal time / walk time), with
//     nothing written under the data root ("written" = 0).

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "LumarcCore/SkillSources/SourceCandidateScan.hpp"
#include "LumarcCore/SkillSources/SourcePreview.hpp"
#include "LumarcCore/SkillSources/SourcePreviewError.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;

constexpr int kNestedCandidates = 200;
constexpr std::uintmax_t kLargeFileBytes = std::uintmax_t{500} << 20;
constexpr int kDeepLevels = 1500;

// `levels` folders named "d" nested in one another under `root`; returns the deepest.
fs::path writeNestedFolders(const fs::path& root, int levels, bool skillInEach) {
  fs::path folder = root;
  for (int level = 0; level < levels; ++level) {
    folder /= "d";
    fs::create_directory(folder);
    if (skillInEach || level + 1 == levels) std::ofstream(folder / "SKILL.md") << "---\nname: level\n---\n";
  }
  return folder;
}

struct NestedCandidates {
  testing::TemporaryDirectory directory;
  NestedCandidates() {
    const fs::path bottom = writeNestedFolders(directory.path(), kNestedCandidates, true);
    std::ofstream(bottom / "zeros.bin").close();
    fs::resize_file(bottom / "zeros.bin", kLargeFileBytes);  // sparse: reads as zeros, costs no disk
  }
};

struct DeepFolders {
  testing::TemporaryDirectory directory;
  DeepFolders() { writeNestedFolders(directory.path(), kDeepLevels, false); }
};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double scanSeconds(const fs::path& checkout) {
  const SourceCandidateScan scan(FileManager(), systemNow);
  const auto start = std::chrono::steady_clock::now();
  const SourcePreviewRecord record =
      scan.scan(checkout, Uuid::random(), checkout.string(), std::nullopt, "local", std::nullopt);
  benchmark::DoNotOptimize(record.candidates.size());
  return secondsSince(start);
}

void BM_ScanNestedCandidatesOverALargeFile(benchmark::State& state) {
  static const std::unique_ptr<NestedCandidates> fixture = std::make_unique<NestedCandidates>();
  const std::string zeros(std::size_t{1} << 20, '\0');
  double scan = 0;
  double anchor = 0;
  for (auto _ : state) {
    scan += scanSeconds(fixture->directory.path());
    const auto start = std::chrono::steady_clock::now();
    Sha256 hasher;
    for (std::uintmax_t done = 0; done < kLargeFileBytes; done += zeros.size()) hasher.update(zeros);
    benchmark::DoNotOptimize(hasher.finishHex());
    anchor += secondsSince(start);
  }
  state.counters["scan_s"] = scan / static_cast<double>(state.iterations());
  state.counters["anchor_s"] = anchor / static_cast<double>(state.iterations());
  state.counters["ratio"] = anchor / scan;
}
BENCHMARK(BM_ScanNestedCandidatesOverALargeFile)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ScanDeepFolders(benchmark::State& state) {
  static const std::unique_ptr<DeepFolders> fixture = std::make_unique<DeepFolders>();
  double scan = 0;
  double anchor = 0;
  for (auto _ : state) {
    scan += scanSeconds(fixture->directory.path());
    const auto start = std::chrono::steady_clock::now();
    std::size_t entries = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fixture->directory.path())) {
      entries += entry.is_directory() ? 1 : 0;
    }
    benchmark::DoNotOptimize(entries);
    anchor += secondsSince(start);
  }
  state.counters["scan_s"] = scan / static_cast<double>(state.iterations());
  state.counters["anchor_s"] = anchor / static_cast<double>(state.iterations());
  state.counters["ratio"] = anchor / scan;
}
BENCHMARK(BM_ScanDeepFolders)->Unit(benchmark::kSecond)->Iterations(1);

constexpr int kManyFiles = 200000;

struct ManySmallFiles {
  testing::TemporaryDirectory directory;
  fs::path source = directory / "source";
  explicit ManySmallFiles(bool spread) {
    const int folders = spread ? 200 : 1;
    for (int folder = 0; folder < folders; ++folder) {
      const fs::path skill = source / ("skill-" + std::to_string(folder));
      fs::create_directories(skill);
      std::ofstream(skill / "SKILL.md") << "---\nname: many\ndescription: many files\n---\nBody.\n";
      for (int file = 0; file < kManyFiles / folders; ++file) {
        std::ofstream(skill / ("note-" + std::to_string(file) + ".md")) << "n";
      }
    }
  }
};

void BM_LocalSourceOfTooManyFiles(benchmark::State& state) {
  static std::unique_ptr<ManySmallFiles> fixtures[2];
  const bool spread = state.range(0) == 1;
  if (!fixtures[spread]) fixtures[spread] = std::make_unique<ManySmallFiles>(spread);
  const ManySmallFiles& fixture = *fixtures[spread];
  const fs::path previews = fixture.directory / "data/cache/sources";
  const SourcePreviewService service(previews, {}, FileManager());
  double refusal = 0;
  double walk = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    try {
      service.preview(fixture.source.string());
      state.SkipWithError("the source was not refused");
      return;
    } catch (const SourcePreviewError& error) {
      if (error.kind() != SourcePreviewError::Case::workspaceLimitExceeded) {
        state.SkipWithError(error.what());
        return;
      }
    }
    refusal += secondsSince(start);

    start = std::chrono::steady_clock::now();
    std::size_t entries = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fixture.source)) {
      benchmark::DoNotOptimize(entry.path().native().size());
      ++entries;
    }
    benchmark::DoNotOptimize(entries);
    walk += secondsSince(start);
  }
  state.counters["refusal_s"] = refusal / static_cast<double>(state.iterations());
  state.counters["walk_s"] = walk / static_cast<double>(state.iterations());
  state.counters["refusal_ratio"] = refusal / walk;
  state.counters["written"] = fs::exists(fixture.directory / "data") ? 1 : 0;
  state.SetLabel(spread ? "200 folders of 1,000 files" : "one folder of 200,000 files");
}
BENCHMARK(BM_LocalSourceOfTooManyFiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace lumarc
