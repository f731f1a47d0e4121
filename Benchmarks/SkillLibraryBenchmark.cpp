// The library page's two costs at a large library: merging the library index into the catalog (reading and
// checking index.json included) and searching the merged catalog. Goals for a catalog of 5,000 entries and a
// library of 5,000 records whose package folders all exist: the merge under 20 ms, the search under 16 ms.
// Each benchmark also times its anchor in the same run and reports the ratio: parsing index.json alone into a
// nlohmann::json document for the merge, a plain substring scan of the same texts for the search.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "LumarcCore/Records/Catalog.hpp"
#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/Support/Json.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

constexpr int catalogSize = 5'000;
constexpr int librarySize = 5'000;

std::string hexOf(int number) {
  char buffer[65];
  std::snprintf(buffer, sizeof buffer, "%064x", number);
  return buffer;
}

SkillEntry entryFor(std::string id, std::string slug, std::string sourceId, std::string path, int number) {
  SkillEntry entry;
  entry.id = std::move(id);
  entry.slug = std::move(slug);
  entry.declaredName = "Skill " + std::to_string(number);
  entry.description = "Helps with task number " + std::to_string(number) + " in documents and spreadsheets.";
  entry.declaredVersion = "1." + std::to_string(number % 10);
  entry.metadataReview = "not-schema-validated";
  entry.sourceId = std::move(sourceId);
  entry.path = std::move(path);
  entry.contentHash = hexOf(number);
  entry.fileCount = 3;
  entry.bytes = 4096;
  entry.integrity = "snapshotted";
  entry.licenseReview = "required";
  return entry;
}

// A data root with a library of `librarySize` records (every fifth imported from a source) and a base
// catalog.
struct LargeLibrary {
  testing::TemporaryDirectory temporary;
  SkillLibraryStore store{temporary / "skills"};
  CatalogDocument base{1, "sha256:path-content-executable:v1", {}};

  LargeLibrary() {
    LibraryIndex index;
    for (int i = 0; i < librarySize; ++i) {
      const std::string slug = "personal-skill-" + std::to_string(i);
      LibrarySkillRecord record;
      record.entry = entryFor("personal/" + slug, slug, "personal", "packages/" + Uuid::random().string(), i);
      if (i % 5 == 0) {
        record.originID = "https://example.invalid/org/repo-" + std::to_string(i) + "#skills/" + slug;
        record.sourceOrigin = SourceSkillOrigin{"https://example.invalid/org/repo-" + std::to_string(i),
                                                hexOf(i).substr(0, 40),
                                                "skills/" + slug,
                                                hexOf(i),
                                                "MIT",
                                                {}};
      }
      index.records.push_back(std::move(record));
    }
    for (int i = 0; i < 50; ++i) index.hiddenIDs.push_back("catalog/skill-" + std::to_string(i * 7));
    store.prepareRoot();
    store.write(index);
    // Every record's package exists, as in a real library, so that checking the records looks at real folders.
    for (const LibrarySkillRecord& record : index.records) {
      store.fileManager().createDirectory(store.rootURL() / record.entry.path, 0755, Durability::deferred);
    }
    for (int i = catalogSize - 1; i >= 0; --i) {  // reverse order: the merge has real sorting to do
      const std::string slug = "skill-" + std::to_string(i);
      base.entries.push_back(entryFor("catalog/" + slug, slug, "catalog", "skills/" + slug, i));
    }
  }
};

LargeLibrary& library() {
  static LargeLibrary instance;
  return instance;
}

template <class Function>
double secondsOf(Function&& function, int runs = 5) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    function();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

void BM_CatalogMerge(benchmark::State& state) {
  LargeLibrary& fixture = library();
  for (auto _ : state) {
    CatalogDocument merged = fixture.store.catalog(fixture.base);
    benchmark::DoNotOptimize(merged);
  }
  const Path indexFile = fixture.store.rootURL() / "index.json";
  const FileManager fileManager;
  const double anchor =
      secondsOf([&] { benchmark::DoNotOptimize(json::parse(fileManager.readFile(indexFile))); });
  const double own = secondsOf([&] { benchmark::DoNotOptimize(fixture.store.catalog(fixture.base)); });
  state.counters["entries"] = static_cast<double>(fixture.store.catalog(fixture.base).entries.size());
  state.counters["anchor_ms"] = anchor * 1e3;
  state.counters["ratio_to_parse"] = own / anchor;
}
BENCHMARK(BM_CatalogMerge)->Unit(benchmark::kMillisecond);

void BM_MatchingSkills(benchmark::State& state) {
  LargeLibrary& fixture = library();
  const std::vector<SkillEntry> entries = fixture.store.catalog(fixture.base).entries;
  const std::map<std::string, SourceSkillOrigin> origins = fixture.store.sourceOrigins();
  const std::string query = "  Repo-4250 ";
  std::size_t found = 0;
  for (auto _ : state) {
    std::vector<SkillEntry> matches = matchingSkills(entries, query, std::nullopt, origins);
    found = matches.size();
    benchmark::DoNotOptimize(matches);
  }
  // Anchor: the same fields joined and searched with std::string::find, without lower-casing or copies.
  const double anchor = secondsOf([&] {
    std::size_t hits = 0;
    std::string text;
    for (const SkillEntry& entry : entries) {
      text =
          entry.id + " " + entry.slug + " " + entry.path + " " + entry.description + " " + entry.declaredName;
      if (const auto origin = origins.find(entry.id); origin != origins.end()) {
        text += " " + origin->second.url + " " + origin->second.path;
      }
      hits += text.find("repo-4250") != std::string::npos;
    }
    benchmark::DoNotOptimize(hits);
  });
  const double own =
      secondsOf([&] { benchmark::DoNotOptimize(matchingSkills(entries, query, std::nullopt, origins)); });
  state.counters["entries"] = static_cast<double>(entries.size());
  state.counters["matches"] = static_cast<double>(found);
  state.counters["anchor_ms"] = anchor * 1e3;
  state.counters["ratio_to_find"] = own / anchor;
}
BENCHMARK(BM_MatchingSkills)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumarc
