// Content hashing of a large skill folder (analyze) against its anchor, raw SHA-256 over the same bytes
// already in memory, measured in the same run. The folder: 2,000 files of 100,000 bytes (200 MB) in 20
// subfolders. Goal: on 4 or more cores, analyze (which hashes on one thread per core, up to WorkerPool's
// bound) reaches at least 1.5 times the single-thread raw throughput (counter "ratio"; "threads" is the
// number it used).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCore/Support/WorkerPool.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

constexpr int kFolders = 20;
constexpr int kFilesPerFolder = 100;
constexpr std::size_t kFileSize = 100'000;

struct SkillFolder {
  testing::TemporaryDirectory directory;
  std::vector<std::string> contents;  // the same bytes, for the anchor
  std::int64_t totalBytes = 0;

  SkillFolder() {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int folder = 0; folder < kFolders; ++folder) {
      const std::filesystem::path path = directory / ("part-" + std::to_string(folder));
      std::filesystem::create_directories(path);
      for (int file = 0; file < kFilesPerFolder; ++file) {
        std::string content(kFileSize, '\0');
        for (char& c : content) {
          state ^= state << 13;
          state ^= state >> 7;
          state ^= state << 17;
          c = static_cast<char>(state);
        }
        std::ofstream(path / ("file-" + std::to_string(file) + ".bin"), std::ios::binary) << content;
        totalBytes += static_cast<std::int64_t>(content.size());
        contents.push_back(std::move(content));
      }
    }
  }
};

SkillFolder& folder() {
  static const std::unique_ptr<SkillFolder> instance = std::make_unique<SkillFolder>();
  return *instance;
}

double seconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

void BM_SkillFolderHashing(benchmark::State& state) {
  SkillFolder& skill = folder();
  const FileManager fileManager;
  SkillAssetCopier::analyze(skill.directory.path(), fileManager);  // warm the page cache
  double analyzeSeconds = 0;
  double rawSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const SkillAssetCopyResult result = SkillAssetCopier::analyze(skill.directory.path(), fileManager);
    benchmark::DoNotOptimize(result.contentHash);
    analyzeSeconds += seconds(std::chrono::steady_clock::now() - start);

    start = std::chrono::steady_clock::now();
    for (const std::string& content : skill.contents) {
      Sha256 hasher;
      hasher.update(content);
      benchmark::DoNotOptimize(hasher.finishHex());
    }
    rawSeconds += seconds(std::chrono::steady_clock::now() - start);
  }
  const double megabytes = static_cast<double>(skill.totalBytes) * static_cast<double>(state.iterations()) / 1e6;
  state.counters["analyze_MBps"] = megabytes / analyzeSeconds;
  state.counters["raw_sha256_MBps"] = megabytes / rawSeconds;
  state.counters["ratio"] = rawSeconds / analyzeSeconds;
  state.counters["threads"] = static_cast<double>(WorkerPool().threads());
}
BENCHMARK(BM_SkillFolderHashing)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
}  // namespace lumarc
