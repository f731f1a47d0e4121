// One keystroke in the skills search against its anchor, a plain substring scan of the same names, measured
// in the same run over a library of 10,000 skills. A keystroke is what the search field does: updateQuery
// with the text typed so far (which keeps or moves the selection), then filteredSkills for the list.
//
//   typing      the text grows one letter at a time and starts again: a letter added to the text searches
//               only the previous matches, the new start searches the whole library
//   wholeSearch every keystroke replaces the text by one that matches nearly every skill, so each one
//               searches the whole library and copies nearly every entry: the slowest keystroke there is
//
// Counters: "ratio" (keystroke time over anchor time), "keystroke_ms" (the goal is one frame, 16 ms),
// "anchor_us", and "core_search_ms", one call of the core's skill search over the whole library with the same
// text: where a keystroke's time goes.
//
// Every skill comes from a source, as the source synchronisation makes them, so the search also reads each
// skill's origin; a quarter of the descriptions are Chinese, so not every text takes the ASCII path.

#include <benchmark/benchmark.h>

#include <QString>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

constexpr int kSkillCount = 10'000;
const std::vector<const char*> kTyping = {"r", "re", "rev", "revi", "revie", "review", "review-", "review-7"};
const std::vector<const char*> kWholeSearches = {"r", "e"};
constexpr std::array<const char*, 4> kTopics = {"review", "deploy", "write", "test"};

std::string hex(int value, int width) {
  std::string text(static_cast<std::size_t>(width) + 1, '0');
  std::snprintf(text.data(), text.size(), "%0*x", width, value);
  text.resize(static_cast<std::size_t>(width));
  return text;
}

struct Library {
  AppSnapshot snapshot;
  SourceOriginMap origins;
};

Library libraryOfSkills() {
  Library library;
  for (int index = 0; index < kSkillCount; ++index) {
    const std::string topic = kTopics[static_cast<std::size_t>(index) % kTopics.size()];
    const std::string source = "source-" + hex(index % 50, 64);
    SkillEntry entry;
    entry.slug = topic + "-" + std::to_string(index);
    entry.id = source + "/" + hex(index, 12) + "/" + entry.slug;
    entry.declaredName = entry.slug;
    entry.description = index % 4 == 0
                            ? "在提交前检查改动并写下需要注意的地方（" + topic + "）"
                            : "Helps the agent " + topic + " changes before they are merged into main";
    entry.sourceId = source;
    entry.path = "skills/" + entry.slug;
    entry.contentHash = hex(index, 64);
    library.snapshot.catalog.entries.push_back(entry);
    SourceSkillOrigin origin;
    origin.url = "https://github.com/team-" + std::to_string(index % 50) + "/skills";
    origin.path = "skills/" + entry.slug;
    library.origins.emplace(entry.id, origin);
  }
  return library;
}

double seconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

void keystrokeAgainstNameScan(benchmark::State& state, const std::vector<const char*>& typedTexts) {
  const testing::TemporaryDirectory temp;
  const Library library = libraryOfSkills();
  std::vector<std::string> names;
  for (const SkillEntry& entry : library.snapshot.catalog.entries) names.push_back(entry.declaredName);
  AppModel model(library.snapshot, LumarcRuntimePaths(temp / "data"));
  model.setSourceOrigins(library.origins);

  double keystrokeSeconds = 0;
  double anchorSeconds = 0;
  double wholeSearchSeconds = 0;
  std::size_t round = 0;
  for (auto _ : state) {
    const char* typed = typedTexts[round++ % typedTexts.size()];
    auto start = std::chrono::steady_clock::now();
    model.updateQuery(QString::fromUtf8(typed));
    benchmark::DoNotOptimize(model.filteredSkills());
    keystrokeSeconds += seconds(std::chrono::steady_clock::now() - start);

    start = std::chrono::steady_clock::now();
    std::vector<const std::string*> shown;
    for (const std::string& name : names) {
      if (name.find(typed) != std::string::npos) shown.push_back(&name);
    }
    benchmark::DoNotOptimize(shown);
    anchorSeconds += seconds(std::chrono::steady_clock::now() - start);

    start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(
        matchingSkills(library.snapshot.catalog.entries, typed, std::nullopt, library.origins));
    wholeSearchSeconds += seconds(std::chrono::steady_clock::now() - start);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["ratio"] = anchorSeconds > 0 ? keystrokeSeconds / anchorSeconds : 0;
  state.counters["keystroke_ms"] = keystrokeSeconds * 1e3 / iterations;
  state.counters["anchor_us"] = anchorSeconds * 1e6 / iterations;
  state.counters["core_search_ms"] = wholeSearchSeconds * 1e3 / iterations;
}

void BM_SkillSearchKeystrokeTyping(benchmark::State& state) {
  keystrokeAgainstNameScan(state, kTyping);
}

void BM_SkillSearchKeystrokeWholeSearch(benchmark::State& state) {
  keystrokeAgainstNameScan(state, kWholeSearches);
}

BENCHMARK(BM_SkillSearchKeystrokeTyping)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkillSearchKeystrokeWholeSearch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumarc
