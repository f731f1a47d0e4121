// Apply of a project plan that adds 50, 200 or 800 skill folders of 20 files each (about 80 KB a folder),
// against its anchor in the same run: `cp -a` of the same tree followed by a syncfs of the file system it was
// copied to (a `sync` would also flush what other processes wrote). Both start from a warm page cache, after
// a sync, and end with everything on disk. Goals: apply takes at most 2.5 times the anchor at 200 skills
// (counter "ratio"), and the ratio at 800 skills stays within 1.2 times the one at 200 (linear growth).
// "journal_kB" is the size of the finished journal; an apply of independent folders writes it four times.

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

constexpr int kFilesPerSkill = 20;

struct StagedTree {
  testing::TemporaryDirectory directory;
  fs::path staging = directory / "data/staging/plan";
  std::vector<std::string> skills;  // relative paths

  explicit StagedTree(int count) {
    std::uint64_t state = 0x2545F4914F6CDD1Dull;
    for (int skill = 0; skill < count; ++skill) {
      const std::string relative = ".agents/skills/skill-" + std::to_string(skill);
      skills.push_back(relative);
      benchmarks::writeSkillFolder(staging / relative, kFilesPerSkill, state);
    }
  }
};

StagedTree& tree(int skills) {
  static std::map<int, std::unique_ptr<StagedTree>> trees;
  auto& tree = trees[skills];
  if (!tree) tree = std::make_unique<StagedTree>(skills);
  return *tree;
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

void BM_ApplyOfSkillFolders(benchmark::State& state) {
  StagedTree& staged = tree(static_cast<int>(state.range(0)));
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
  fs::path journal;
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
    journal = result.journalURL;
    const double apply = seconds(std::chrono::steady_clock::now() - start);
    applySeconds += apply;
    state.SetIterationTime(apply);
    benchmark::DoNotOptimize(result.changedPaths);

    start = std::chrono::steady_clock::now();
    run(program("cp"), {"-a", (staged.staging / ".agents/skills").string(), (copy / "skills").string()});
    FileManager().syncFileSystem(copy);
    anchorSeconds += seconds(std::chrono::steady_clock::now() - start);
  }
  state.counters["apply_s"] = applySeconds / state.iterations();
  state.counters["cp_sync_s"] = anchorSeconds / state.iterations();
  state.counters["ratio"] = applySeconds / anchorSeconds;
  state.counters["journal_kB"] = static_cast<double>(fs::file_size(journal)) / 1e3;
}

BENCHMARK(BM_ApplyOfSkillFolders)
    ->Arg(50)
    ->Arg(200)
    ->Arg(800)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace lumarc
