// The sidebar's share of a section switch and of a language switch, each until the list is painted again,
// against its anchor measured in the same run: a repaint of the same list with nothing changed. Counter
// "ratio": change-and-repaint time over repaint time.
//
//   section   the model moves to another section (setSection): the selection moves and the list repaints
//   language  the language changes (announceLanguageChange): every row's texts are rendered anew
//
// Widgets need a QApplication (BenchmarkApplication.hpp).

#include <benchmark/benchmark.h>

#include <chrono>

#include "BenchmarkApplication.hpp"
#include "LumarcApp/Model/Text/LanguageSource.hpp"
#include "LumarcApp/Views/DesignSystem/LanguageChange.hpp"
#include "LumarcApp/Views/Sidebar/SidebarList.hpp"

namespace lumarc {
namespace {

double seconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

template <class Change>
void changeAgainstRepaint(benchmark::State& state, Change&& change) {
  benchmarks::application();
  SidebarList list(NavigationItem::projects, 1000);
  list.resize(320, 700);
  list.show();
  QCoreApplication::processEvents();
  double changeSeconds = 0;
  double repaintSeconds = 0;
  int round = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    list.viewport()->repaint();
    repaintSeconds += seconds(std::chrono::steady_clock::now() - start);

    start = std::chrono::steady_clock::now();
    change(list, round++);
    list.viewport()->repaint();
    changeSeconds += seconds(std::chrono::steady_clock::now() - start);
  }
  state.counters["ratio"] = repaintSeconds > 0 ? changeSeconds / repaintSeconds : 0;
  state.counters["repaint_us"] = repaintSeconds * 1e6 / static_cast<double>(state.iterations());
}

void BM_SidebarSectionChange(benchmark::State& state) {
  constexpr NavigationItem sections[] = {NavigationItem::mcp, NavigationItem::skills,
                                         NavigationItem::settings, NavigationItem::globalConfiguration};
  changeAgainstRepaint(state, [&](SidebarList& list, int round) { list.setSection(sections[round % 4]); });
}

void BM_SidebarLanguageChange(benchmark::State& state) {
  // The choice the preferences would hold, switched between the two languages on every change.
  class AlternatingChoice final : public LanguageChoice {
   public:
    AppLanguage language() const override { return current; }
    AppLanguage current = AppLanguage::chinese;
  } choice;
  const auto following = LanguageSource::follow(choice);
  changeAgainstRepaint(state, [&](SidebarList&, int round) {
    choice.current = round % 2 == 0 ? AppLanguage::english : AppLanguage::chinese;
    announceLanguageChange();
  });
}

BENCHMARK(BM_SidebarSectionChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SidebarLanguageChange)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumarc
