// The start-up recovery (LumarcService::recover) of a data root that holds 200 finished operation folders,
// each with the journal of a 20-step apply and its backup folder, and nothing left to recover; once with no
// plan waiting, once with approved plans waiting (whose operations recovery must look for). Anchor, measured
// in the same run: reading and decoding each journal once. Counters: "recover_ms", "anchor_ms" and "ratio"
// (recovery over anchor); with every record read once the ratio stays near 1 (the rest is listing the folders
// and the plans).

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "BenchmarkLibrary.hpp"
#include "BenchmarkSkillFolders.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Support/DataRootLock.hpp"
#include "LumarcCore/Support/Json.hpp"
#include "LumarcCore/Transactions/FileTransactionJournal.hpp"
#include "LumarcCore/Transactions/PlanStore.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;

constexpr int kOperations = 200;
constexpr int kStepsPerOperation = 20;

struct FinishedOperations : benchmarks::BenchmarkHome {
  FinishedOperations() {
    const fs::path operations = paths().operationsRoot();
    for (int operation = 0; operation < kOperations; ++operation) {
      FileTransactionJournal journal;
      journal.operationID = Uuid::random();
      journal.projectPath = (home / "project").string();
      journal.planID = Uuid::random();
      journal.planDigest = std::string(64, 'a');
      journal.createdAt = Date();
      journal.state = FileTransactionJournalState::applied;
      for (int step = 0; step < kStepsPerOperation; ++step) {
        // Field by field: GCC 12 takes the constructor's absent optionals for uninitialised reads.
        FileTransactionStep applied;
        applied.relativePath = ".agents/skills/skill-" + std::to_string(step);
        applied.action = FileTransactionAction::update;
        applied.beforeHash = std::string(64, 'b');
        applied.afterHash = std::string(64, 'c');
        applied.state = FileTransactionStepState::applied;
        journal.steps.push_back(std::move(applied));
      }
      const fs::path folder = operations / journal.operationID.string();
      testing::writeFile(folder / "journal.json", encodeFileTransactionJournal(journal));
      testing::writeFile(folder / "backup/.agents/skills/skill-0/SKILL.md", "before\n");
    }
  }

  double secondsToReadEveryJournalOnce() const {
    const auto start = std::chrono::steady_clock::now();
    for (const auto& entry : fs::directory_iterator(paths().operationsRoot())) {
      benchmark::DoNotOptimize(
          decodeFileTransactionJournal(FileManager().readFile(entry.path() / "journal.json")));
    }
    return benchmarks::secondsSince(start);
  }
};

constexpr int kApprovedPlansWaiting = 5;

// Approved plans no operation carried out yet, each with its staging folder.
void approvePlansWaiting(const FinishedOperations& fixture) {
  const DeploymentPlanStore store(fixture.paths().plansRoot());
  for (int index = 0; index < kApprovedPlansWaiting; ++index) {
    DeploymentPlan plan;
    plan.id = Uuid::random();
    plan.projectPath = (fixture.home / "project").string();
    plan.createdAt = systemNow();
    plan.digest = std::string(64, 'd');
    const fs::path staging = fixture.paths().stagingRoot() / plan.id.string();
    fs::create_directories(staging);
    const StoredDeploymentPlan stored = store.save(plan, staging.string());
    store.approve(stored.id(), stored.plan.digest);
  }
}

void measureRecovery(benchmark::State& state, const FinishedOperations& fixture) {
  const LumarcService facade(fixture.paths());
  double recoverSeconds = 0;
  double anchorSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    {
      const DataRootLock held(fixture.dataRoot);
      benchmark::DoNotOptimize(facade.recover(held).transactions.recovered.size());
    }
    recoverSeconds += benchmarks::secondsSince(start);
    anchorSeconds += fixture.secondsToReadEveryJournalOnce();
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["recover_ms"] = recoverSeconds * 1e3 / iterations;
  state.counters["anchor_ms"] = anchorSeconds * 1e3 / iterations;
  state.counters["ratio"] = anchorSeconds > 0 ? recoverSeconds / anchorSeconds : 0;
}

void BM_RecoveryOfFinishedOperations(benchmark::State& state) {
  const FinishedOperations fixture;
  measureRecovery(state, fixture);
}
BENCHMARK(BM_RecoveryOfFinishedOperations)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_RecoveryWithApprovedPlansWaiting(benchmark::State& state) {
  const FinishedOperations fixture;
  approvePlansWaiting(fixture);
  measureRecovery(state, fixture);
}
BENCHMARK(BM_RecoveryWithApprovedPlansWaiting)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace
}  // namespace lumarc
