// The anchor of the planning benchmarks, in a process of its own: hashes every skill folder directly inside the
// folder it is given once (SkillAssetCopier::analyze, as the catalog does) and prints the seconds that took.
// A fresh process, so that nothing the benchmark did before it (the plans it judges, and whatever state they
// leave in the process) can slow the anchor down with them or speed it up.
//
//   LumarcSkillHashingAnchor <folder of skill folders>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <vector>

#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Support/Fs.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder of skill folders>\n", argv[0]);
    return 2;
  }
  try {
    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
      if (entry.is_directory()) folders.push_back(entry.path());
    }
    std::sort(folders.begin(), folders.end());
    std::size_t hashed = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const std::filesystem::path& folder : folders) {
      hashed += lumarc::SkillAssetCopier::analyze(folder, lumarc::FileManager()).contentHash.size();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.6f %zu\n", seconds, hashed / 64);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
