// The skills page over a library of 10,000 skills, set up outside the timing, against anchors measured in
// the same run. Counter "ratio": the page's time over its anchor's.
//
//   BM_SkillsPageKeystroke  one keystroke in the search field up to the list painted with the new rows;
//                           anchor: AppModel::updateQuery with the same text alone
//   BM_SkillsPageBuild      the page made, laid out and painted; anchor: a QListWidget of the 10,000 slugs
//                           made, laid out and painted

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <chrono>

#include "BenchmarkApplication.hpp"
#include "BenchmarkSkillFolders.hpp"
#include "LumarcApp/Views/Skills/SkillListColumn.hpp"
#include "LumarcApp/Views/Skills/SkillsView.hpp"
#include "LumarcAppTests/TestSupport/ModelHomes.hpp"

namespace lumarc {
namespace {

constexpr int kSkillCount = 10'000;
const QSize kPageSize{904, 772};

std::unique_ptr<AppModel> largeLibrary(const testing::ModelHomes& homes) {
  std::vector<SkillEntry> skills;
  skills.reserve(kSkillCount);
  for (int index = 0; index < kSkillCount; ++index) {
    const std::string slug = "skill-" + std::to_string(index);
    skills.push_back(testing::skillEntry("personal/" + slug, slug, "Does task number " + std::to_string(index)));
  }
  return homes.model(testing::snapshotWith(std::move(skills)));
}

void paintNow(QWidget& widget) {
  QCoreApplication::processEvents();
  widget.repaint();
}

void BM_SkillsPageKeystroke(benchmark::State& state) {
  benchmarks::application();
  testing::ModelHomes homes;
  const std::unique_ptr<AppModel> model = largeLibrary(homes);
  SkillsView page(*model);
  page.resize(kPageSize);
  page.show();
  paintNow(page);
  QLineEdit& field = *page.findChild<QLineEdit*>(QStringLiteral("skills.search"));
  QListView& list = page.listColumn().listView();

  // Alternately "skill-1" and "skill-12": each keystroke narrows or widens the search.
  const QString texts[] = {QStringLiteral("skill-1"), QStringLiteral("skill-12")};
  double pageSeconds = 0;
  double anchorSeconds = 0;
  int round = 0;
  for (auto _ : state) {
    const QString& text = texts[round++ % 2];
    auto begun = std::chrono::steady_clock::now();
    model->updateQuery(text);
    anchorSeconds += benchmarks::secondsSince(begun);

    state.PauseTiming();
    model->updateQuery({});
    paintNow(page);
    state.ResumeTiming();

    begun = std::chrono::steady_clock::now();
    field.setText(text);
    emit field.textEdited(text);
    paintNow(*list.viewport());
    pageSeconds += benchmarks::secondsSince(begun);

    state.PauseTiming();
    model->updateQuery({});
    paintNow(page);
    state.ResumeTiming();
  }
  const double rounds = static_cast<double>(state.iterations());
  state.counters["ratio"] = anchorSeconds > 0 ? pageSeconds / anchorSeconds : 0;
  state.counters["keystroke_ms"] = pageSeconds * 1e3 / rounds;
  state.counters["updateQuery_ms"] = anchorSeconds * 1e3 / rounds;
}

void BM_SkillsPageBuild(benchmark::State& state) {
  benchmarks::application();
  testing::ModelHomes homes;
  const std::unique_ptr<AppModel> model = largeLibrary(homes);
  QStringList slugs;
  for (const SkillEntry& entry : model->snapshot().catalog.entries) slugs << QString::fromStdString(entry.slug);

  double pageSeconds = 0;
  double anchorSeconds = 0;
  for (auto _ : state) {
    auto begun = std::chrono::steady_clock::now();
    {
      QListWidget anchor;
      anchor.addItems(slugs);
      anchor.resize(kPageSize);
      anchor.show();
      paintNow(anchor);
      anchorSeconds += benchmarks::secondsSince(begun);
      state.PauseTiming();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();

    begun = std::chrono::steady_clock::now();
    {
      SkillsView page(*model);
      page.resize(kPageSize);
      page.show();
      paintNow(page);
      pageSeconds += benchmarks::secondsSince(begun);
      state.PauseTiming();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  const double rounds = static_cast<double>(state.iterations());
  state.counters["ratio"] = anchorSeconds > 0 ? pageSeconds / anchorSeconds : 0;
  state.counters["page_ms"] = pageSeconds * 1e3 / rounds;
  state.counters["listWidget_ms"] = anchorSeconds * 1e3 / rounds;
}

BENCHMARK(BM_SkillsPageKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkillsPageBuild)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumarc
