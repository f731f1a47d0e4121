// Peak resident memory of unpacking an update archive, each phase on its own (PhasePeakMemory.hpp), beside
// its anchor in the same run: the archive decompressed into one file a MiB at a time with zlib's own
// reader (what "gzip -dc > file" does), measured the same way. Counters: "ours_MB" and "anchor_MB" what each
// brought into memory, "ratio" ours over the anchor. The time shown means nothing.
//
//   large      an archive of about 500 MB holding one 480 MiB file of pseudo-random bytes; ours at most 64 MB
//   declared   an archive of under 100 bytes whose one header declares a 511 MiB file it does not hold;
//              refused, in at most 16 MB

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "LumarcApp/Model/Updates/UpdateArchive.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/Process.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"
#include "PhasePeakMemory.hpp"

namespace lumarc {
namespace {

constexpr std::int64_t kLargeFileSize = std::int64_t{480} << 20;
constexpr std::int64_t kDeclaredSize = std::int64_t{511} << 20;
constexpr std::size_t kBlock = 512;
const Path kTar = "/usr/bin/tar";
const Path kGzip = "/usr/bin/gzip";

bool run(const Path& program, std::vector<std::string> arguments) {
  if (!FileManager().exists(program)) return false;
  ProcessRequest request;
  request.program = program;
  request.arguments = std::move(arguments);
  request.environment = {{"PATH", "/usr/bin:/bin"}};
  request.timeLimit = std::chrono::minutes(10);
  return Process::run(request).succeeded();
}

// One ustar header for a regular file of `size` bytes, and nothing after it.
std::string headerDeclaring(const std::string& name, std::int64_t size) {
  std::string block(kBlock, '\0');
  auto put = [&block](std::size_t offset, const std::string& text) { block.replace(offset, text.size(), text); };
  auto octal = [](std::int64_t value, int digits) {
    std::string text(static_cast<std::size_t>(digits) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%0*llo", digits, static_cast<unsigned long long>(value));
    return text.substr(0, static_cast<std::size_t>(digits));
  };
  put(0, name);
  put(100, octal(0755, 7));
  put(108, octal(0, 7));
  put(116, octal(0, 7));
  put(124, octal(size, 11));
  put(136, octal(0, 11));
  block[156] = '0';
  block.replace(257, 8, std::string("ustar\0" "00", 8));
  put(148, "        ");
  unsigned sum = 0;
  for (const char byte : block) sum += static_cast<unsigned char>(byte);
  put(148, octal(sum, 6));
  block[154] = '\0';
  block[155] = ' ';
  return block;
}

struct Archives {
  testing::TemporaryDirectory directory;
  Path large;
  Path declared;
  bool usable = false;

  Archives() {
    const Path tree = directory / "tree";
    std::filesystem::create_directories(tree / "share/lumarc");
    {
      std::ofstream file(tree / "share/lumarc/data.bin", std::ios::binary);
      std::string piece(std::size_t{1} << 20, '\0');
      std::uint64_t state = 0x9E3779B97F4A7C15ull;
      for (std::int64_t written = 0; written < kLargeFileSize; written += static_cast<std::int64_t>(piece.size())) {
        for (char& byte : piece) {
          state ^= state << 13;
          state ^= state >> 7;
          state ^= state << 17;
          byte = static_cast<char>(state);
        }
        file.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      }
    }
    large = directory / "large.tar.gz";
    const Path header = directory / "declared.tar";
    std::ofstream(header, std::ios::binary) << headerDeclaring("share/lumarc/data.bin", kDeclaredSize);
    declared = directory / "declared.tar.gz";
    usable = run(kTar, {"-I", "gzip -1", "-cf", large.string(), "-C", tree.string(), "."}) &&
             run(kGzip, {"-9", "-n", header.string()});
    FileManager().removeItem(tree);
  }
};

// The anchor: gzip's stream decompressed into `to` a MiB at a time (a cut-short stream ends where it ends).
void decompress(const Path& from, const Path& to) {
  gzFile compressed = gzopen(from.c_str(), "rb");
  if (compressed == nullptr) throw std::runtime_error("gzopen");
  std::ofstream file(to, std::ios::binary);
  std::vector<char> piece(std::size_t{1} << 20);
  for (;;) {
    const int got = gzread(compressed, piece.data(), static_cast<unsigned>(piece.size()));
    if (got <= 0) break;
    file.write(piece.data(), got);
  }
  gzclose(compressed);
}

Archives& archives() {
  static const std::unique_ptr<Archives> instance = std::make_unique<Archives>();
  return *instance;
}

void measure(benchmark::State& state, const Path& archive, bool refused) {
  Archives& made = archives();
  if (!made.usable) {
    state.SkipWithError("no tar and gzip to make the archives");
    return;
  }
  const FileManager fileManager;
  int round = 0;
  for (auto _ : state) {
    const Path ours = made.directory / ("ours-" + std::to_string(round));
    const Path theirs = made.directory / ("anchor-" + std::to_string(round));
    ++round;
    const std::optional<benchmarks::PhasePeak> peak =
        benchmarks::phasePeak([&] { unpackUpdateArchive(fileManager, archive, ours); });
    const std::optional<benchmarks::PhasePeak> anchor = benchmarks::phasePeak([&] { decompress(archive, theirs); });
    fileManager.removeIfPresent(ours);
    fileManager.removeIfPresent(theirs);
    if (!peak || !anchor || !anchor->thrown.empty()) {
      state.SkipWithError("the peak could not be measured");
      return;
    }
    if (peak->thrown.empty() == refused) {
      state.SkipWithError(refused ? "the archive was not refused" : ("unpacking failed: " + peak->thrown).c_str());
      return;
    }
    state.counters["ours_MB"] = peak->megabytes;
    state.counters["anchor_MB"] = anchor->megabytes;
    state.counters["ratio"] = anchor->megabytes > 0 ? peak->megabytes / anchor->megabytes : 0;
  }
}

void BM_UpdateArchiveUnpackPeakMemory(benchmark::State& state) {
  measure(state, archives().large, false);
}
BENCHMARK(BM_UpdateArchiveUnpackPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_UpdateArchiveDeclaredSizePeakMemory(benchmark::State& state) {
  measure(state, archives().declared, true);
}
BENCHMARK(BM_UpdateArchiveDeclaredSizePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace lumarc
