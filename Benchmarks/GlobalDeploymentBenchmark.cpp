// Planning a user-level deployment of 200 selected skills of 20 files each (about 4,000 files, 16 MB) for one
// host, by copy and by managed link, into an empty skills folder with an empty data root (no version folders
// yet). The anchor, in the same run, is hashing the same 200 skill folders once (SkillAssetCopier::analyze) in a
// process of its own, which nothing the plans leave behind in this process reaches. All from a warm page cache.
// Goal: the plan at most 4 times the anchor ("plan_ratio").

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchmarkSkillFolders.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Support/Uuid.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationManager.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;

void BM_GlobalDeploymentPlanOfTwoHundredSkills(benchmark::State& state) {
  benchmarks::SkillCatalog& skills = benchmarks::twoHundredSkills();
  const SkillInstallMethod method = state.range(0) == 0 ? SkillInstallMethod::copy : SkillInstallMethod::symlink;
  const GlobalConfigurationDraft selection{skills.ids, {}, method};

  double planSeconds = 0;
  double hashSeconds = 0;
  for (auto _ : state) {
    // Fresh folders for every round, also when the benchmark is repeated; removed once measured.
    const fs::path home = skills.directory / ("home-" + Uuid::random().lowercaseString());
    fs::create_directories(home);
    const GlobalConfigurationManager manager(LumarcRuntimePaths(home / ".ombrel"),
                                             GlobalConfigurationLocations(home, home / ".ombrel"));

    auto start = std::chrono::steady_clock::now();
    const StoredDeploymentPlan plan = manager.makeDeploymentPlan(MCPHost::claudeCode, selection, skills.catalog,
                                                                 skills.sourceURLs, {}, false, method);
    const double seconds = benchmarks::secondsSince(start);
    planSeconds += seconds;
    state.SetIterationTime(seconds);
    if (plan.plan.changes.size() != skills.ids.size() + 1) state.SkipWithError("the plan misses skills");

    const std::optional<double> anchor = skills.secondsToHashEveryFolderApart();
    if (!anchor) state.SkipWithError("the hashing anchor failed");
    hashSeconds += anchor.value_or(0);
    fs::remove_all(home);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["plan_s"] = planSeconds / iterations;
  state.counters["anchor_s"] = hashSeconds / iterations;
  state.counters["plan_ratio"] = planSeconds / hashSeconds;
  state.SetLabel(method == SkillInstallMethod::copy ? "copy" : "symlink");
}

BENCHMARK(BM_GlobalDeploymentPlanOfTwoHundredSkills)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
}  // namespace lumarc
