// Rendering the window's texts in English against its anchor, the bare table lookups of the same keys,
// measured in the same run. Every key of the English table is rendered once per iteration with raw values
// for its slots, as a page redraw renders its texts. Counter "ratio": rendering time over lookup time.
// Two runs: the language chosen outright, and "system", which reads the platform's preferred languages on
// every call.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Text/LanguageSource.hpp"
#include "LumarcApp/Model/Text/TranslationTable.hpp"

namespace lumarc {
namespace {

std::vector<LocalizedText> textsOfTheTable() {
  std::vector<LocalizedText> texts;
  const auto& entries = TranslationTable::english().entries();
  for (auto entry = entries.constBegin(); entry != entries.constEnd(); ++entry) {
    std::vector<LocalizedText::Argument> arguments;
    for (qsizetype slot = 0; slot < entry.key().count(u"%@"); ++slot) arguments.emplace_back(slot + 1);
    texts.emplace_back(entry.key(), std::move(arguments));
  }
  return texts;
}

double seconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

void renderAgainstLookups(benchmark::State& state, AppLanguage choice) {
  const FixedLanguageChoice chosen(choice);
  const LanguageSource::Following following = LanguageSource::follow(chosen);
  LanguageSource::setPreferredLanguages(
      choice == AppLanguage::system ? std::nullopt : std::optional<QStringList>(QStringList{}));
  const std::vector<LocalizedText> texts = textsOfTheTable();
  const TranslationTable& table = TranslationTable::english();
  double renderSeconds = 0;
  double lookupSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (const LocalizedText& text : texts) benchmark::DoNotOptimize(L10n::tr(text));
    renderSeconds += seconds(std::chrono::steady_clock::now() - start);

    start = std::chrono::steady_clock::now();
    for (const LocalizedText& text : texts) benchmark::DoNotOptimize(table.find(text.key()));
    lookupSeconds += seconds(std::chrono::steady_clock::now() - start);
  }
  state.counters["texts"] = static_cast<double>(texts.size());
  state.counters["render_us_per_text"] =
      renderSeconds * 1e6 / (static_cast<double>(state.iterations()) * static_cast<double>(texts.size()));
  state.counters["ratio"] = lookupSeconds > 0 ? renderSeconds / lookupSeconds : 0;
  LanguageSource::setPreferredLanguages(std::nullopt);
}

void BM_RenderEnglishTextsChosen(benchmark::State& state) {
  renderAgainstLookups(state, AppLanguage::english);
}

void BM_RenderEnglishTextsBySystemLanguage(benchmark::State& state) {
  renderAgainstLookups(state, AppLanguage::system);
}

BENCHMARK(BM_RenderEnglishTextsChosen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderEnglishTextsBySystemLanguage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumarc
