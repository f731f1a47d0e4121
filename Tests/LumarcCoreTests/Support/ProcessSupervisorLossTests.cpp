// A program can stop or kill its own supervisor: the supervisor is its parent, and SIGSTOP and SIGKILL cannot be
// blocked. Whatever it does, the run must end within the time limit plus twice the grace (plus a second for the
// clean-up), leave no process of the run alive, and the caller must wait rather than spin.
//
// Each case runs in a forked process with an alarm, so that a runner that hangs fails the case instead of
// hanging the test. The forked process is the caller: its own CPU time is measured around the run. The program
// writes its id and those of what it starts to a file, so the test can tell whether any of them survived.
//
// A program may first move itself, or a member of its group, out of the run's cgroup (as root it can): what
// it moved is still reached through the program's pidfd and group, and the run reports that leftovers are
// possible, since what left both is out of every reach.
//
// On a busy machine the time limit can run out before the program reaches its first action: the run then ends
// as an ordinary time-out, its supervisor intact, and says nothing about a lost supervisor. The program marks
// that it acted; a case whose program never did is run again (a few times), so that each verdict checked is
// that of a program that stopped or killed its supervisor.
//
// Each case also runs once with the cgroup file system hidden (a mount namespace of its own with an empty
// folder over /sys/fs/cgroup), so that the runner falls back to the pidfd of the program; where the test cannot
// hide it (no privilege), that row runs with whatever the system offers.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Support/Process.hpp"
#include "LumarcCore/Support/ProcessRunCgroup.hpp"
#include "LumarcCoreTests/TestSupport/RunProcesses.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

using testing::hasEnded;
using testing::hideCgroups;
using testing::recordedIds;
using testing::sessionMembers;
using testing::TemporaryDirectory;
using namespace std::chrono_literals;

constexpr auto kLimit = 1'000ms;
constexpr auto kGrace = 500ms;
constexpr auto kBound = kLimit + 2 * kGrace + 1'000ms;
constexpr int kAttempts = 5;

// What the caller saw, passed back from the forked process.
struct Verdict {
  double seconds = 0;
  double cpuSeconds = 0;
  bool threw = false;
  bool timedOut = false;
  bool supervisorLost = false;
  bool leftoversPossible = false;
  bool acted = false;  // the program stopped or killed its supervisor (it got that far within the limit)
  int survivors = 0;  // processes of the run still alive (not even a zombie) when run() returned
  bool cgroupHidden = false;
  bool bornInRunCgroup = false;
};

double cpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

[[noreturn]] void callerSide(const ProcessRequest& request, const Path& ids, const Path& cgroupFile,
                             const Path& actedFile, bool hide, int answer) {
  Verdict verdict;
  verdict.cgroupHidden = hide && hideCgroups();
  // Far beyond the bound: only a runner that hangs meets it, and the case then fails as "hung".
  ::alarm(std::chrono::duration_cast<std::chrono::seconds>(kBound).count() + 5);
  const double cpuBefore = cpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  try {
    const ProcessResult result = Process::run(request);
    verdict.timedOut = result.timedOut;
    verdict.supervisorLost = result.supervisorLost;
    verdict.leftoversPossible = result.leftoversPossible;
  } catch (...) {
    verdict.threw = true;
  }
  verdict.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  verdict.cpuSeconds = cpuSeconds() - cpuBefore;
  for (const pid_t pid : recordedIds(ids)) verdict.survivors += hasEnded(pid) ? 0 : 1;
  std::ifstream cgroup(cgroupFile);
  const std::string membership((std::istreambuf_iterator<char>(cgroup)), std::istreambuf_iterator<char>());
  verdict.bornInRunCgroup = membership.find("lumarc-run-") != std::string::npos;
  verdict.acted = std::filesystem::exists(actedFile);
  [[maybe_unused]] const ssize_t written = ::write(answer, &verdict, sizeof verdict);
  ::_exit(0);
}

class ProcessSupervisorLossTest : public ::testing::Test {
 protected:
  Path script(const std::string& body) {
    const Path path = temp_ / "program";
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
  }

  // Runs the program in a forked caller; false when the caller did not come back (hung, or died).
  bool runCase(const Path& program, bool hideCgroup, Verdict& verdict) {
    ProcessRequest request;
    request.program = program;
    request.timeLimit = kLimit;
    request.terminationGrace = kGrace;
    std::array<int, 2> answer{};
    if (::pipe(answer.data()) != 0) return false;
    const pid_t caller = ::fork();
    if (caller == 0) {
      ::close(answer[0]);
      callerSide(request, ids(), temp_ / "cgroup", acted(), hideCgroup, answer[1]);
    }
    ::close(answer[1]);
    const ssize_t got = ::read(answer[0], &verdict, sizeof verdict);
    ::close(answer[0]);
    int status = 0;
    while (::waitpid(caller, &status, 0) < 0 && errno == EINTR) {
    }
    return got == static_cast<ssize_t>(sizeof verdict);
  }

