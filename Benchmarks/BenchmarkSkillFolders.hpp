#pragma once

// Skill folders for the benchmarks: files of 1 to 8 KiB of pseudo-random letters, the first four at the top
// of the folder and the rest under "references/"; and a catalog of such folders in a temporary directory, with
// the planning benchmarks' anchor: hashing every folder once, in a process of its own.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Records/Catalog.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/Process.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc::benchmarks {

// Writes `files` files into `folder`, creating the folders on the way. `state` is a xorshift generator's
// state carried from one folder to the next, so no two folders hold the same bytes.
inline void writeSkillFolder(const std::filesystem::path& folder, int files, std::uint64_t& state) {
  for (int file = 0; file < files; ++file) {
    const std::filesystem::path path =
        folder / (file < 4 ? "" : "references") / ("file-" + std::to_string(file) + ".md");
    std::filesystem::create_directories(path.parent_path());
    std::string content(1024 + (file % 8) * 1024, '\0');
    for (char& c : content) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      c = static_cast<char>('a' + state % 26);
    }
    std::ofstream(path, std::ios::binary) << content;
  }
}

// `skills` catalog skills "bench/skill-<n>" of `filesPerSkill` files each, written under <directory>/sources,
// with their content hashes and source folders. `directory` also holds whatever a benchmark writes.
struct SkillCatalog {
  testing::TemporaryDirectory directory;
  std::filesystem::path root = directory / "sources";
  CatalogDocument catalog;
  std::map<std::string, std::filesystem::path> sourceURLs;
  std::vector<std::string> ids;

  SkillCatalog(int skills, int filesPerSkill) {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int skill = 0; skill < skills; ++skill) {
      const std::string slug = "skill-" + std::to_string(skill);
      const std::filesystem::path folder = root / slug;
      writeSkillFolder(folder, filesPerSkill, state);
      SkillEntry entry;
      entry.id = "bench/" + slug;
      entry.slug = slug;
      entry.sourceId = "bench";
      entry.path = slug;
      entry.contentHash = SkillAssetCopier::analyze(folder, FileManager()).contentHash;
      entry.integrity = "snapshotted";
      entry.licenseReview = "required";
      catalog.entries.push_back(entry);
      sourceURLs[entry.id] = folder;
      ids.push_back(entry.id);
    }
    // The folders just written are flushed here, so that the first timed sync of a benchmark flushes what
    // the code under test wrote and not this fixture.
    FileManager().syncFileSystem(root);
  }

  // Hashing every skill folder once in this process, after whatever it did before. Returns the seconds it took.
  double secondsToHashEveryFolderHere() const {
    const auto start = std::chrono::steady_clock::now();
    for (const auto& [id, folder] : sourceURLs) {
      benchmark::DoNotOptimize(SkillAssetCopier::analyze(folder, FileManager()).contentHash);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  // The anchor of the planning benchmarks: the same hashing in a fresh process (Programs/SkillHashingAnchor),
  // which shares nothing with the plans it judges. Returns the seconds it reported, or nothing when it failed.
  std::optional<double> secondsToHashEveryFolderApart() const {
    ProcessRequest request;
    request.program = LUMARC_SKILL_HASHING_ANCHOR;
    request.arguments = {root.string()};
    request.timeLimit = std::chrono::minutes(5);
    const ProcessResult result = Process::run(request);
    double seconds = 0;
    std::size_t folders = 0;
    if (!result.succeeded() || std::sscanf(result.standardOutput.c_str(), "%lf %zu", &seconds, &folders) != 2 ||
        folders != sourceURLs.size()) {
      return std::nullopt;
    }
    return seconds;
  }
};

// The catalog of the planning benchmarks: 200 skills of 20 files each (about 4,000 files, 16 MB), written once
// per run and shared.
inline SkillCatalog& twoHundredSkills() {
  static const std::unique_ptr<SkillCatalog> instance = std::make_unique<SkillCatalog>(200, 20);
  return *instance;
}

// The same with `skills` skills (200 is the one above), so that growth shows.
inline SkillCatalog& skillCatalog(int skills) {
  if (skills == 200) return twoHundredSkills();
  static std::map<int, std::unique_ptr<SkillCatalog>> catalogs;
  auto& catalog = catalogs[skills];
  if (!catalog) catalog = std::make_unique<SkillCatalog>(skills, 20);
  return *catalog;
}

inline double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace lumarc::benchmarks
