#include "LumarcCore/Support/ProcessSupervisor.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include "LumarcCore/Support/ProcessPidfd.hpp"
#include "LumarcCore/Support/ProcessSupervisorChannel.hpp"

// The caller's side of a supervised run.

namespace lumarc {

namespace {

using Clock = std::chrono::steady_clock;
using supervision::ReportKind;

// How long, past the deadline, stopping a run whose supervisor is lost may take (killing and seeing it end).
constexpr std::chrono::milliseconds kStopping{500};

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

// Waits until `fd` is readable, at most until `until`; false when it did not become readable by then.
bool readable(int fd, Clock::time_point until) {
  for (;;) {
    pollfd watched{fd, POLLIN, 0};
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    const int ready = ::poll(&watched, 1, static_cast<int>(std::clamp<decltype(left)>(left, 0, 60'000)));
    if (ready > 0 || (ready < 0 && errno != EINTR)) return true;  // a failure shows in the read that follows
    if (ready == 0 && Clock::now() >= until) return false;
  }
}

}  // namespace

SupervisedProgram SupervisedProgram::start(const SupervisedLaunch& launch, const Path& program) {
  std::optional<ProcessRunCgroup> cgroup = ProcessRunCgroup::create();
  std::array<UniqueFd, 2> control = makeControlChannel(program);
  std::array<UniqueFd, 2> reports = makePipe(program);
  // No handler of the caller's may run in the supervisor before it has blocked every signal itself.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t supervisor = ::fork();
  if (supervisor == 0) {
    supervision::supervise(
        launch, control[0].get(), reports[1].get(),
        cgroup ? supervision::RunCgroupDescriptors{cgroup->descriptor(), cgroup->processesDescriptor()}
               : supervision::RunCgroupDescriptors{});
  }
  const int forkError = errno;
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (supervisor < 0) fail(program, forkError);
  control[0].reset();
  reports[1].reset();

  // From here the destructor ends whatever was started, should anything below throw.
  SupervisedProgram started(supervisor, std::move(control[1]), std::move(reports[0]), std::move(cgroup),
                            launch.deadline);
  const int flags = ::fcntl(started.reports_.get(), F_GETFL);
  if (flags < 0 || ::fcntl(started.reports_.get(), F_SETFL, flags | O_NONBLOCK) != 0) fail(program, errno);
  switch (started.receiveRelease()) {
    case Received::report:
      break;
    case Received::end:
      fail(program, EIO);  // the supervisor died before it let the program run
    case Received::nothing:
      fail(program, ETIMEDOUT);
  }
  int kind = 0;
  int value = 0;
  switch (started.receiveReport(launch.deadline, kind, value)) {
    case Received::report:
      if (kind == static_cast<int>(ReportKind::started)) return started;
      started.released_ = false;  // the supervisor has reaped it
      fail(program, kind == static_cast<int>(ReportKind::notStarted) ? value : EIO);
    case Received::end:
    case Received::nothing:
      // The program was let run and the supervisor is gone or stalled: finish() stops the run.
      started.lost_ = true;
      return started;
  }
  return started;
}

SupervisedProgram::SupervisedProgram(SupervisedProgram&& other) noexcept
    : supervisorPid_(std::exchange(other.supervisorPid_, -1)),
      programPid_(other.programPid_),
      control_(std::move(other.control_)),
      reports_(std::move(other.reports_)),
      programPidfd_(std::move(other.programPidfd_)),
      cgroup_(std::move(other.cgroup_)),
      deadline_(other.deadline_),
      status_(other.status_),
      released_(other.released_),
      lost_(other.lost_),
      leftoversPossible_(other.leftoversPossible_) {
  other.cgroup_.reset();
}

SupervisedProgram::~SupervisedProgram() {
  if (supervisorPid_ < 0) return;
  if (!reaped() && !lost_) signalGroup(SIGKILL);
  finish();
}

SupervisedProgram::Received SupervisedProgram::receiveReport(Clock::time_point until, int& kind, int& value) {
  supervision::Report report{};
  for (;;) {
    // Eight bytes, written at once: a pipe hands them over whole or not at all.
    const ssize_t count = ::read(reports_.get(), &report, sizeof report);
    if (count == static_cast<ssize_t>(sizeof report)) {
      kind = static_cast<int>(report.kind);
      value = report.value;
      return Received::report;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!readable(reports_.get(), until)) return Received::nothing;
      continue;
    }
    return Received::end;
  }
}

SupervisedProgram::Received SupervisedProgram::receiveRelease() {
  supervision::Release release{};
  std::size_t got = 0;
  while (got < sizeof release) {
    if (!readable(control_.get(), deadline_)) return Received::nothing;
    iovec content{reinterpret_cast<char*>(&release) + got, sizeof release - got};
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> attached{};
    msghdr message{};
    message.msg_iov = &content;
    message.msg_iovlen = 1;
    message.msg_control = attached.data();
    message.msg_controllen = attached.size();
    const ssize_t count = ::recvmsg(control_.get(), &message, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
    if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (count <= 0) return Received::end;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
      if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
      int fd = -1;
      std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
      programPidfd_.reset(fd);
    }
    got += static_cast<std::size_t>(count);
  }
  programPid_ = release.program;
  if ((release.flags & supervision::kBornInRunCgroup) == 0) cgroup_.reset();
  released_ = true;
  return Received::report;
}

bool SupervisedProgram::tryReap() {
  if (reaped()) return true;
  int kind = 0;
  int value = 0;
  while (reports_ && !lost_) {
    switch (receiveReport(Clock::time_point{}, kind, value)) {  // only what is there now
      case Received::report:
        if (kind == static_cast<int>(ReportKind::ended)) {
          status_ = value;
          return true;
        }
        break;
      case Received::nothing:
        return false;
      case Received::end:
        lost_ = true;  // the supervisor died before the program's end was reported
        reports_.reset();
        return false;
    }
  }
  return false;
}

void SupervisedProgram::signalGroup(int signalNumber) const noexcept {
  if (!control_ || signalNumber <= 0 || signalNumber > UCHAR_MAX) return;
  const auto byte = static_cast<unsigned char>(signalNumber);
  while (::send(control_.get(), &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno == EINTR) {
  }
}

void SupervisedProgram::finish() noexcept {
  if (supervisorPid_ < 0) return;
  control_.reset();
  int kind = 0;
  int value = 0;
  while (reports_ && !lost_) {
    switch (receiveReport(deadline_, kind, value)) {
      case Received::report:
        if (kind == static_cast<int>(ReportKind::ended)) status_ = value;
        continue;
      case Received::nothing:
        lost_ = true;  // still there at the deadline
        break;
      case Received::end:
        lost_ = released_ && !reaped();
        reports_.reset();
        break;
    }
    break;
  }
  if (lost_) stopRunAndSupervisor();
  const pid_t supervisor = std::exchange(supervisorPid_, -1);
  while (::waitpid(supervisor, nullptr, 0) < 0 && errno == EINTR) {
  }
  reports_.reset();
  programPidfd_.reset();
  cgroup_.reset();  // removes the cgroup; it is empty by now
}

void SupervisedProgram::stopRunAndSupervisor() noexcept {
  const Clock::time_point until = Clock::now() + kStopping;
  // The program first, so that it forks no more, then its group, then the cgroup: a program that moved itself
  // (or a member of its group) out of the run's cgroup is reached all the same. Having left, it may have
  // taken along what is now out of every reach.
  bool leftTheCgroup = false;
  const bool groupEmpty = pidfd::stopProgramAndGroup(
      programPidfd_.get(), programPid_, until,
      [&](pid_t reached) { leftTheCgroup = leftTheCgroup || (cgroup_ && !cgroup_->holds(reached)); });
  const bool cgroupEmpty = cgroup_ && cgroup_->killAll(until);
  // Without a cgroup, whatever left the program's group is out of reach.
  leftoversPossible_ = !groupEmpty || !cgroupEmpty || leftTheCgroup;
  ::kill(supervisorPid_, SIGKILL);  // its own child, not yet reaped: the id still names it
}

}  // namespace lumarc
