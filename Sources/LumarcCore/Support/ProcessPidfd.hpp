#pragma once

// Signals through pidfds: a pidfd names one process for as long as it is open, so a signal sent through it can
// never reach another process that was later given the same id.
//
// `stopProgramAndGroup` is how a caller whose supervisor is gone ends the program: it holds a pidfd of the
// program, and the program's pid is also the id of the process group it leads. That id names the program's
// group only while the program is not reaped (until then no other process can have the id, nor lead a group of
// it), so the group is reached member by member: each process listed in /proc with that group id is opened as a
// pidfd, its group id read again, and only when the program is then still unreaped are those pidfds signalled.
// Once the program has been reaped (its new parent, init, may do so at any moment) the group is left alone.
// Processes that left the group (another group or session) are not reached.

#include <sys/types.h>

#include <chrono>

#include "LumarcCore/Support/UniqueFd.hpp"

namespace lumarc::pidfd {

// A pidfd of `pid`, or an empty one where there is no such process or the kernel has no pidfds. The caller must
// know by other means that `pid` names the process it means (its own unreaped child, say).
UniqueFd open(pid_t pid) noexcept;
// Sends `signalNumber` (0: none) through the pidfd. False once the process has been reaped.
bool signal(int pidfd, int signalNumber) noexcept;
// Waits until the process has ended (a zombie counts), at most until `until`. True when it has.
bool waitEnded(int pidfd, std::chrono::steady_clock::time_point until) noexcept;

// Kills the program's process group (as above), then the program, and waits until they have ended, at most
// until `until`.
void stopProgramAndGroup(int programPidfd, pid_t program, std::chrono::steady_clock::time_point until) noexcept;

}  // namespace lumarc::pidfd
