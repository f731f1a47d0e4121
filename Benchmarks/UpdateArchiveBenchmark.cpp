// Unpacking an update archive against its anchor, GNU tar extracting the same .tar.gz, measured in the same
// run. The build: one 24 MB program of pseudo-random bytes (barely compressible, as a binary is in part) and
// 400 resource files of 1 to 8 KiB of letters in 8 folders. Counter "ratio": tar's time over ours, so 1.0
// means as fast as tar; ours also flushes the unpacked build to disk once, which tar does not.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "BenchmarkSkillFolders.hpp"
#include "LumarcApp/Model/Updates/UpdateArchive.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/Process.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

constexpr std::size_t kProgramSize = 24'000'000;
const Path kTar = "/usr/bin/tar";

struct PackedBuild {
  testing::TemporaryDirectory directory;
  Path archive;
  bool usable = false;

  PackedBuild() {
    const Path tree = directory / "tree";
    std::uint64_t state = 0x2545F4914F6CDD1Dull;
    std::filesystem::create_directories(tree / "bin");
    std::string program(kProgramSize, '\0');
    for (std::size_t index = 0; index < program.size(); ++index) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      // Every fourth byte repeats, so that the program compresses a little, as machine code does.
      program[index] = index % 4 == 0 ? '\0' : static_cast<char>(state);
    }
    std::ofstream(tree / "bin/lumarc", std::ios::binary) << program;
    for (int folder = 0; folder < 8; ++folder) {
      benchmarks::writeSkillFolder(tree / "share/lumarc" / ("part-" + std::to_string(folder)), 50, state);
    }
    archive = directory / "build.tar.gz";
    usable = tar({"-czf", archive.string(), "-C", tree.string(), "."});
  }

  static bool tar(std::vector<std::string> arguments) {
    if (!FileManager().exists(kTar)) return false;
    ProcessRequest request;
    request.program = kTar;
    request.arguments = std::move(arguments);
    return Process::run(request).succeeded();
  }
};

PackedBuild& packed() {
  static const std::unique_ptr<PackedBuild> instance = std::make_unique<PackedBuild>();
  return *instance;
}

double seconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

void BM_UpdateArchiveUnpack(benchmark::State& state) {
  PackedBuild& build = packed();
  if (!build.usable) {
    state.SkipWithError("no tar program to build the archive and measure the anchor");
    return;
  }
  const FileManager fileManager;
  double unpackSeconds = 0;
  double tarSeconds = 0;
  int round = 0;
  for (auto _ : state) {
    const Path ours = build.directory / ("ours-" + std::to_string(round));
    const Path theirs = build.directory / ("tar-" + std::to_string(round));
    ++round;

    auto start = std::chrono::steady_clock::now();
    unpackUpdateArchive(fileManager, build.archive, ours);
    unpackSeconds += seconds(std::chrono::steady_clock::now() - start);

    start = std::chrono::steady_clock::now();
    fileManager.createDirectory(theirs);
    if (!PackedBuild::tar({"-xzf", build.archive.string(), "-C", theirs.string()})) {
      state.SkipWithError("tar could not extract the archive");
      return;
    }
    tarSeconds += seconds(std::chrono::steady_clock::now() - start);

    state.PauseTiming();
    fileManager.removeItem(ours);
    fileManager.removeItem(theirs);
    state.ResumeTiming();
  }
  state.counters["unpack_ms"] = unpackSeconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["tar_ms"] = tarSeconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["ratio"] = unpackSeconds > 0 ? tarSeconds / unpackSeconds : 0;
}
BENCHMARK(BM_UpdateArchiveUnpack)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace lumarc
