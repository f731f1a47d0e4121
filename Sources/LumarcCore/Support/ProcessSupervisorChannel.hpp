#pragma once

// What goes between a caller and its supervisor (ProcessSupervisor.hpp), and the supervisor's own entry point.
//
// Two channels. The report pipe (supervisor to caller) carries fixed-size records: the program started (its
// pid), it could not be started (the errno of the failed step), it ended (its wait status). The control socket
// carries, from supervisor to caller, one release message before the program may run — the program's pid and
// a pidfd of it (SCM_RIGHTS) where the kernel offers one, and whether it was born in the run's cgroup — and,
// from caller to supervisor, one byte per signal the caller wants sent to the program's group. The caller
// closing its end tells the supervisor to stop every descendant and exit.

#include <cstdint>

#include "LumarcCore/Support/ProcessSupervisor.hpp"

namespace lumarc::supervision {

// Eight bytes: a pipe delivers each write whole.
enum class ReportKind : std::int32_t { started = 1, notStarted = 2, ended = 3 };
struct Report {
  ReportKind kind;
  std::int32_t value;  // the program's pid, the errno, or the wait status
};

// Sent with the program's pidfd attached, when there is one.
struct Release {
  std::int32_t program;  // its pid
  std::int32_t flags;    // kBornInRunCgroup
};
inline constexpr std::int32_t kBornInRunCgroup = 1;

// The run's cgroup, open (-1 each where there is none): its folder, and its cgroup.procs for writing.
struct RunCgroupDescriptors {
  int folder = -1;
  int processes = -1;
};

// Runs in the forked supervisor: moves itself into the run's cgroup, starts the program, releases it once the
// caller holds its handle, reports, passes signals on and, when the caller lets go, stops every descendant.
// Never returns.
[[noreturn]] void supervise(const SupervisedLaunch& launch, int control, int reports,
                            const RunCgroupDescriptors& runCgroup) noexcept;

}  // namespace lumarc::supervision
