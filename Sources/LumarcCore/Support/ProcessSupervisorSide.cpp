// The supervisor's side: code that runs after fork() in a process that may have had threads, so system calls
// only — no allocation, no locks, nothing that C++ could throw.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

#include "LumarcCore/Support/ProcessSupervisorChannel.hpp"

namespace lumarc::supervision {

namespace {

constexpr std::uint64_t kClonePidfd = 0x00001000;           // CLONE_PIDFD
constexpr std::uint64_t kCloneIntoCgroup = 0x200000000ULL;  // CLONE_INTO_CGROUP

// struct clone_args as the kernel reads it (its size tells the kernel which fields are present).
struct CloneArguments {
  std::uint64_t flags = 0;
  std::uint64_t pidfd = 0;
  std::uint64_t childTid = 0;
  std::uint64_t parentTid = 0;
  std::uint64_t exitSignal = 0;
  std::uint64_t stack = 0;
  std::uint64_t stackSize = 0;
  std::uint64_t tls = 0;
  std::uint64_t setTid = 0;
  std::uint64_t setTidSize = 0;
  std::uint64_t cgroup = 0;
};

void send(int fd, ReportKind kind, std::int32_t value) noexcept {
  const Report report{kind, value};
  while (::write(fd, &report, sizeof report) < 0 && errno == EINTR) {
  }
}

// Closes every descendant descriptor but those named.
template <std::size_t N>
void closeAllBut(std::array<int, N> keep) noexcept {
  for (std::size_t i = 1; i < N; ++i) {  // insertion sort: a handful of numbers
    for (std::size_t j = i; j > 0 && keep[j - 1] > keep[j]; --j) std::swap(keep[j - 1], keep[j]);
  }
  unsigned int next = 0;
  for (const int kept : keep) {
    if (kept < 0) continue;
    const auto fd = static_cast<unsigned int>(kept);
    if (fd > next) ::close_range(next, fd - 1, 0);
    if (fd + 1 > next) next = fd + 1;
  }
  ::close_range(next, UINT_MAX, 0);
}

// A descriptor that is none of 0–2 (those are about to become the program's streams).
int aboveStandardStreams(int fd) noexcept {
  if (fd > 2) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

// The program's side. It waits at the gate until the supervisor has handed the caller its handle, so that
// nothing the program does — not even stopping or killing the supervisor first thing — happens before the
// caller can reach it. When the gate closes without a word (the supervisor is gone), the program never runs.
[[noreturn]] void startProgram(const SupervisedLaunch& launch, int failures, int gate) noexcept {
  const auto fail = [failures](int error) {
    while (::write(failures, &error, sizeof error) < 0 && errno == EINTR) {
    }
    ::_exit(127);
  };
  ::setsid();
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) ::sigaction(signalNumber, &byDefault, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null < 0) fail(errno);
  if (::dup2(null, STDIN_FILENO) < 0 || ::dup2(launch.outputDescriptor, STDOUT_FILENO) < 0 ||
      ::dup2(launch.errorDescriptor, STDERR_FILENO) < 0) {
    fail(errno);
  }
  if (launch.workingDirectoryDescriptor >= 0 && ::fchdir(launch.workingDirectoryDescriptor) != 0) fail(errno);
  char go = 0;
  ssize_t got = 0;
  while ((got = ::read(gate, &go, 1)) < 0 && errno == EINTR) {
  }
  if (got != 1) ::_exit(127);
  closeAllBut(std::array<int, 4>{STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO, failures});
  ::execve(launch.program, launch.argv, launch.envp);
  fail(errno);
  ::_exit(127);  // not reached: fail() exits
}

// Forks the program: born in the run's cgroup where one was given and the kernel takes it there, with a pidfd
// where the kernel has them (clone3, else fork and pidfd_open of the unreaped child). Returns as fork() does.
pid_t cloneProgram(int runCgroup, int& pidfd, bool& bornInRunCgroup) noexcept {
  CloneArguments arguments;
  arguments.flags = kClonePidfd;
  arguments.pidfd = reinterpret_cast<std::uintptr_t>(&pidfd);
  arguments.exitSignal = SIGCHLD;
  if (runCgroup >= 0) {
    arguments.flags |= kCloneIntoCgroup;
    arguments.cgroup = static_cast<std::uint64_t>(runCgroup);
  }
  long pid = ::syscall(SYS_clone3, &arguments, sizeof arguments);
  if (pid < 0 && errno != ENOSYS && runCgroup >= 0) {  // a cgroup the kernel will not put the program in
    arguments.flags = kClonePidfd;
    arguments.cgroup = 0;
    pid = ::syscall(SYS_clone3, &arguments, sizeof arguments);
  }
  if (pid >= 0 || errno != ENOSYS) {
    bornInRunCgroup = (arguments.flags & kCloneIntoCgroup) != 0;
    return static_cast<pid_t>(pid);
  }
  pid = ::fork();  // clone3 refused outright (an old kernel, or a filter that forbids it)
  if (pid > 0) pidfd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
  bornInRunCgroup = false;
  return static_cast<pid_t>(pid);
}

// Hands the caller the program's pid and pidfd (when there is one). False when the caller is gone.
bool sendRelease(int control, pid_t program, int pidfd, bool bornInRunCgroup) noexcept {
  Release release{program, bornInRunCgroup ? kBornInRunCgroup : 0};
  iovec content{&release, sizeof release};
  alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> attached{};
  msghdr message{};
  message.msg_iov = &content;
  message.msg_iovlen = 1;
  if (pidfd >= 0) {
    message.msg_control = attached.data();
    message.msg_controllen = attached.size();
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &pidfd, sizeof pidfd);
  }
  ssize_t sent = 0;
  while ((sent = ::sendmsg(control, &message, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
  }
  return sent == static_cast<ssize_t>(sizeof release);
}

// Kills every child of this process (and the group each leads), as /proc lists them now. False when the
// kernel does not list them, so that nothing can be killed this way.
bool killChildren() noexcept {
  const int list = ::open("/proc/thread-self/children", O_RDONLY | O_CLOEXEC);
  if (list < 0) return false;
  std::array<char, 4096> buffer{};
  pid_t pid = 0;
  for (;;) {
    const ssize_t got = ::read(list, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t index = 0; index < got; ++index) {
      const char c = buffer[static_cast<std::size_t>(index)];
      if (c >= '0' && c <= '9') {
        pid = pid * 10 + (c - '0');
      } else if (pid > 0) {
        ::kill(-pid, SIGKILL);  // fails harmlessly when the child leads no group
        ::kill(pid, SIGKILL);
        pid = 0;
      }
    }
  }
  if (pid > 0) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
  }
  ::close(list);
  return true;
}

// Reaps whatever has ended; reports the program's end and notes it in `programReaped`. Returns false once
// there is no child left.
bool reapEnded(pid_t program, int reports, bool& programReaped) noexcept {
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(-1, &status, WNOHANG | __WALL);
    if (ended > 0) {
      if (ended == program) {
        programReaped = true;
        send(reports, ReportKind::ended, status);
      }
      continue;
    }
    if (ended < 0 && errno == EINTR) continue;
    return !(ended < 0 && errno == ECHILD);
  }
}

}  // namespace

