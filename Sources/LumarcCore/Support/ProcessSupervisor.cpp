#include "LumarcCore/Support/ProcessSupervisor.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>

namespace lumarc {

namespace {

// What the supervisor tells the caller. Eight bytes: a pipe delivers each write whole.
enum class ReportKind : std::int32_t { started = 1, notStarted = 2, ended = 3 };
struct Report {
  ReportKind kind;
  std::int32_t value;  // the program's pid, the errno, or the wait status
};

// ---- Code that runs after fork(): system calls only, no allocation, no locks. ----

void send(int fd, ReportKind kind, std::int32_t value) noexcept {
  const Report report{kind, value};
  while (::write(fd, &report, sizeof report) < 0 && errno == EINTR) {
  }
}

// Closes every descendant descriptor but those named (at most eight).
void closeAllBut(std::array<int, 8> keep, std::size_t count) noexcept {
  for (std::size_t i = 1; i < count; ++i) {  // insertion sort: a handful of numbers
    for (std::size_t j = i; j > 0 && keep[j - 1] > keep[j]; --j) std::swap(keep[j - 1], keep[j]);
  }
  unsigned int next = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (keep[i] < 0) continue;
    const auto fd = static_cast<unsigned int>(keep[i]);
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

[[noreturn]] void startProgram(const SupervisedLaunch& launch, int failures) noexcept {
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
  closeAllBut({STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO, failures}, 4);
  ::execve(launch.program, launch.argv, launch.envp);
  fail(errno);
  ::_exit(127);  // not reached: fail() exits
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

[[noreturn]] void supervise(const SupervisedLaunch& launch, int control, int reports) noexcept {
  closeAllBut({STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO, control, reports, launch.outputDescriptor,
               launch.errorDescriptor, launch.workingDirectoryDescriptor},
              8);
  ::setsid();
  sigset_t all;
  sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, nullptr);
  sigset_t childSignals;
  sigemptyset(&childSignals);
  sigaddset(&childSignals, SIGCHLD);
  const int childEnded = ::signalfd(-1, &childSignals, SFD_CLOEXEC | SFD_NONBLOCK);
  std::array<int, 2> failures{-1, -1};
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0 || childEnded < 0 || ::pipe2(failures.data(), O_CLOEXEC) != 0) {
    send(reports, ReportKind::notStarted, errno);
    ::_exit(0);
  }
  failures[0] = aboveStandardStreams(failures[0]);
  failures[1] = aboveStandardStreams(failures[1]);

  const pid_t program = ::fork();
  if (program == 0) startProgram(launch, failures[1]);
  const int forkError = errno;
  ::close(failures[1]);
  ::close(launch.outputDescriptor);
  ::close(launch.errorDescriptor);
  if (launch.workingDirectoryDescriptor >= 0) ::close(launch.workingDirectoryDescriptor);
  if (program < 0) {
    send(reports, ReportKind::notStarted, forkError);
    ::_exit(0);
  }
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

// ---- The caller's side. ----

[[noreturn]] void fail(const Path& program, int errorNumber) { throw PlatformError("spawn", program, errorNumber); }

UniqueFd aboveStandardStreams(UniqueFd fd, const Path& program) {
  if (fd.get() > 2) return fd;
  UniqueFd moved(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3));
  if (!moved) fail(program, errno);
  return moved;
}

std::array<UniqueFd, 2> makePipe(const Path& program) {
  std::array<int, 2> ends{};
  if (::pipe2(ends.data(), O_CLOEXEC) != 0) fail(program, errno);
  std::array<UniqueFd, 2> pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
  pipe[0] = aboveStandardStreams(std::move(pipe[0]), program);
  pipe[1] = aboveStandardStreams(std::move(pipe[1]), program);
  return pipe;
}

// The control channel is a socket pair rather than a pipe: a signal request sent after the supervisor is gone
// must fail with EPIPE, not raise SIGPIPE in the caller.
std::array<UniqueFd, 2> makeControlChannel(const Path& program) {
  std::array<int, 2> ends{};
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) fail(program, errno);
  std::array<UniqueFd, 2> channel{UniqueFd(ends[0]), UniqueFd(ends[1])};
  channel[0] = aboveStandardStreams(std::move(channel[0]), program);
  channel[1] = aboveStandardStreams(std::move(channel[1]), program);
  return channel;
}

// Reads one whole report; false at end of file (the supervisor is gone).
bool readReport(int fd, Report& report) {
  std::size_t got = 0;
  auto* bytes = reinterpret_cast<char*>(&report);
  while (got < sizeof report) {
    const ssize_t count = ::read(fd, bytes + got, sizeof report - got);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && got > 0) {
      pollfd waiting{fd, POLLIN, 0};
      ::poll(&waiting, 1, -1);
      continue;
    }
    if (count <= 0) return false;
    got += static_cast<std::size_t>(count);
  }
  return true;
}

void reapSupervisor(pid_t supervisor) noexcept {
  int status = 0;
  while (::waitpid(supervisor, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

SupervisedProgram SupervisedProgram::start(const SupervisedLaunch& launch, const Path& program) {
  std::array<UniqueFd, 2> control = makeControlChannel(program);
  std::array<UniqueFd, 2> reports = makePipe(program);
  // No handler of the caller's may run in the supervisor before it has blocked every signal itself.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t supervisor = ::fork();
  if (supervisor == 0) supervise(launch, control[0].get(), reports[1].get());
  const int forkError = errno;
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (supervisor < 0) fail(program, forkError);
  control[0].reset();
  reports[1].reset();

  Report first{};
  if (!readReport(reports[0].get(), first) || first.kind != ReportKind::started) {
    control[1].reset();
    reapSupervisor(supervisor);
    fail(program, first.kind == ReportKind::notStarted ? first.value : EIO);
  }
  const int flags = ::fcntl(reports[0].get(), F_GETFL);
  SupervisedProgram started(supervisor, first.value, std::move(control[1]), std::move(reports[0]));
  if (flags < 0 || ::fcntl(started.reports_.get(), F_SETFL, flags | O_NONBLOCK) != 0) fail(program, errno);
  return started;
}

SupervisedProgram::SupervisedProgram(SupervisedProgram&& other) noexcept
    : supervisorPid_(std::exchange(other.supervisorPid_, -1)),
      programPid_(other.programPid_),
      control_(std::move(other.control_)),
      reports_(std::move(other.reports_)),
      status_(other.status_) {}

SupervisedProgram::~SupervisedProgram() {
  if (supervisorPid_ < 0) return;
  if (!reaped()) signalGroup(SIGKILL);
  finish();
}

bool SupervisedProgram::tryReap() {
  if (reaped()) return true;
  Report report{};
  while (reports_ && readReport(reports_.get(), report)) {
    if (report.kind == ReportKind::ended) {
      status_ = report.value;
      return true;
    }
  }
  return false;
}

void SupervisedProgram::signalGroup(int signalNumber) const noexcept {
  if (!control_ || signalNumber <= 0 || signalNumber > UCHAR_MAX) return;
  const auto byte = static_cast<unsigned char>(signalNumber);
  while (::send(control_.get(), &byte, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
}

void SupervisedProgram::finish() noexcept {
  if (supervisorPid_ < 0) return;
  control_.reset();
  reapSupervisor(std::exchange(supervisorPid_, -1));
  if (!reaped()) {
    Report report{};
    while (reports_ && readReport(reports_.get(), report)) {
      if (report.kind == ReportKind::ended) status_ = report.value;
    }
  }
}

}  // namespace lumarc