  Path ids() const { return temp_ / "ids"; }
  Path acted() const { return temp_ / "acted"; }

  // What a failed case may leave: the program's processes and a stopped supervisor, which nothing else ends.
  void killLeftovers() {
    for (const pid_t pid : recordedIds(ids())) {
      if (pid > 1 && !hasEnded(pid)) ::kill(pid, SIGKILL);
    }
    for (const pid_t pid : recordedIds(temp_ / "supervisor")) {
      if (pid > 1 && !hasEnded(pid)) ::kill(pid, SIGKILL);
    }
  }

  TemporaryDirectory temp_;
};

TEST_F(ProcessSupervisorLossTest, AProgramThatStopsOrKillsItsSupervisorEndsTheRunWithinTheDeadline) {
  const std::string record = "echo $$ > " + ids().string() + "\necho $PPID > " + (temp_ / "supervisor").string() +
                             "\n/bin/cat /proc/self/cgroup > " + (temp_ / "cgroup").string() + "\n";
  const std::string worker = "/bin/sleep 30 &\necho $! >> " + ids().string() + "\n";
  // Written once the supervisor is stopped or killed: the program got there before the time limit.
  const std::string stopIt = "kill -STOP $PPID\n: > " + acted().string() + "\n";
  const std::string killIt = "kill -KILL $PPID\n: > " + acted().string() + "\n";
  const std::string escapee = "/usr/bin/setsid -f /bin/sh -c 'echo $$ >> " + ids().string() +
                              "; exec /bin/sleep 30' </dev/null >/dev/null 2>&1\nwhile [ $(/usr/bin/wc -l < " +
                              ids().string() + ") -lt 2 ]; do /bin/sleep 0.01; done\n";
  // Where the run's cgroup is made: as root, a process of the run can move itself back there.
  const std::optional<OwnCgroup> own = ownCgroup();
  const std::string moveOut =
      "echo $$ > " + (own ? own->folder / "cgroup.procs" : Path("/nonexistent")).string() + "\n";
  const std::string memberMovesOut = "/bin/sh -c '" + moveOut + "echo $$ >> " + ids().string() +
                                     "; exec /bin/sleep 30' &\nwhile [ $(/usr/bin/wc -l < " + ids().string() +
                                     ") -lt 2 ]; do /bin/sleep 0.01; done\n";
  const struct {
    const char* what;
    std::string body;
    int survivorsWithCgroup;   // a process that left both the program's group and the cgroup is out of reach
    int survivorsWithout;      // a process that left the program's group is out of reach
    bool leftoversWithCgroup;  // not proven: without a cgroup, leftovers are always possible
  } cases[] = {
      {"stops its supervisor as its first action", record + stopIt + worker + "wait", 0, 0,
       false},
      {"kills its supervisor as its first action", record + killIt + worker + "wait", 0, 0,
       false},
      {"stops its supervisor after a while", record + worker + "/bin/sleep 0.3\n" + stopIt + "wait", 0, 0,
       false},
      {"kills its supervisor after a while", record + worker + "/bin/sleep 0.3\n" + killIt + "wait", 0, 0,
       false},
      {"kills its supervisor after a process left its group",
       record + escapee + killIt + "/bin/sleep 30", 0, 1, false},
      // Out of the cgroup, the program is still reached through its pidfd; what it may have taken along with
      // it is not, so leftovers are possible.
      {"moves itself out of the run's cgroup, then kills its supervisor",
       record + moveOut + killIt + worker + "wait", 0, 0, true},
      {"moves itself out of the run's cgroup, then stops its supervisor",
       record + moveOut + stopIt + worker + "wait", 0, 0, true},
      {"moves itself out of the run's cgroup, starts one that leaves its group, then kills its supervisor",
       record + moveOut + escapee + killIt + "/bin/sleep 30", 1, 1, true},
      {"has a member of its group move out of the run's cgroup, then kills its supervisor",
       record + memberMovesOut + killIt + "wait", 0, 0, true},
  };
  for (const auto& c : cases) {
    for (const bool hideCgroup : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (hideCgroup ? ", cgroups hidden" : ", cgroups as the system offers"));
      Verdict verdict;
      bool returned = false;
      for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) killLeftovers();
        for (const Path& left : {ids(), temp_ / "cgroup", acted()}) std::filesystem::remove(left);
        returned = runCase(script(c.body), hideCgroup, verdict);
        if (!returned || verdict.acted) break;
      }
      EXPECT_TRUE(returned) << "the caller hung (or died) instead of ending the run";
      if (returned) {
        ASSERT_TRUE(verdict.acted) << "the time limit ran out before the program's first action, " << kAttempts
                                   << " times";
        EXPECT_FALSE(verdict.threw);
        EXPECT_LT(verdict.seconds, std::chrono::duration<double>(kBound).count());
        // A caller that spins uses about as much CPU as wall time; one that waits uses the few milliseconds
        // of starting the run (forking this large test program), which a loaded machine can make ten times
        // longer but never comparable to the run. Half the wall time (a second at least) tells the two apart
        // without depending on how busy the machine is.
        EXPECT_LT(verdict.cpuSeconds, 0.5 * std::max(verdict.seconds, 1.0))
            << verdict.cpuSeconds << " s of CPU in " << verdict.seconds << " s";
        EXPECT_TRUE(verdict.supervisorLost);
        // A cgroup of the run reaches what left the group; a pidfd of the program reaches only its group.
        EXPECT_EQ(verdict.survivors, verdict.bornInRunCgroup ? c.survivorsWithCgroup : c.survivorsWithout);
        EXPECT_EQ(verdict.leftoversPossible, verdict.bornInRunCgroup ? c.leftoversWithCgroup : true);
        EXPECT_FALSE(verdict.cgroupHidden && verdict.bornInRunCgroup);
      }
      killLeftovers();
    }
  }
}