[[noreturn]] void supervise(const SupervisedLaunch& launch, int control, int reports,
                            const RunCgroupDescriptors& runCgroup) noexcept {
  closeAllBut(std::array<int, 10>{STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO, control, reports,
                                  launch.outputDescriptor, launch.errorDescriptor,
                                  launch.workingDirectoryDescriptor, runCgroup.folder, runCgroup.processes});
  // The supervisor goes into the run's cgroup too: a caller that dies while the program keeps its supervisor
  // stopped leaves nothing outside it, so the next start's sweep ends all of the run. The program is then
  // born in it whatever clone3 offers.
  ssize_t moved = -1;
  if (runCgroup.processes >= 0) {
    while ((moved = ::write(runCgroup.processes, "0", 1)) < 0 && errno == EINTR) {
    }
    ::close(runCgroup.processes);
  }
  ::setsid();
  sigset_t all;
  sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, nullptr);
  sigset_t childSignals;
  sigemptyset(&childSignals);
  sigaddset(&childSignals, SIGCHLD);
  const int childEnded = ::signalfd(-1, &childSignals, SFD_CLOEXEC | SFD_NONBLOCK);
  std::array<int, 2> failures{-1, -1};
  std::array<int, 2> gate{-1, -1};
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0 || childEnded < 0 || ::pipe2(failures.data(), O_CLOEXEC) != 0 ||
      ::pipe2(gate.data(), O_CLOEXEC) != 0) {
    send(reports, ReportKind::notStarted, errno);
    ::_exit(0);
  }
  failures[0] = aboveStandardStreams(failures[0]);
  failures[1] = aboveStandardStreams(failures[1]);
  gate[0] = aboveStandardStreams(gate[0]);

  int pidfd = -1;
  bool bornInRunCgroup = false;
  const pid_t program = cloneProgram(moved == 1 ? -1 : runCgroup.folder, pidfd, bornInRunCgroup);
  bornInRunCgroup = bornInRunCgroup || moved == 1;
  if (program == 0) {
    ::close(gate[1]);  // or the gate would never report the supervisor's end
    startProgram(launch, failures[1], gate[0]);
  }
  const int forkError = errno;
  ::close(failures[1]);
  ::close(gate[0]);
  ::close(launch.outputDescriptor);
  ::close(launch.errorDescriptor);
  if (launch.workingDirectoryDescriptor >= 0) ::close(launch.workingDirectoryDescriptor);
  if (runCgroup.folder >= 0) ::close(runCgroup.folder);
  if (program < 0) {
    send(reports, ReportKind::notStarted, forkError);
    ::_exit(0);
  }
  // The program runs only once the caller holds what reaches it.
  if (!sendRelease(control, program, pidfd, bornInRunCgroup)) {
    const int sendError = errno;
    ::kill(program, SIGKILL);  // still this process's unreaped child
    while (::waitpid(program, nullptr, 0) < 0 && errno == EINTR) {
    }
    send(reports, ReportKind::notStarted, sendError);
    ::_exit(0);
  }
  if (pidfd >= 0) ::close(pidfd);
  const char go = 1;
  while (::write(gate[1], &go, 1) < 0 && errno == EINTR) {
  }
  ::close(gate[1]);

  int error = 0;
  ssize_t got = 0;
  while ((got = ::read(failures[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  if (got == sizeof error) {
    int status = 0;
    while (::waitpid(program, &status, 0) < 0 && errno == EINTR) {
    }
    send(reports, ReportKind::notStarted, error);
    ::_exit(0);
  }
  send(reports, ReportKind::started, program);

  // Until the caller lets go of the control channel: reap, report the program's end, and pass on the signals
  // the caller asks for. Only this process reaps the program, so only here is it known that its id still
  // names it (alive, or a zombie not yet reaped); once reaped, the id and its group id are free for the
  // kernel to hand to anyone, and a signal asked for then is dropped: the program it was meant for is gone.
  bool programReaped = false;
  for (;;) {
    std::array<pollfd, 2> watched{pollfd{control, POLLIN, 0}, pollfd{childEnded, POLLIN, 0}};
    if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) break;
    if (watched[0].revents != 0) {
      unsigned char signalNumber = 0;
      ssize_t got = 0;
      while ((got = ::read(control, &signalNumber, 1)) < 0 && errno == EINTR) {
      }
      if (got <= 0) break;  // the caller let go
      if (!programReaped) ::kill(-program, signalNumber);
      continue;
    }
    signalfd_siginfo info{};
    while (::read(childEnded, &info, sizeof info) > 0) {
    }
    reapEnded(program, reports, programReaped);
  }
  // Every descendant goes: the orphans of each one killed come to this process and are killed in turn.
  // Where the kernel lists no children, only the program's own group can be stopped; a descendant that left
  // it is then left running rather than waited for without end.
  if (killChildren()) {
    while (reapEnded(program, reports, programReaped)) {
      ::poll(nullptr, 0, 2);
      killChildren();
    }
  } else {
    reapEnded(program, reports, programReaped);
    if (!programReaped) ::kill(-program, SIGKILL);
    reapEnded(program, reports, programReaped);
  }
  ::_exit(0);
}

}  // namespace lumarc::supervision
