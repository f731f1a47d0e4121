// A program can stop or kill its own supervisor: the supervisor is its parent, and SIGSTOP and SIGKILL cannot be
// blocked. Whatever it does, the run must end within the time limit plus twice the grace (plus a second for the
// clean-up), leave no process of the run alive, and the caller must wait rather than spin.
//
// Each case runs in a forked process with an alarm, so that a runner that hangs fails the case instead of
// hanging the test. The forked process is the caller: its own CPU time is measured around the run. The program
// writes its id and those of what it starts to a file, so the test can tell whether any of them survived.
//
// Each case also runs once with the cgroup file system hidden (a mount namespace of its own with an empty
// folder over /sys/fs/cgroup), so that the runner falls back to the pidfd of the program; where the test cannot
// hide it (no privilege), that row runs with whatever the system offers.

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "LumarcCore/Support/Process.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

using testing::TemporaryDirectory;
using namespace std::chrono_literals;

constexpr auto kLimit = 1'000ms;
constexpr auto kGrace = 500ms;
constexpr auto kBound = kLimit + 2 * kGrace + 1'000ms;

// What the caller saw, passed back from the forked process.
struct Verdict {
  double seconds = 0;
  double cpuSeconds = 0;
  bool threw = false;
  bool timedOut = false;
  bool supervisorLost = false;
  bool leftoversPossible = false;
  int survivors = 0;  // processes of the run still alive (not even a zombie) when run() returned
  bool cgroupHidden = false;
  bool bornInRunCgroup = false;
};

bool hasEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidText, command, state;
  return !(stat >> pidText >> command >> state) || state == "Z";
}

std::vector<pid_t> recordedIds(const Path& file) {
  std::vector<pid_t> ids;
  std::ifstream in(file);
  for (pid_t pid = 0; in >> pid;) ids.push_back(pid);
  return ids;
}

double cpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// An empty folder over the cgroup file system, in a mount namespace of this process only.
bool hideCgroups() {
  return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("tmpfs", "/sys/fs/cgroup", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=4k") == 0;
}

[[noreturn]] void callerSide(const ProcessRequest& request, const Path& ids, const Path& cgroupFile,
                             bool hide, int answer) {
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
      callerSide(request, ids(), temp_ / "cgroup", hideCgroup, answer[1]);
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
  const std::string escapee = "/usr/bin/setsid -f /bin/sh -c 'echo $$ >> " + ids().string() +
                              "; exec /bin/sleep 30' </dev/null >/dev/null 2>&1\nwhile [ $(/usr/bin/wc -l < " +
                              ids().string() + ") -lt 2 ]; do /bin/sleep 0.01; done\n";
  const struct {
    const char* what;
    std::string body;
    bool escapes;  // something left the program's group and session before the supervisor went
  } cases[] = {
      {"stops its supervisor as its first action", record + "kill -STOP $PPID\n" + worker + "wait", false},
      {"kills its supervisor as its first action", record + "kill -KILL $PPID\n" + worker + "wait", false},
      {"stops its supervisor after a while", record + worker + "/bin/sleep 0.3\nkill -STOP $PPID\nwait", false},
      {"kills its supervisor after a while", record + worker + "/bin/sleep 0.3\nkill -KILL $PPID\nwait", false},
      {"kills its supervisor after a process left its group", record + escapee + "kill -KILL $PPID\n/bin/sleep 30",
       true},
  };
  for (const auto& c : cases) {
    for (const bool hideCgroup : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (hideCgroup ? ", cgroups hidden" : ", cgroups as the system offers"));
      std::filesystem::remove(ids());
      std::filesystem::remove(temp_ / "cgroup");
      Verdict verdict;
      const bool returned = runCase(script(c.body), hideCgroup, verdict);
      EXPECT_TRUE(returned) << "the caller hung (or died) instead of ending the run";
      if (returned) {
        EXPECT_FALSE(verdict.threw);
        EXPECT_LT(verdict.seconds, std::chrono::duration<double>(kBound).count());
        // A caller that spins uses about as much CPU as wall time. Starting a run costs a few milliseconds
        // (forking this large test program), more than a tenth of a run that ends at once, so the wall time
        // counts as a second at least.
        EXPECT_LT(verdict.cpuSeconds, 0.1 * std::max(verdict.seconds, 1.0))
            << verdict.cpuSeconds << " s of CPU in " << verdict.seconds << " s";
        EXPECT_TRUE(verdict.supervisorLost);
        // A cgroup of the run reaches what left the group; a pidfd of the program reaches only its group.
        const bool reachedEverything = !c.escapes || verdict.bornInRunCgroup;
        EXPECT_EQ(verdict.survivors, reachedEverything ? 0 : 1);
        EXPECT_EQ(verdict.leftoversPossible, !verdict.bornInRunCgroup);
        EXPECT_FALSE(verdict.cgroupHidden && verdict.bornInRunCgroup);
      }
      killLeftovers();
    }
  }
}

}  // namespace
}  // namespace lumarc
