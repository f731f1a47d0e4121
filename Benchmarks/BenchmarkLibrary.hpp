#pragma once

// A temporary home with a data root for the benchmarks that build the facade or the model, and a large skill
// library to put into it.

#include <filesystem>
#include <string>

#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/Records/RuntimePaths.hpp"
#include "LumarcCore/Support/Uuid.hpp"
#include "LumarcCoreTests/TestSupport/ScopedEnvironment.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc::benchmarks {

// HOME, LUMARC_HOME, CODEX_HOME and CLAUDE_CONFIG_DIR point into a fresh folder for the life of the object,
// and the repository's library is not used; the data root is `<home>/.ombrel`.
struct BenchmarkHome {
  testing::TemporaryDirectory temporary;
  std::filesystem::path home = temporary / "home";
  std::filesystem::path dataRoot = home / ".ombrel";
  testing::ScopedEnvironment environment;

  BenchmarkHome() {
    std::filesystem::create_directories(home);
    environment.set("HOME", home.string())
        .set("LUMARC_HOME", home.string())
        .set("CODEX_HOME", (home / ".codex").string())
        .set("CLAUDE_CONFIG_DIR", (home / ".claude").string())
        .unset("LUMARC_REPOSITORY_LIBRARY");
  }

  LumarcRuntimePaths paths() const { return LumarcRuntimePaths(dataRoot); }
};

// `count` personal skills "personal/personal-skill-<n>" recorded in the library's index, each with an empty
// package folder (enough for everything that reads the index and lists the packages; nothing hashes them).
inline void writePersonalLibrary(const std::filesystem::path& libraryRoot, int count) {
  const SkillLibraryStore store(libraryRoot);
  LibraryIndex index;
  for (int i = 0; i < count; ++i) {
    const std::string slug = "personal-skill-" + std::to_string(i);
    LibrarySkillRecord record;
    record.entry.id = "personal/" + slug;
    record.entry.slug = slug;
    record.entry.declaredName = slug;
    record.entry.description = "Helps with task number " + std::to_string(i) + ".";
    record.entry.metadataReview = "not-schema-validated";
    record.entry.sourceId = "personal";
    record.entry.path = "packages/" + Uuid::random().string();
    record.entry.contentHash = std::string(64, 'a');
    record.entry.integrity = "snapshotted";
    record.entry.licenseReview = "required";
    index.records.push_back(std::move(record));
  }
  store.prepareRoot();
  store.write(index);
  for (const LibrarySkillRecord& record : index.records) {
    store.fileManager().createDirectory(store.rootURL() / record.entry.path, 0755, Durability::deferred);
  }
}

}  // namespace lumarc::benchmarks
