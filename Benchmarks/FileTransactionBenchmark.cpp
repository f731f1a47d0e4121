// Apply of a project plan that adds 50, 200 or 800 skill folders of 20 files each (about 80 KB a folder),
// against its anchor in the same run: `cp -a` of the same tree followed by a syncfs of the file system it was
// copied to (a `sync` would also flush what other processes wrote). Both start from a warm page cache, after
// a sync, and end with everything on disk. Goals: apply takes at most 2.5 times the anchor at 200 skills
// (counter "ratio"), and the ratio at 800 skills stays within 1.2 times the one at 200 (linear growth).
// "journal_kB" is the size of the finished journal; an apply of independent folders writes it four times.
// BM_UpdateOfSkillFolders (below) replaces 50, 200, 800 or 3,200 existing folders by exchange (and 200 by two
// moves), against two anchors of the same folders in the same run: a plain replace folder by folder (copy the
// new, two renames, delete the old, a syncfs; goal: the update by exchange within 1.3 times it, counter
// "replace_ratio"), and a replace of the whole skills folder that keeps the old tree (`cp -a` of the new
// folders, two `mv`: the old tree aside and the new one in, a syncfs), measured right after the update in each
// round (7 rounds, 3 at 3,200 folders). The anchor's work is done by those programs, each a process of its own,
// and the kernel; nothing of it runs in this process. Goal at every count: the median of the paired ratios at
// most 2 (counter "kept_tree_ratio"), so that the update grows like the replace it is judged against. Every round of every repetition works in
// folders of its own names and removes them afterwards, so the benchmarks can be repeated
// (--benchmark_repetitions) without filling the temporary folder.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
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

  // A negative count: as many folders under the same names, with other content (older versions of them).
  explicit StagedTree(int count) {
    std::uint64_t state = count < 0 ? 0x9E3779B97F4A7C15ull : 0x2545F4914F6CDD1Dull;
    for (int skill = 0; skill < (count < 0 ? -count : count); ++skill) {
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

// A name no earlier round or repetition used.
std::string freshName(const std::string& prefix) { return prefix + "-" + Uuid::random().lowercaseString(); }

// Removes what a round wrote: its project, its anchor's copy and the apply's operation folder.
void removeRound(const std::vector<fs::path>& folders) {
  for (const fs::path& folder : folders) fs::remove_all(folder);
}

// One round from a warm page cache after a sync: the apply, timed as the iteration, then the anchor (`cp -a` of
// the staged skills into `copy`, and a syncfs). Returns the apply's journal.
fs::path timedRound(benchmark::State& state, const FileTransactionExecutor& executor, const DeploymentPlan& plan,
                    const StagedTree& staged, const fs::path& copy, double& applySeconds, double& anchorSeconds) {
  run(program("sync"), {});
  auto start = std::chrono::steady_clock::now();
  const auto result = executor.apply(plan, staged.staging);
  const double apply = seconds(std::chrono::steady_clock::now() - start);
  applySeconds += apply;
  state.SetIterationTime(apply);
  benchmark::DoNotOptimize(result.changedPaths);

  start = std::chrono::steady_clock::now();
  run(program("cp"), {"-a", (staged.staging / ".agents/skills").string(), (copy / "skills").string()});
  FileManager().syncFileSystem(copy);
  anchorSeconds += seconds(std::chrono::steady_clock::now() - start);
  return result.journalURL;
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
  double journalBytes = 0;
  for (auto _ : state) {
    const fs::path project = staged.directory / freshName("project");
    const fs::path copy = staged.directory / freshName("copy");
    fs::create_directories(project / ".agents");
    fs::create_directories(copy);
    plan.id = Uuid::random();
    plan.projectPath = project.string();
    const fs::path journal = timedRound(state, executor, plan, staged, copy, applySeconds, anchorSeconds);
    journalBytes = static_cast<double>(fs::file_size(journal));
    removeRound({project, copy, journal.parent_path()});
  }
  state.counters["apply_s"] = applySeconds / state.iterations();
  state.counters["cp_sync_s"] = anchorSeconds / state.iterations();
  state.counters["ratio"] = applySeconds / anchorSeconds;
  state.counters["journal_kB"] = journalBytes / 1e3;
}

BENCHMARK(BM_ApplyOfSkillFolders)
    ->Arg(50)
    ->Arg(200)
    ->Arg(800)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The plain replace of every staged folder in `project`, from a warm page cache after a sync: the new copied
// beside the old, the old renamed away, the new renamed in, the old deleted, then one syncfs. Returns its seconds.
double plainReplace(const StagedTree& staged, const fs::path& project) {
  run(program("sync"), {});
  const FileManager files;
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& skill : staged.skills) {
    const fs::path target = project / skill;
    const fs::path fresh = target.parent_path() / (".new-" + target.filename().string());
    const fs::path old = target.parent_path() / (".old-" + target.filename().string());
    files.copyItem(staged.staging / skill, fresh, Durability::deferred);
    files.moveNoReplace(target, old, Durability::deferred);
    files.moveNoReplace(fresh, target, Durability::deferred);
    fs::remove_all(old);  // as `rm -rf`: no flush of its own, the syncfs below covers it
  }
  files.syncFileSystem(project);
  return seconds(std::chrono::steady_clock::now() - start);
}

// The replace a person would make by hand that keeps the old tree, in `project` (whose skills folder holds the
// older versions): `cp -a` of the new skills folder beside it, `mv` of the old one aside, `mv` of the new one in,
// then a syncfs. From a warm page cache after a sync. Returns its seconds.
double keptTreeReplace(const StagedTree& staged, const fs::path& project) {
  run(program("sync"), {});
  const fs::path skills = project / ".agents/skills";
  const fs::path fresh = project / ".agents/.skills-new";
  const fs::path old = project / ".agents/.skills-old";
  const auto start = std::chrono::steady_clock::now();
  run(program("cp"), {"-a", (staged.staging / ".agents/skills").string(), fresh.string()});
  run(program("mv"), {skills.string(), old.string()});
  run(program("mv"), {fresh.string(), skills.string()});
  FileManager().syncFileSystem(project);
  return seconds(std::chrono::steady_clock::now() - start);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The same folders replacing older versions already in the project: every step replaces an existing folder,
// by one exchange (range 1) or, as on a file system that refuses the exchange, by two moves (range 0).
// "ratio" is against the same anchor, so the two rows compare an exchange with two moves.
void BM_UpdateOfSkillFolders(benchmark::State& state) {
  const int count = static_cast<int>(state.range(1));
  StagedTree& staged = tree(count);
  StagedTree& older = tree(-count);
  const fs::path dataRoot = staged.directory / "data";
  const bool exchanging = state.range(0) == 1;
  const auto twoMoves = FaultInjector::failingWhere([](std::string_view operation, const Path& path) -> bool {
    if (operation == "exchange") throw PlatformError("exchange", path, EINVAL);
    return false;
  });
  const FileTransactionExecutor executor(dataRoot / "operations", dataRoot / "versions",
                                         exchanging ? FileManager() : FileManager(twoMoves));

  DeploymentPlan plan;
  plan.digest = std::string(64, 'd');
  plan.metadata = std::map<std::string, std::string>{{"planType", "skill-deployment"},
                                                     {"projectStateStorage", "application-v1"}};
  for (std::size_t index = 0; index < staged.skills.size(); ++index) {
    plan.changes.emplace_back("update", staged.skills[index],
                              executor.currentContentHash(older.staging / older.skills[index]),
                              executor.currentContentHash(staged.staging / staged.skills[index]), "");
  }

  double applySeconds = 0;
  double anchorSeconds = 0;
  double replaceSeconds = 0;
  double keptTreeSeconds = 0;
  std::vector<double> keptTreeRatios;
  for (auto _ : state) {
    const std::string name = exchanging ? "exchanged" : "moved";
    const fs::path project = staged.directory / freshName("project-" + name);
    const fs::path copy = staged.directory / freshName("copy-" + name);
    const fs::path replaced = staged.directory / freshName("replaced-" + name);
    const fs::path kept = staged.directory / freshName("kept-" + name);
    fs::create_directories(project / ".agents");
    fs::create_directories(kept / ".agents");
    fs::create_directories(copy);
    fs::create_directories(replaced / ".agents");
    run(program("cp"), {"-a", (older.staging / ".agents/skills").string(), (project / ".agents/skills").string()});
    run(program("cp"), {"-a", (older.staging / ".agents/skills").string(), (replaced / ".agents/skills").string()});
    run(program("cp"), {"-a", (older.staging / ".agents/skills").string(), (kept / ".agents/skills").string()});
    plan.id = Uuid::random();
    plan.projectPath = project.string();
    const double applyBefore = applySeconds;
    const fs::path journal = timedRound(state, executor, plan, staged, copy, applySeconds, anchorSeconds);
    const double keptTree = keptTreeReplace(staged, kept);
    keptTreeSeconds += keptTree;
    keptTreeRatios.push_back((applySeconds - applyBefore) / keptTree);
    replaceSeconds += plainReplace(staged, replaced);
    removeRound({project, copy, replaced, kept, journal.parent_path()});
  }
  state.counters["apply_s"] = applySeconds / state.iterations();
  state.counters["cp_sync_s"] = anchorSeconds / state.iterations();
  state.counters["replace_s"] = replaceSeconds / state.iterations();
  state.counters["kept_tree_s"] = keptTreeSeconds / state.iterations();
  state.counters["ratio"] = applySeconds / anchorSeconds;
  state.counters["replace_ratio"] = applySeconds / replaceSeconds;
  state.counters["kept_tree_ratio"] = median(keptTreeRatios);
}

BENCHMARK(BM_UpdateOfSkillFolders)
    ->Args({1, 50})
    ->Args({1, 200})
    ->Args({0, 200})
    ->Args({1, 800})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);
BENCHMARK(BM_UpdateOfSkillFolders)->Args({1, 3200})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace lumarc
