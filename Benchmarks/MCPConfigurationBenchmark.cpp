// Inspecting and editing a large Claude Code configuration (.claude.json grows with every project the host
// has seen: here 2,000 projects with their histories, about 5 MB, and 30 MCP servers of which 10 are
// managed), against the anchor measured in the same run: nlohmann's own parse and dump of the same bytes, the
// least any reader-and-writer of the whole document must do. Counters "inspect_ratio" and "edit_ratio" are
// the anchor's time divided by the operation's; goal: both at least 0.3.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "LumarcCore/MCP/ClaudeJson.hpp"
#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

// With 2,000 projects of 20 entries each, the document holds 40,000 history objects, which make up
// most of its bytes. kManagedServers must not exceed kServers: the recording loop looks servers up
// with operator[], which would add a null entry for a missing name.
constexpr int kProjects = 2000;
constexpr int kHistoryEntries = 20;
constexpr int kServers = 30;
constexpr int kManagedServers = 10;

// Members are initialised in declaration order, and home and dataRoot are built from directory, so
// directory has to stay first.
struct LargeClaudeConfiguration {
  testing::TemporaryDirectory directory;
  std::filesystem::path home = directory / "home";
  std::filesystem::path dataRoot = directory / "data";
  std::string bytes;

  LargeClaudeConfiguration() {
    Json document = Json::object();
    document["numStartups"] = 812;
    // nlohmann turns a list of pairs that each start with a string into an object, so this is
    // {"memory-command": 3, "theme-command": 9} and not an array of arrays.
    document["tipsHistory"] = {{"memory-command", 3}, {"theme-command", 9}};
    for (int project = 0; project < kProjects; ++project) {
      Json history = Json::array();
      for (int entry = 0; entry < kHistoryEntries; ++entry) {
        history.push_back(
            {{"display", "please refactor module " + std::to_string(entry) + " and run the tests"},
             {"pastedContents", Json::object()}});
      }
      document["projects"]["/home/u/work/project-" + std::to_string(project)] = {
          {"allowedTools", Json::array()}, {"history", history},           {"lastCost", 0.07425},
          {"lastDuration", 91234},         {"mcpServers", Json::object()}, {"hasTrustDialogAccepted", true}};
    }
    for (int server = 0; server < kServers; ++server) {
      document["mcpServers"]["server-" + std::to_string(server)] = {
          {"type", "stdio"},
          {"command", "npx"},
          {"args", {"-y", "@example/server-" + std::to_string(server)}}};
    }
    // Kept in memory as well as on disk, so that the recorded hash and the anchor's parse work on
    // exactly what the file holds.
    bytes = claudejson::write(document, {});
    std::filesystem::create_directories(home);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a manager can read it.
    std::ofstream(home / ".claude.json", std::ios::binary) << bytes;

    // this-> is needed because the local variable already hides the member function of the same
    // name inside its own initialiser.
    const MCPConfigurationManager manager = this->manager();
    const DataRootLock lock(dataRoot);
    // Records server-0 to server-9, which makes server-3, the one the benchmark edits, a managed
    // entry.
    for (int server = 0; server < kManagedServers; ++server) {
      const std::string name = "server-" + std::to_string(server);
      manager.registry().record((home / ".claude.json").string(), name, Sha256::hex(bytes),
                                claudejson::entryFingerprint(document["mcpServers"][name]), lock);
    }
  }

  MCPConfigurationManager manager() const {
    return MCPConfigurationManager(std::nullopt, dataRoot, {}, home);
  }
};

LargeClaudeConfiguration& configuration() {
  // Built on the first call and then reused, since the library may run a benchmark function
  // several times while it settles on an iteration count.
  static const std::unique_ptr<LargeClaudeConfiguration> instance =
      std::make_unique<LargeClaudeConfiguration>();
  return *instance;
}

double seconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

void BM_ClaudeConfigurationInspectAndEdit(benchmark::State& state) {
  LargeClaudeConfiguration& large = configuration();
  const MCPConfigurationManager manager = large.manager();
  // Picked by position without a bounds check: the second target must exist and be the Claude Code
  // user file, to agree with the draft below.
  const MCPConfigurationTarget target = manager.targets()[1];
  const MCPConfigurationDraft draft{
      "server-3",   MCPHost::claudeCode, MCPConfigurationScope::user, "stdio", "uvx",
      {"docs-mcp"}, {"DOCS_TOKEN"}};
  double inspectSeconds = 0;
  double editSeconds = 0;
  double anchorSeconds = 0;
  for (auto _ : state) {
    // start is reset before each operation, so the three sums stay separate though they share one
    // iteration.
    auto start = std::chrono::steady_clock::now();
    const MCPConfigurationInspection inspection = manager.inspect(target);
    benchmark::DoNotOptimize(inspection.servers.data());
    inspectSeconds += seconds(std::chrono::steady_clock::now() - start);

    start = std::chrono::steady_clock::now();
    const MCPConfigEditResult edit = manager.makeEdit(target, draft);
    benchmark::DoNotOptimize(edit.afterHash.data());
    editSeconds += seconds(std::chrono::steady_clock::now() - start);

    start = std::chrono::steady_clock::now();
    // The parsed document is a temporary, so freeing it counts towards the anchor, while
    // inspection and edit are freed only after the last clock reading.
    const std::string rewritten = Json::parse(large.bytes).dump(2);
    benchmark::DoNotOptimize(rewritten.data());
    anchorSeconds += seconds(std::chrono::steady_clock::now() - start);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["document_MB"] = static_cast<double>(large.bytes.size()) / 1e6;
  state.counters["inspect_ms"] = inspectSeconds * 1e3 / iterations;
  state.counters["edit_ms"] = editSeconds * 1e3 / iterations;
  state.counters["anchor_ms"] = anchorSeconds * 1e3 / iterations;
  // Both sums cover the same iterations, so the count cancels out. Higher is better: a 40 ms
  // anchor against a 100 ms inspection gives 0.4.
  state.counters["inspect_ratio"] = anchorSeconds / inspectSeconds;
  state.counters["edit_ratio"] = anchorSeconds / editSeconds;
}
BENCHMARK(BM_ClaudeConfigurationInspectAndEdit)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace lumarc
