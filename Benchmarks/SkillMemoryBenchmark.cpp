// Peak resident memory of a skill holding a large file, taken through the service as a user takes it: the
// folder added as a local source, a copy planned for both hosts, approved and applied, then planned again.
// Each phase runs in a child of its own (forked from the benchmark), which resets its peak as it starts
// (/proc/self/clear_refs) and reports how far its resident memory rose above where it started ("_MB"
// counters: the phase's own peak). Anchors from the same run: sha256sum and cp -a of the same folder (their
// whole peak, from /usr/bin/time), and raw streaming SHA-256 in a child like the phases'.
// Goals: at most 64 MB in every phase, the same within 10 % for 16 MiB and 256 MiB; 64 skills of 7.5 MB
// planned in at most 128 MB.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BenchmarkLibrary.hpp"
#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/Projects/ProjectStore.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Support/Sha256.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;

constexpr double kMiB = 1024.0 * 1024.0;

// A field of /proc/self/status in kB.
std::int64_t statusKilobytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
  }
  return -1;
}

// Runs `phase` in a forked child and returns how far its peak resident memory rose above its resident memory
// at the start, in MB (10^6 bytes, as `ps` and the figures count); nothing when the phase failed.
std::optional<double> phasePeakMB(const std::function<void()>& phase) {
  int channel[2];
  if (::pipe(channel) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    // Free memory the benchmark's heap kept resident goes back first: reused by the phase, it would not count.
    ::malloc_trim(0);
    {
      std::ofstream("/proc/self/clear_refs") << "5";
    }
    const std::int64_t start = statusKilobytes("VmRSS");
    double grown = -1;
    try {
      phase();
      grown = static_cast<double>(statusKilobytes("VmHWM") - start) * 1024.0 / 1e6;
    } catch (const std::exception& error) {
      std::fprintf(stderr, "phase failed: %s\n", error.what());
    }
    [[maybe_unused]] const ssize_t written = ::write(channel[1], &grown, sizeof grown);
    ::_exit(0);
  }
  ::close(channel[1]);
  double grown = -1;
  const ssize_t count = ::read(channel[0], &grown, sizeof grown);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (count != sizeof grown || grown < 0) return std::nullopt;
  return grown;
}

// The whole peak of a program run to its end, in MB, as /usr/bin/time reports it: the program is forked from
// that small process, so the benchmark's own pages do not count (a fork of the benchmark would carry them).
double programPeakMB(const std::vector<std::string>& arguments, const fs::path& report) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    std::vector<std::string> command{"/usr/bin/time", "-f", "%M", "-o", report.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : command) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  std::int64_t kilobytes = -1;
  std::ifstream(report) >> kilobytes;
  return static_cast<double>(kilobytes) * 1024.0 / 1e6;
}

void writeRandomFile(const fs::path& path, std::int64_t bytes, std::uint64_t state) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  std::string chunk(1 << 20, '\0');
  for (std::int64_t written = 0; written < bytes; written += static_cast<std::int64_t>(chunk.size())) {
    for (std::size_t i = 0; i < chunk.size(); i += 8) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      for (std::size_t b = 0; b < 8; ++b) chunk[i + b] = static_cast<char>(state >> (8 * b));
    }
    out.write(chunk.data(), static_cast<std::streamsize>(std::min<std::int64_t>(bytes - written, chunk.size())));
  }
}

void writeSkill(const fs::path& folder, const std::string& slug, std::int64_t bytes, std::uint64_t seed) {
  fs::create_directories(folder);
  std::ofstream(folder / "SKILL.md") << "---\nname: " << slug << "\ndescription: Holds a large data file.\n---\nBody.\n";
  writeRandomFile(folder / "data.bin", bytes, seed);
}

struct MemoryWorld : benchmarks::BenchmarkHome {
  fs::path source = temporary / "sources" / "big";
  fs::path projectFolder = temporary / "projects" / "app";

  const std::vector<std::string> hosts{"claude-code", "codex"};

  std::vector<std::string> skillIDs() const {
    std::vector<std::string> ids;
    for (const LibrarySkillRecord& record : SkillLibraryStore(dataRoot / "skills").load().records) {
      if (record.entry.sourceId != "personal") ids.push_back(record.entry.id);
    }
    return ids;
  }

  Uuid registerProject() const {
    fs::create_directories(projectFolder);
    return ProjectStore(dataRoot).registerProject(projectFolder, "app", hosts).id;
  }

  std::optional<double> addSource() const {
    return phasePeakMB([&] { LumarcService(paths()).previewSource(source.string(), std::nullopt, std::nullopt); });
  }

  std::optional<double> plan(const Uuid& project, bool expectChanges) const {
    return phasePeakMB([&] {
      try {
        LumarcService(paths()).makePlan(project, skillIDs(), {}, hosts, "project-rules", SkillInstallMethod::copy);
      } catch (const LumarcCodedError& error) {
        if (expectChanges || error.code() != "PLAN_NO_CHANGES") throw;
      }
    });
  }

  std::optional<double> approveAndApply() const {
    return phasePeakMB([&] {
      const LumarcService facade(paths());
      for (const StoredDeploymentPlan& pending : facade.pendingPlans()) {
        facade.approve(pending.id(), pending.plan.digest);
        facade.apply(pending.id(), pending.plan.digest);
      }
    });
  }

  std::optional<double> startUpRecovery() const {
    return phasePeakMB([&] { LumarcService(paths()).recoverPendingOperations(); });
  }
};