// Without a cgroup only the program's pidfd reaches the run, and a program or a member of its group that
// forks without pause races the listing of its group: a child forked just after a listing must be found by
// the next one. Each case runs many times in one forked caller that sees no cgroup file system.
TEST_F(ProcessSupervisorLossTest, AGroupThatForksWithoutPauseLeavesNoSurvivorWithoutACgroup) {
  constexpr int kRuns = 200;
  const std::string record = "echo $$ > " + ids().string() + "\nkill -KILL $PPID\n";
  const struct {
    const char* what;
    std::string body;
  } cases[] = {
      {"the program forks", record + "while :; do /bin/sleep 30 & done"},
      {"a member of its group forks", record + "(while :; do /bin/sleep 30 & done) &\nwait"},
  };
  struct Tally {
    bool cgroupHidden = false;
    int lost = 0;
    int leftoversPossible = 0;
    int survivors = 0;  // processes left in the program's session after run() returned
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProcessRequest request;
    request.program = script(c.body);
    request.timeLimit = kLimit;
    request.terminationGrace = kGrace;
    std::array<int, 2> answer{};
    ASSERT_EQ(::pipe(answer.data()), 0);
    const pid_t caller = ::fork();
    if (caller == 0) {
      Tally tally;
      tally.cgroupHidden = hideCgroups();
      ::alarm(120);  // only a runner that hangs meets it
      for (int run = 0; run < kRuns && tally.cgroupHidden; ++run) {
        std::filesystem::remove(ids());
        try {
          const ProcessResult result = Process::run(request);
          tally.lost += result.supervisorLost ? 1 : 0;
          tally.leftoversPossible += result.leftoversPossible ? 1 : 0;
        } catch (...) {
        }
        try {
          const std::vector<pid_t> program = recordedIds(ids());
          for (const pid_t left : program.empty() ? std::vector<pid_t>() : sessionMembers(program.front())) {
            ++tally.survivors;
            ::kill(left, SIGKILL);
          }
        } catch (...) {
          ++tally.survivors;  // not known: counted against the run
        }
      }
      [[maybe_unused]] const ssize_t written = ::write(answer[1], &tally, sizeof tally);
      ::_exit(0);
    }
    ::close(answer[1]);
    Tally tally;
    const ssize_t got = ::read(answer[0], &tally, sizeof tally);
    ::close(answer[0]);
    while (::waitpid(caller, nullptr, 0) < 0 && errno == EINTR) {
    }
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof tally)) << "the caller hung (or died)";
    if (!tally.cgroupHidden) GTEST_SKIP() << "cannot hide the cgroup file system here";
    EXPECT_EQ(tally.survivors, 0);
    EXPECT_EQ(tally.lost, kRuns);
    EXPECT_EQ(tally.leftoversPossible, kRuns);  // what left the group would be out of reach
  }
}

}  // namespace
}  // namespace lumarc
