// Planning a project of 50, 200 or 800 selected skills of 20 files each (200: about 4,000 files, 16 MB) for both hosts, by
// copy and by managed link: the first plan (empty object store, no version folders, empty project) and the
// re-plan of the same selection once the first plan was applied (which ends in "no changes"). The anchor, in
// the same run, is hashing the same skill folders once (SkillAssetCopier::analyze) in a process of its own,
// started for it in every round, so that nothing the plans leave behind in this process reaches it. All from a
// warm page cache. Goals: first plan at most 6 times the anchor ("first_ratio"), re-plan at most 2 times
// ("replan_ratio"), and the same hashing done here after the plans at most 1.2 times the anchor
// ("hash_after_ratio": a plan leaves nothing that slows later work in the process).

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchmarkSkillFolders.hpp"
#include "LumarcCore/Projects/Deployment.hpp"
#include "LumarcCore/Records/DeploymentError.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Support/Uuid.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;

void BM_PlanSkillsForBothHosts(benchmark::State& state) {
  benchmarks::SkillCatalog& skills = benchmarks::skillCatalog(static_cast<int>(state.range(1)));
  const SkillInstallMethod method = state.range(0) == 0 ? SkillInstallMethod::copy : SkillInstallMethod::symlink;
  const DeploymentRequest request(skills.ids, {}, {"claude-code", "codex"}, "project-rules", method, false);

  double firstSeconds = 0;
  double replanSeconds = 0;
  double anchorSeconds = 0;
  double hashAfterSeconds = 0;
  for (auto _ : state) {
    // Fresh folders for every round, also when the benchmark is repeated.
    const std::string round = Uuid::random().string();
    const fs::path dataRoot = skills.directory / ("data-" + round);
    const fs::path project = skills.directory / ("project-" + round);
    fs::create_directories(project);
    const DeploymentPlanner planner(skills.catalog, dataRoot, dataRoot / "staging", dataRoot / "operations",
                                    skills.sourceURLs, dataRoot / "versions");

    auto start = std::chrono::steady_clock::now();
    const DeploymentPlan first = planner.makePlan(project, request, {}, {});
    const double first_s = benchmarks::secondsSince(start);
    firstSeconds += first_s;
    state.SetIterationTime(first_s);

    state.PauseTiming();
    FileTransactionExecutor(dataRoot / "operations", dataRoot / "versions")
        .apply(first, dataRoot / "staging" / first.id.string());
    state.ResumeTiming();

    start = std::chrono::steady_clock::now();
    try {
      planner.makePlan(project, request, {}, {});
      state.SkipWithError("the re-plan found changes");
    } catch (const DeploymentError& error) {
      if (error.kind() != DeploymentError::Case::noChanges) state.SkipWithError(error.what());
    }
    replanSeconds += benchmarks::secondsSince(start);

    hashAfterSeconds += skills.secondsToHashEveryFolderHere();
    const std::optional<double> anchor = skills.secondsToHashEveryFolderApart();
    if (!anchor) state.SkipWithError("the hashing anchor failed");
    anchorSeconds += anchor.value_or(0);
    fs::remove_all(dataRoot);
    fs::remove_all(project);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["first_s"] = firstSeconds / iterations;
  state.counters["replan_s"] = replanSeconds / iterations;
  state.counters["anchor_s"] = anchorSeconds / iterations;
  state.counters["hash_after_s"] = hashAfterSeconds / iterations;
  state.counters["first_ratio"] = firstSeconds / anchorSeconds;
  state.counters["replan_ratio"] = replanSeconds / anchorSeconds;
  state.counters["hash_after_ratio"] = hashAfterSeconds / anchorSeconds;
  state.SetLabel(method == SkillInstallMethod::copy ? "copy" : "symlink");
}

BENCHMARK(BM_PlanSkillsForBothHosts)
    ->ArgsProduct({{0, 1}, {50, 200, 800}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
}  // namespace lumarc