void report(benchmark::State& state, const std::string& name, const std::optional<double>& megabytes) {
  if (!megabytes) {
    state.SkipWithError((name + " failed").c_str());
    return;
  }
  state.counters[name] = *megabytes;
}

void BM_LargeSkillThroughTheService(benchmark::State& state) {
  const std::int64_t bytes = state.range(0) << 20;
  for (auto _ : state) {
    const MemoryWorld world;
    writeSkill(world.source / "skills" / "big", "big", bytes, 0x9E3779B97F4A7C15ull);
    const Uuid project = world.registerProject();
    report(state, "add_source_MB", world.addSource());
    report(state, "plan_MB", world.plan(project, true));
    report(state, "apply_MB", world.approveAndApply());
    report(state, "replan_MB", world.plan(project, false));
    report(state, "recovery_MB", world.startUpRecovery());

    const fs::path file = world.source / "skills" / "big" / "data.bin";
    report(state, "sha256_stream_MB", phasePeakMB([&] {
             Sha256 hasher;
             std::ifstream in(file, std::ios::binary);
             std::string chunk(1 << 20, '\0');
             while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
               hasher.update(std::string_view(chunk.data(), static_cast<std::size_t>(in.gcount())));
             }
             benchmark::DoNotOptimize(hasher.finishHex());
           }));
    const fs::path report = world.temporary / "peak.txt";
    state.counters["sha256sum_MB"] = programPeakMB({"/usr/bin/sha256sum", file.string()}, report);
    state.counters["cp_a_MB"] =
        programPeakMB({"/bin/cp", "-a", world.source.string(), (world.temporary / "copy").string()}, report);
  }
  state.SetLabel(std::to_string(state.range(0)) + " MiB");
}
BENCHMARK(BM_LargeSkillThroughTheService)->Arg(16)->Arg(256)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ManyMediumSkillsPlanned(benchmark::State& state) {
  const int skills = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const MemoryWorld world;
    for (int skill = 0; skill < skills; ++skill) {
      const std::string slug = "medium-" + std::to_string(skill);
      writeSkill(world.source / "skills" / slug, slug, static_cast<std::int64_t>(7.5 * kMiB),
                 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(skill) * 7919);
    }
    const Uuid project = world.registerProject();
    report(state, "add_source_MB", world.addSource());
    report(state, "plan_MB", world.plan(project, true));
  }
  state.SetLabel(std::to_string(skills) + " skills of 7.5 MiB");
}
BENCHMARK(BM_ManyMediumSkillsPlanned)->Arg(64)->Iterations(1)->Unit(benchmark::kSecond);

// Ten plans of the same 64 skills of 7.5 MiB for both hosts, made one after another in one process (a window
// left open through a day of plans), each discarded before the next. Each plan's peak is the process's whole
// resident memory at its highest while the plan is made (the mark reset before each plan), so what an earlier
// plan left resident counts in the later ones. Goal: the tenth plan's peak at most 1.1 times the first's
// (counter "ratio"; "worst_ratio" is the highest of the second to the tenth).
void BM_TenPlansInOneProcess(benchmark::State& state) {
  constexpr int kPlans = 10;
  for (auto _ : state) {
    const MemoryWorld world;
    for (int skill = 0; skill < 64; ++skill) {
      const std::string slug = "medium-" + std::to_string(skill);
      writeSkill(world.source / "skills" / slug, slug, static_cast<std::int64_t>(7.5 * kMiB),
                 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(skill) * 7919);
    }
    const Uuid project = world.registerProject();
    report(state, "add_source_MB", world.addSource());

    int channel[2];
    if (::pipe(channel) != 0) {
      state.SkipWithError("pipe failed");
      return;
    }
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(channel[0]);
      std::vector<double> peaks(kPlans, -1);
      try {
        const LumarcService facade(world.paths());
        for (int plan = 0; plan < kPlans; ++plan) {
          std::ofstream("/proc/self/clear_refs") << "5";
          const StoredDeploymentPlan made = facade.makePlan(project, world.skillIDs(), {}, world.hosts,
                                                            "project-rules", SkillInstallMethod::copy);
          peaks[plan] = static_cast<double>(statusKilobytes("VmHWM")) * 1024.0 / 1e6;
          facade.discardPlan(made.id(), made.plan.digest);
        }
      } catch (const std::exception& error) {
        std::fprintf(stderr, "plan failed: %s\n", error.what());
      }
      [[maybe_unused]] const ssize_t written =
          ::write(channel[1], peaks.data(), peaks.size() * sizeof(double));
      ::_exit(0);
    }
    ::close(channel[1]);
    std::vector<double> peaks(kPlans, -1);
    const ssize_t count = ::read(channel[0], peaks.data(), peaks.size() * sizeof(double));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (count != static_cast<ssize_t>(peaks.size() * sizeof(double)) || peaks.back() < 0) {
      state.SkipWithError("plans failed");
      return;
    }
    double worst = 0;
    for (int plan = 1; plan < kPlans; ++plan) worst = std::max(worst, peaks[plan] / peaks[0]);
    state.counters["plan1_MB"] = peaks[0];
    state.counters["plan2_MB"] = peaks[1];
    state.counters["plan10_MB"] = peaks[kPlans - 1];
    state.counters["ratio"] = peaks[kPlans - 1] / peaks[0];
    state.counters["worst_ratio"] = worst;
  }
  state.SetLabel("10 plans of 64 skills of 7.5 MiB");
}
BENCHMARK(BM_TenPlansInOneProcess)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace lumarc
