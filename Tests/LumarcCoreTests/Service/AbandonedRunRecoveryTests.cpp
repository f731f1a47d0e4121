// A caller that dies while the program it runs keeps the supervisor stopped leaves the run going, in its
// cgroup, with nobody to end it. The next start's recovery (under the data-root lock) ends that run,
// supervisor included, and removes its cgroup; a run whose caller lives goes on untouched. Skipped where the
// system offers no cgroup of a run.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Support/Process.hpp"
#include "LumarcCore/Support/ProcessRunCgroup.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/RunProcesses.hpp"

namespace lumarc {
namespace {

using testing::hasEnded;
using testing::recordedIds;
using testing::ServiceWorld;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

class AbandonedRunRecoveryTest : public ServiceWorld {
 protected:
  ~AbandonedRunRecoveryTest() override {
    // What a failed case may leave running.
    for (const std::string run : {"abandoned", "live"}) {
      for (const pid_t pid : recordedIds(temp / (run + "-ids"))) {
        if (pid > 1 && !hasEnded(pid)) ::kill(pid, SIGKILL);
      }
    }
  }

  // Runs `body` in a forked caller, which exits with 0 when the run succeeded, and waits until the program
  // has made the file `<run>-ready`.
  pid_t startCaller(const std::string& run, const std::string& body) {
    const fs::path program = temp / (run + ".sh");
    std::ofstream(program) << "#!/bin/sh\n" << body << "\n";
    ::chmod(program.c_str(), 0755);
    const pid_t caller = ::fork();
    if (caller == 0) {
      ::alarm(90);  // only a runner that hangs meets it
      ProcessRequest request;
      request.program = program;
      request.timeLimit = 60s;
      request.terminationGrace = 1s;
      bool succeeded = false;
      try {
        succeeded = Process::run(request).succeeded();
      } catch (...) {
      }
      ::_exit(succeeded ? 0 : 1);
    }
    for (int wait = 0; wait < 2'000 && !fs::exists(temp / (run + "-ready")); ++wait) ::poll(nullptr, 0, 5);
    return caller;
  }

  // The folder of the run's cgroup, as the program recorded it in `<run>-cgroup`.
  fs::path runFolder(const std::string& run) const {
    std::ifstream recorded(temp / (run + "-cgroup"));
    for (std::string line; std::getline(recorded, line);) {
      if (line.starts_with("0::/")) return ownCgroup()->folder / fs::path(line.substr(3)).filename();
    }
    return {};
  }

  static int exitCode(pid_t caller) {
    int status = 0;
    while (::waitpid(caller, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(AbandonedRunRecoveryTest, TheNextStartEndsARunWhoseCallerDiedWithItsSupervisorStopped) {
  if (!ProcessRunCgroup::create()) GTEST_SKIP() << "the system offers no cgroup of a run here";
  const std::string abandonedIds = (temp / "abandoned-ids").string();
  const pid_t abandonedCaller = startCaller(
      "abandoned", "echo $$ > " + abandonedIds + "\necho $PPID >> " + abandonedIds +
                       "\n/bin/sleep 60 &\necho $! >> " + abandonedIds + "\n/bin/cat /proc/self/cgroup > " +
                       (temp / "abandoned-cgroup").string() + "\nkill -STOP $PPID\n: > " +
                       (temp / "abandoned-ready").string() + "\nwait");
  const fs::path liveDone = temp / "live-done";
  const pid_t liveCaller =
      startCaller("live", "echo $$ > " + (temp / "live-ids").string() + "\n/bin/cat /proc/self/cgroup > " +
                              (temp / "live-cgroup").string() + "\n: > " + (temp / "live-ready").string() +
                              "\nwhile [ ! -e " + liveDone.string() + " ]; do /bin/sleep 0.01; done");
  ::kill(abandonedCaller, SIGKILL);
  exitCode(abandonedCaller);

  const std::vector<pid_t> abandoned = recordedIds(temp / "abandoned-ids");  // program, supervisor, worker
  const fs::path abandonedFolder = runFolder("abandoned");
  const fs::path liveFolder = runFolder("live");
  ASSERT_EQ(abandoned.size(), 3u);
  ASSERT_FALSE(abandonedFolder.empty()) << "the program was not born in a cgroup of the run";
  // Left alone, the run would go on for a minute (another test's start-up may end it first, which is as good).

  service().recoverPendingOperations();

  // Cgroups are the machine's: another test's start-up, in a process of its own, may have been ending this
  // run at the same moment, holding its lock, so that this start passed it by; that start finishes the
  // removal within moments. Without any start-up's sweep the run would go on for a minute.
  const auto over = [&] {
    return std::all_of(abandoned.begin(), abandoned.end(), hasEnded) && !fs::exists(abandonedFolder);
  };
  for (int wait = 0; wait < 1'000 && !over(); ++wait) ::poll(nullptr, 0, 5);
  for (const pid_t pid : abandoned) EXPECT_TRUE(hasEnded(pid)) << pid << " outlived the next start";
  EXPECT_FALSE(fs::exists(abandonedFolder));
  // The run whose caller lives goes on, and ends as it would have.
  const std::vector<pid_t> live = recordedIds(temp / "live-ids");
  ASSERT_EQ(live.size(), 1u);
  EXPECT_FALSE(hasEnded(live.front()));
  EXPECT_TRUE(fs::exists(liveFolder));
  std::ofstream(liveDone).flush();
  EXPECT_EQ(exitCode(liveCaller), 0);
  EXPECT_FALSE(fs::exists(liveFolder));
}

}  // namespace
}  // namespace lumarc
