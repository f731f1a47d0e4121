// The plugin inventory and a plugin plan, each against an anchor measured in the same run.
//
// The home: a Claude Code cache of 300 installed plugins (15 marketplaces × 20 names, one version each),
// every plugin with a 2 KB manifest declaring hooks, a skills folder of three skills, and a node_modules
// folder that the scan passes over; about 1,800 folders are listed, close to the scan's budget of 2,000.
//
//   BM_PluginInventoryScan  inspect() against a plain walk of the same folders (lstat of every entry, the
//   same
//                           folders passed over) that reads and hashes every manifest: "ratio" is anchor time
//                           / scan time, so 1.0 means the scan costs no more than walking and hashing.
//   BM_PluginPlan           makePlan() against one inspect(): a plan takes two inventories plus the program
//                           lookup and three small writes, so "ratio" (anchor / plan) should stay near 0.5.
//   BM_HostCommandRun       the host command runner (capture folder, process group, read-back) running
//   /bin/true,
//                           against Process with pipes running the same program.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "LumarcCore/Plugins/PluginInventoryManager.hpp"
#include "LumarcCore/Plugins/PluginLifecycleManager.hpp"
#include "LumarcCore/Support/Process.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCoreTests/Plugins/PluginTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;

constexpr int kMarketplaces = 15;
constexpr int kNamesPerMarketplace = 20;

struct PluginMachine {
  testing::TemporaryDirectory directory;
  testing::ScratchDirectory programs;
  testing::PluginHome home{directory / "home"};
  fs::path claude;

  PluginMachine() {
    const std::string padding(1900, ' ');
    Json index = Json::object();
    for (int market = 0; market < kMarketplaces; ++market) {
      for (int name = 0; name < kNamesPerMarketplace; ++name) {
        const std::string id = "p" + std::to_string(name);
        const std::string marketplace = "m" + std::to_string(market);
        const fs::path folder = home.claudePlugin(
            marketplace, id, "1.0.0", R"({"name": ")" + id + R"(", "hooks": {}, "x": ")" + padding + "\"}");
        for (const char* skill : {"a", "b", "c"}) fs::create_directories(folder / "skills" / skill);
        fs::create_directories(folder / "node_modules/dep/lib");
        index[id + "@" + marketplace] =
            Json::array({testing::PluginHome::installRecord(folder, "user", true)});
      }
    }
    home.installIndex(index);
    claude = testing::writeProgram(programs / "claude", "exit 0");
  }
};

PluginMachine& machine() {
  static const std::unique_ptr<PluginMachine> instance = std::make_unique<PluginMachine>();
  return *instance;
}

double seconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

// The anchor walk: every folder listed, every entry looked at without following links, every manifest hashed.
std::size_t walkAndHash(const fs::path& folder) {
  std::size_t manifests = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name == "node_modules" || !entry.is_directory() || entry.is_symlink()) continue;
    if (name == ".claude-plugin") {
      benchmark::DoNotOptimize(Sha256::hex(FileManager().readFile(entry.path() / "plugin.json")));
      ++manifests;
      continue;
    }
    manifests += walkAndHash(entry.path());
  }
  return manifests;
}

void BM_PluginInventoryScan(benchmark::State& state) {
  PluginMachine& plugins = machine();
  const PluginInventoryManager inventory(std::nullopt, plugins.home.path());
  double scanSeconds = 0;
  double anchorSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const PluginInventorySnapshot snapshot = inventory.inspect();
    benchmark::DoNotOptimize(snapshot.records.size());
    scanSeconds += seconds(std::chrono::steady_clock::now() - start);

    start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(walkAndHash(plugins.home.claudeCache()));
    anchorSeconds += seconds(std::chrono::steady_clock::now() - start);
  }
  state.counters["scan_ms"] = 1000 * scanSeconds / static_cast<double>(state.iterations());
  state.counters["walk_and_hash_ms"] = 1000 * anchorSeconds / static_cast<double>(state.iterations());
  state.counters["ratio"] = anchorSeconds / scanSeconds;
}
BENCHMARK(BM_PluginInventoryScan)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PluginPlan(benchmark::State& state) {
  PluginMachine& plugins = machine();
  const fs::path data = plugins.directory / "data";
  const PluginLifecycleManager lifecycle(DeploymentPlanStore(data / "plans"), data / "staging",
                                         data / "operations", plugins.home.path(),
                                         {{MCPHost::claudeCode, plugins.claude}}, {});
  PluginLifecycleRequest request;
  request.host = MCPHost::claudeCode;
  request.pluginID = "p7@m3";
  request.action = PluginLifecycleAction::disable;
  const PluginInventoryManager inventory(std::nullopt, plugins.home.path());
  double planSeconds = 0;
  double anchorSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(lifecycle.makePlan(request).plan.digest);
    planSeconds += seconds(std::chrono::steady_clock::now() - start);

    start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(inventory.inspect().records.size());
    anchorSeconds += seconds(std::chrono::steady_clock::now() - start);
  }
  state.counters["plan_ms"] = 1000 * planSeconds / static_cast<double>(state.iterations());
  state.counters["one_scan_ms"] = 1000 * anchorSeconds / static_cast<double>(state.iterations());
  state.counters["ratio"] = anchorSeconds / planSeconds;
}
BENCHMARK(BM_PluginPlan)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_HostCommandRun(benchmark::State& state) {
  PluginMachine& plugins = machine();
  HostCommandRunner runner;
  ProcessRequest anchor;
  anchor.program = "/bin/true";
  double runnerSeconds = 0;
  double anchorSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(runner.run("/bin/true", {}, plugins.home.path(), {}).exitCode);
    runnerSeconds += seconds(std::chrono::steady_clock::now() - start);

    start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(Process::run(anchor).exitCode);
    anchorSeconds += seconds(std::chrono::steady_clock::now() - start);
  }
  state.counters["runner_ms"] = 1000 * runnerSeconds / static_cast<double>(state.iterations());
  state.counters["pipes_ms"] = 1000 * anchorSeconds / static_cast<double>(state.iterations());
  state.counters["ratio"] = anchorSeconds / runnerSeconds;
}
BENCHMARK(BM_HostCommandRun)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace lumarc
