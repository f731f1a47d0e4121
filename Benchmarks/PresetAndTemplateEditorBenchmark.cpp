// The two editor sheets at the sizes users reach. The preset editor over a 1,000-skill library: opening it on
// the skills category (built, laid out and painted) and one search keystroke (the section made again and
// painted), each against the anchor measured in the same run: matchingSkills over the same catalog.
// The template editor: one keystroke in a 256 KiB body (the core's check and the redraw), against the same
// check alone. Counter "ratio": the editor's time over its anchor's; "*_ms" the times themselves.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <chrono>

#include "BenchmarkApplication.hpp"
#include "BenchmarkSkillFolders.hpp"
#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Views/Presets/PresetEditorSheet.hpp"
#include "LumarcApp/Views/Templates/TemplateEditorSheet.hpp"
#include "LumarcAppTests/TestSupport/ModelHomes.hpp"
#include "LumarcCore/Service/TemplateStore.hpp"

namespace lumarc {
namespace {

void paintNow(QWidget& widget) {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  widget.repaint();
}

AppSnapshot thousandSkills() {
  std::vector<SkillEntry> skills;
  for (int index = 0; index < 1000; ++index) {
    const std::string slug = "skill-" + std::to_string(index);
    skills.push_back(testing::skillEntry("personal/" + slug, slug, "Does thing number " + std::to_string(index)));
  }
  return testing::snapshotWith(std::move(skills));
}

void BM_PresetEditor(benchmark::State& state) {
  benchmarks::application();
  testing::ModelHomes homes;
  const std::unique_ptr<AppModel> model = homes.model(thousandSkills());
  QWidget window;
  window.resize(1280, 820);
  window.show();
  double openSeconds = 0;
  double keystrokeSeconds = 0;
  double anchorSeconds = 0;
  for (auto _ : state) {
    auto begun = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(matchingSkills(model->snapshot().catalog.entries, "skill-9", std::nullopt, model->sourceOrigins()));
    anchorSeconds += benchmarks::secondsSince(begun);

    begun = std::chrono::steady_clock::now();
    auto* sheet = new PresetEditorSheet(*model, PresetEditorDraft(), &window);
    sheet->show();
    paintNow(*sheet);
    openSeconds += benchmarks::secondsSince(begun);

    auto* search = sheet->findChild<QLineEdit*>(QStringLiteral("presets.editor.search"));
    begun = std::chrono::steady_clock::now();
    search->setText(QStringLiteral("skill-9"));
    paintNow(*sheet);
    keystrokeSeconds += benchmarks::secondsSince(begun);

    state.PauseTiming();
    delete sheet;
    state.ResumeTiming();
  }
  const double rounds = static_cast<double>(state.iterations());
  state.counters["open_ratio"] = anchorSeconds > 0 ? openSeconds / anchorSeconds : 0;
  state.counters["keystroke_ratio"] = anchorSeconds > 0 ? keystrokeSeconds / anchorSeconds : 0;
  state.counters["open_ms"] = openSeconds * 1e3 / rounds;
  state.counters["keystroke_ms"] = keystrokeSeconds * 1e3 / rounds;
  state.counters["anchor_ms"] = anchorSeconds * 1e3 / rounds;
}
BENCHMARK(BM_PresetEditor)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TemplateEditorKeystroke(benchmark::State& state) {
  benchmarks::application();
  testing::ModelHomes homes;
  const std::unique_ptr<AppModel> model = homes.model(AppSnapshot{});
  QWidget window;
  window.resize(1280, 820);
  window.show();
  TemplateEditorDraft draft;
  draft.title = "Large";
  for (int line = 0; draft.body.size() < TemplateStore::bodyByteLimit - 80; ++line) {
    draft.body += "- rule line " + std::to_string(line) + ": keep the change small and say what it does.\n";
  }
  auto* sheet = new TemplateEditorSheet(*model, draft, &window);
  sheet->show();
  auto* body = sheet->findChild<QPlainTextEdit*>(QStringLiteral("templates.editor.body"));
  body->moveCursor(QTextCursor::End);
  paintNow(*sheet);
  double keystrokeSeconds = 0;
  double anchorSeconds = 0;
  for (auto _ : state) {
    auto begun = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(TemplateStore::validationIssue(TemplateRecord{draft.id, draft.title, draft.body, "", true}));
    anchorSeconds += benchmarks::secondsSince(begun);

    begun = std::chrono::steady_clock::now();
    body->insertPlainText(QStringLiteral("a"));
    paintNow(*sheet);
    keystrokeSeconds += benchmarks::secondsSince(begun);
  }
  const double rounds = static_cast<double>(state.iterations());
  state.counters["ratio"] = anchorSeconds > 0 ? keystrokeSeconds / anchorSeconds : 0;
  state.counters["keystroke_ms"] = keystrokeSeconds * 1e3 / rounds;
  state.counters["anchor_ms"] = anchorSeconds * 1e3 / rounds;
  delete sheet;
}
BENCHMARK(BM_TemplateEditorKeystroke)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace lumarc
