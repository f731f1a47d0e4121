// The MCP servers page with 200 servers (100 in each host's user file), against its anchor measured in the
// same run: the model's refreshMCPConfigurations() over the same files. Counters: "show_ms" the page made,
// refreshed, laid out and painted; "keystroke_ms" one search keystroke until the narrowed list is painted;
// "refresh_ms" the anchor; "ratio" show time over refresh time.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QKeyEvent>
#include <chrono>
#include <string>

#include "BenchmarkApplication.hpp"
#include "BenchmarkSkillFolders.hpp"
#include "LumarcApp/Views/MCP/MCPServerList.hpp"
#include "LumarcApp/Views/MCP/MCPServersView.hpp"
#include "LumarcAppTests/TestSupport/ModelHomes.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"

namespace lumarc {
namespace {

void writeHostFiles(const testing::ModelHomes& homes) {
  std::string toml;
  std::string servers;
  for (int index = 0; index < 100; ++index) {
    const std::string name = "server-" + std::to_string(index);
    toml += "[mcp_servers." + name + "]\ncommand = \"npx\"\nargs = [\"-y\", \"pkg-" + name + "\"]\n\n";
    servers += (index == 0 ? "" : ",") + ("\"" + name + "\": {\"type\": \"stdio\", \"command\": \"uvx\", " +
                                         "\"args\": [\"tool\"], \"env\": {\"ROOT\": \"/srv\"}}");
  }
  testing::writeFile(homes.home() / ".codex" / "config.toml", toml);
  testing::writeFile(homes.home() / ".claude.json", "{\"mcpServers\": {" + servers + "}}");
}

void paintNow(QWidget& widget) {
  QCoreApplication::processEvents();
  widget.repaint();
}

void BM_MCPServersPage(benchmark::State& state) {
  benchmarks::application();
  testing::ModelHomes homes;
  writeHostFiles(homes);
  const std::unique_ptr<AppModel> model = homes.model();
  if (model->mcpServers().size() != 200) state.SkipWithError("the fixture did not give 200 servers");

  double showSeconds = 0;
  double keystrokeSeconds = 0;
  double refreshSeconds = 0;
  for (auto _ : state) {
    auto begun = std::chrono::steady_clock::now();
    model->refreshMCPConfigurations();
    refreshSeconds += benchmarks::secondsSince(begun);

    begun = std::chrono::steady_clock::now();
    MCPServersView page(*model);
    page.resize(1100, 772);
    page.show();
    paintNow(page);  // the queued refresh runs here
    showSeconds += benchmarks::secondsSince(begun);

    QLineEdit* search = page.findChild<QLineEdit*>(QStringLiteral("mcp.search"));
    begun = std::chrono::steady_clock::now();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
    QCoreApplication::sendEvent(search, &key);
    paintNow(page);
    keystrokeSeconds += benchmarks::secondsSince(begun);
  }
  const double rounds = static_cast<double>(state.iterations());
  state.counters["ratio"] = refreshSeconds > 0 ? showSeconds / refreshSeconds : 0;
  state.counters["show_ms"] = showSeconds * 1e3 / rounds;
  state.counters["keystroke_ms"] = keystrokeSeconds * 1e3 / rounds;
  state.counters["refresh_ms"] = refreshSeconds * 1e3 / rounds;
}
BENCHMARK(BM_MCPServersPage)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace lumarc
