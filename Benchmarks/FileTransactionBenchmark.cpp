// Apply of a project plan that adds 200 skill folders of 20 files each (about 4,000 files, 16 MB), against its
// anchor in the same run: `cp -a` of the same tree followed by `sync`. Both start from a warm page cache and
// end with everything on disk. Goal: apply takes at most 3 times the anchor (counter "ratio").

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchmarkSkillFolders.hpp"
#include "LumarcCore/Transactions/DeploymentPlan.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCore/Support/Process.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;

constexpr int kSkills = 200;
constexpr int kFilesPerSkill = 20;

struct StagedTree {
  testing::TemporaryDirectory directory;
  fs::path staging = directory / "data/staging/plan";
  std::vector<std::string> skills;  // relative paths

  StagedTree() {
    std::uint64_t state = 0x2545F4914F6CDD1Dull;
    for (int skill = 0; skill < kSkills; ++skill) {
      const std::string relative = ".agents/skills/skill-" + std::to_string(skill);
      skills.push_back(relative);
      benchmarks::writeSkillFolder(staging / relative, kFilesPerSkill, state);
    }
  }
};

StagedTree& tree() {
  static const std::unique_ptr<StagedTree> instance = std::make_unique<StagedTree>();
  return *instance;
}

fs::path program(const char* name) {
  for (const char* folder : {"/usr/bin/", "/bin/"}) {
    if (fs::exists(fs::path(folder) / name)) return fs::path(folder) / name;
  }
  return fs::path("/usr/bin") / name;
}

void run(const fs::path& executable, std::vector<std::string> arguments) {
  ProcessRequest request;
  request.program = executable;
  request.arguments = std::move(arguments);
  request.timeLimit = std::chrono::minutes(5);
  const auto result = Process::run(request);
  if (!result.succeeded()) throw std::runtime_error(executable.string() + " failed: " + result.standardError);
}

double seconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

void BM_ApplyOfTwoHundredSkillFolders(benchmark::State& state) {
  StagedTree& staged = tree();
  const fs::path dataRoot = staged.directory / "data";
  const FileTransactionExecutor executor(dataRoot / "operations", dataRoot / "versions");

  DeploymentPlan plan;
  plan.digest = std::string(64, 'd');
  plan.metadata = std::map<std::string, std::string>{{"planType", "skill-deployment"},
                                                     {"projectStateStorage", "application-v1"}};
  for (const std::string& skill : staged.skills) {
    plan.changes.emplace_back("add", skill, std::nullopt, executor.currentContentHash(staged.staging / skill), "");
  }

  double applySeconds = 0;
  double anchorSeconds = 0;
  int round = 0;
  for (auto _ : state) {
    const fs::path project = staged.directory / ("project-" + std::to_string(round));
    const fs::path copy = staged.directory / ("copy-" + std::to_string(round++));
    fs::create_directories(project / ".agents");
    fs::create_directories(copy);
    plan.id = Uuid::random();
    plan.projectPath = project.string();
    run(program("sync"), {});

    auto start = std::chrono::steady_clock::now();
    const auto result = executor.apply(plan, staged.staging);
    const double apply = seconds(std::chrono::steady_clock::now() - start);
    applySeconds += apply;
    state.SetIterationTime(apply);
    benchmark::DoNotOptimize(result.changedPaths);

    start = std::chrono::steady_clock::now();
    run(program("cp"), {"-a", (staged.staging / ".agents/skills").string(), (copy / "skills").string()});
    run(program("sync"), {});
    anchorSeconds += seconds(std::chrono::steady_clock::now() - start);
  }
  state.counters["apply_s"] = applySeconds / state.iterations();
  state.counters["cp_sync_s"] = anchorSeconds / state.iterations();
  state.counters["ratio"] = applySeconds / anchorSeconds;
}

BENCHMARK(BM_ApplyOfTwoHundredSkillFolders)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace lumarc
