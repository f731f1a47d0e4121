// A program whose descendant left its process group (setsid) and kept the output pipe: the program is
// reaped, the runner waits out the grace and then stops what is left. By then the program's id, and the
// group id it led, are free, and the kernel may give them to an unrelated process. The runner must never
// signal by that id.
//
// The test makes the reuse certain instead of waiting for it: in a pid namespace of its own, where the next
// id can be chosen (ns_last_pid), an unrelated process is started with the program's id as soon as the
// program is gone, and leads a group of that id. It must survive the run. Skipped where the test cannot make
// a pid namespace (no privilege, or a kernel without them).

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "LumarcCore/Support/Process.hpp"

namespace lumarc {
namespace {

constexpr int kSurvived = 0;
constexpr int kKilled = 1;
constexpr int kHung = 2;
constexpr int kCannotSetUp = 77;

bool setLastPid(pid_t pid) {
  std::ofstream file("/proc/sys/kernel/ns_last_pid");
  file << pid;
  file.flush();
  return static_cast<bool>(file);
}

bool gone(pid_t pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Runs as the first process of the new namespace; its exit code is the verdict.
[[noreturn]] void scenario() {
  // The runner's supervisor reads its children from /proc: a /proc of this namespace, in a mount namespace of
  // its own, so that the ids it reads are the ones it can signal.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
    ::_exit(kCannotSetUp);
  }
  // The runner forks the supervisor (kFirst + 1), which forks the program (kFirst + 2).
  constexpr pid_t kFirst = 300;
  const pid_t program = kFirst + 2;

  std::atomic<pid_t> unrelated{0};
  std::atomic<bool> stop{false};
  std::thread watcher([&] {
    // Wait until the program has started and then been reaped, then take its id for a process that leads a
    // group of its own.
    while (!stop && gone(program)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    while (!stop && !gone(program)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (stop || !setLastPid(program - 1)) return;
    const pid_t child = ::fork();
    if (child == 0) {
      // Nothing of the runner's: a copy of its control channel would keep the supervisor waiting.
      ::close_range(3, ~0U, 0);
      ::setpgid(0, 0);
      for (;;) ::pause();
    }
    unrelated = child;
  });
  // Only now: the watcher's thread took an id of its own.
  if (!setLastPid(kFirst)) {
    stop = true;
    watcher.join();
    ::_exit(kCannotSetUp);
  }

  ProcessRequest request;
  request.program = "/bin/sh";
  // The descendant leaves the program's group and session and holds the output pipe; the program ends once
  // it has left (so that nothing is in the program's group any more and its id is free).
  const std::string left = "/tmp/lumarc-group-reuse-" + std::to_string(::getppid()) + ".left";
  std::remove(left.c_str());
  request.arguments = {"-c", "/usr/bin/setsid /bin/sh -c 'echo $$ > " + left +
                                 "; exec /bin/sleep 30' & while [ ! -s " + left + " ]; do :; done; exit 0"};
  request.timeLimit = std::chrono::seconds(20);
  request.terminationGrace = std::chrono::milliseconds(1'000);
  try {
    Process::run(request);
  } catch (...) {
    stop = true;
    watcher.join();
    ::_exit(kCannotSetUp);
  }
  stop = true;
  watcher.join();
  std::remove(left.c_str());
  const pid_t child = unrelated.load();
  if (child != program) {
    if (child > 0) ::kill(child, SIGKILL);
    ::_exit(kCannotSetUp);  // the id was not reused as planned: nothing was tested
  }
  int status = 0;
  const pid_t ended = ::waitpid(child, &status, WNOHANG);
  if (ended == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    ::_exit(kSurvived);
  }
  ::_exit(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? kKilled : kCannotSetUp);
}

TEST(ProcessGroupReuse, AnUnrelatedProcessGivenTheReapedProgramsIdIsNeverSignalled) {
  const pid_t outer = ::fork();
  ASSERT_GE(outer, 0);
  if (outer == 0) {
    // The namespace applies to this process's children only: the first one becomes its first process.
    if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) ::_exit(kCannotSetUp);
    const pid_t first = ::fork();
    if (first < 0) ::_exit(kCannotSetUp);
    if (first == 0) scenario();
    int status = 0;
    for (int waited = 0; ::waitpid(first, &status, WNOHANG) == 0; ++waited) {
      if (waited == 600) {
        ::kill(first, SIGKILL);  // the whole namespace goes with its first process
        ::waitpid(first, &status, 0);
        ::_exit(kHung);
      }
      ::usleep(100'000);
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : kCannotSetUp);
  }
  int status = 0;
  while (::waitpid(outer, &status, 0) < 0 && errno == EINTR) {
  }
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kCannotSetUp) GTEST_SKIP() << "no pid namespace with a settable next id here";
  ASSERT_NE(WEXITSTATUS(status), kHung) << "the run did not end within a minute";
  EXPECT_EQ(WEXITSTATUS(status), kSurvived)
      << "the runner killed a process that only reused the program's id";
}

}  // namespace
}  // namespace lumarc
