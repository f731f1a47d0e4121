#pragma once

// The process between a caller and the program it runs, so that nothing the program starts can outlive the
// run: not a child that leaves the program's process group, nor a daemon that forks twice and calls setsid.
//
// The caller forks a supervisor. The supervisor takes a session of its own, becomes a child subreaper
// (PR_SET_CHILD_SUBREAPER: every orphan among its descendants becomes its child instead of init's), blocks
// every signal (it only reacts to SIGCHLD, through a signalfd) and starts the program: another fork, which
// takes a session and process group of its own, resets every signal disposition and the mask, puts /dev/null
// and the two output descriptors on 0–2, changes to the working directory, closes every other descriptor
// and executes the program. The subreaper role and the blocked signals stay in the supervisor; a GUI process
// that starts programs keeps its own signal handling and never inherits orphans.
//
// The supervisor reports through a pipe, one fixed-size record at a time: the program started (its pid), it
// could not be started (the errno of the failed step), it ended (its wait status). It reaps every child it
// has. The caller never signals by process id itself: once the supervisor has reaped the program, that id
// (and the group id it led) may already belong to an unrelated process. A signal for the program's group
// goes as one byte over the control channel, and the supervisor sends it only while the program is still its
// unreaped child. When the caller closes its control channel (finish(), or the caller's death), the
// supervisor stops every descendant: it kills each of its children (and the process group each leads) as
// listed by /proc/thread-self/children, reaps them, takes in the orphans they leave and kills those, until it
// has no child left; then it exits.
//
// The supervisor is the program's parent, and a program can stop or kill its parent (SIGSTOP and SIGKILL
// cannot be blocked). So the caller never depends on it alone:
//   - Before the program may run, the caller holds a handle that reaches the run and can name no other
//     process: a cgroup of the run where the system offers one (ProcessRunCgroup.hpp; the program is born in
//     it), and a pidfd of the program, passed over the control socket. The program waits at a gate until the
//     supervisor has sent it.
//   - Every wait on the supervisor — the first report, the reports while the program runs, its exit in
//     finish() and the destructor — ends at one absolute deadline (`SupervisedLaunch::deadline`).
//   - End of file on the report pipe before the program's end was reported is the supervisor's death.
// In either case the supervisor is lost (`lost()`): the caller stops the program through its pidfd (so that it
// forks no more), kills the members of its process group until none is left, kills the program, then the cgroup
// (`cgroup.kill`, which takes the supervisor too), then kills and reaps the supervisor, its own unreaped child.
// What left both the program's group and the cgroup is out of reach: the run reports `leftoversPossible()`
// unless the group and the cgroup were proven empty and nothing reached had left the cgroup (a process of the
// run that can move itself out can take others along). The supervisor is in the run's cgroup itself, so a
// caller that dies while the supervisor is stopped leaves the whole run to the next start's sweep
// (ProcessRunCgroupSweep.hpp). The caller never becomes a subreaper of a run.
//
// After fork() in a program with threads only async-signal-safe calls are allowed, so everything the
// supervisor and the program's side need (argument and environment arrays, descriptors) is prepared before
// the fork, and the forked code makes system calls only (ProcessSupervisorSide.cpp).

#include <sys/types.h>

#include <chrono>
#include <optional>

#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/ProcessRunCgroup.hpp"
#include "LumarcCore/Support/UniqueFd.hpp"

namespace lumarc {

struct SupervisedLaunch {
  const char* program = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  int outputDescriptor = -1;  // becomes the program's stdout; above 2
  int errorDescriptor = -1;   // becomes the program's stderr; above 2
  int workingDirectoryDescriptor = -1;  // -1: the caller's
  // When every wait on the supervisor ends, whatever it does: the time limit plus twice the grace.
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
};

class SupervisedProgram {
 public:
  // Forks the supervisor and waits until the program has started, at most until the deadline. Throws
  // PlatformError("spawn", program, errno) when it cannot be started: the errno of the failed exec (ENOENT,
  // EACCES …) or of the set-up, EIO or ETIMEDOUT when the supervisor died or stalled before releasing the
  // program. A supervisor lost after the release gives a program that is `lost()`.
  static SupervisedProgram start(const SupervisedLaunch& launch, const Path& program);

  SupervisedProgram(SupervisedProgram&& other) noexcept;
  SupervisedProgram& operator=(SupervisedProgram&&) = delete;
  SupervisedProgram(const SupervisedProgram&) = delete;
  SupervisedProgram& operator=(const SupervisedProgram&) = delete;
  // Stops every descendant and reaps the supervisor, if finish() has not.
  ~SupervisedProgram();

  pid_t pid() const noexcept { return programPid_; }
  std::chrono::steady_clock::time_point deadline() const noexcept { return deadline_; }
  // Readable when the supervisor has something to report (the program's end); for poll. Empty once lost.
  int reportDescriptor() const noexcept { return reports_.get(); }
  // Whether the program has ended; reads the supervisor's report when one is waiting. Notices the supervisor's
  // death (end of file first).
  bool tryReap();
  bool reaped() const noexcept { return status_.has_value(); }
  int status() const noexcept { return status_.value_or(0); }
  // The supervisor died, or did not answer by the deadline (then set by finish()).
  bool lost() const noexcept { return lost_; }
  // Lost, and not every process of the run proven ended: what left the program's group (and the cgroup, or
  // where there is none) may still run.
  bool leftoversPossible() const noexcept { return leftoversPossible_; }
  // Has the supervisor send a signal to the program's process group, unless the program was already reaped.
  void signalGroup(int signalNumber) const noexcept;
  // Stops every descendant of the program that is left, and waits until the supervisor has done so — at most
  // until the deadline; then, or when the supervisor is lost, stops the run itself and reaps the supervisor.
  void finish() noexcept;

 private:
  SupervisedProgram(pid_t supervisor, UniqueFd control, UniqueFd reports, std::optional<ProcessRunCgroup> cgroup,
                    std::chrono::steady_clock::time_point deadline)
      : supervisorPid_(supervisor), control_(std::move(control)), reports_(std::move(reports)),
        cgroup_(std::move(cgroup)), deadline_(deadline) {}

  enum class Received { report, nothing, end };
  // Waits for the next report until `until` (now: only what is already there).
  Received receiveReport(std::chrono::steady_clock::time_point until, int& kind, int& value);
  // Waits for the release message (pid, pidfd, cgroup) until the deadline.
  Received receiveRelease();
  // Ends the run through the handle held, then the supervisor.
  void stopRunAndSupervisor() noexcept;

  pid_t supervisorPid_ = -1;
  pid_t programPid_ = -1;
  // A socket: the release message comes through it, signal requests go through it; closing it tells the
  // supervisor to stop everything.
  UniqueFd control_;
  UniqueFd reports_;
  UniqueFd programPidfd_;
  std::optional<ProcessRunCgroup> cgroup_;
  std::chrono::steady_clock::time_point deadline_;
  std::optional<int> status_;
  bool released_ = false;  // the program was let run (and not found unstartable)
  bool lost_ = false;
  bool leftoversPossible_ = false;
};

}  // namespace lumarc
