#pragma once

// Signals through pidfds: a pidfd names one process for as long as it is open, so a signal sent through it can
// never reach another process that was later given the same id.
//
// `stopProgramAndGroup` is how a caller whose supervisor is gone ends the program: it holds a pidfd of the
// program, and the program's pid is also the id of the process group it leads. The program is stopped first
// (SIGSTOP), so that it forks no more, and stays unreaped meanwhile (a stopped process does not end by
// itself). That id names the program's group only while the program is not reaped (until then no other
// process can have the id, nor lead a group of it), so the group is reached member by member: each process
// listed in /proc with that group id is opened as a pidfd, its group id read again, and only when the program
// is then still unreaped are those pidfds signalled. Each round waits until the members killed have ended,
// then lists the group again, until a listing finds none. Once the program has been reaped (its new parent,
// init, may do so when it ended by itself) no member is signalled; a listing that finds none still proves the
// group empty, since no new group can take the id while a member of the old one lives. Processes that left
// the group (another group or session) are not reached.

#include <sys/types.h>

#include <chrono>
#include <functional>

#include "LumarcCore/Support/UniqueFd.hpp"

namespace lumarc::pidfd {

// A pidfd of `pid`, or an empty one where there is no such process or the kernel has no pidfds. The caller must
// know by other means that `pid` names the process it means (its own unreaped child, say).
UniqueFd open(pid_t pid) noexcept;
// Sends `signalNumber` (0: none) through the pidfd. False once the process has been reaped.
bool signal(int pidfd, int signalNumber) noexcept;
// Waits until the process has ended (a zombie counts), at most until `until`. True when it has.
bool waitEnded(int pidfd, std::chrono::steady_clock::time_point until) noexcept;

// Stops the program, kills its process group until it is empty (as above), then kills the program, and waits
// until they have ended, at most until `until`. `reached` sees the program, when it was stopped alive, and
// each member before it is killed. True when a listing proved the group empty.
bool stopProgramAndGroup(int programPidfd, pid_t program, std::chrono::steady_clock::time_point until,
                         const std::function<void(pid_t)>& reached = {}) noexcept;

}  // namespace lumarc::pidfd
