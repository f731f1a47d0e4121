#pragma once

// The runs whose caller is gone. A caller that dies while its supervisor is stopped (by the program it runs)
// leaves the run going, in its cgroup, with nobody to end it; a caller that dies otherwise may leave the
// empty folder. Start-up recovery ends and removes every `lumarc-run-*` cgroup of the hierarchy that no live
// caller holds (the caller's flock on the folder: ProcessRunCgroup.hpp), so that nothing of a run outlives
// the next start. A run still held is never touched, whichever process or data root it belongs to.

#include <vector>

#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

// Ends every run below `hierarchy` (a cgroup2 mount, or a folder in one) that no live caller holds, and
// removes its cgroup. Returns the folders removed; one whose processes did not all end in time, or that this
// process may not end, stays for the next start. Never throws.
std::vector<Path> endAbandonedRuns(const Path& hierarchy) noexcept;
// The same in the hierarchy that holds this process's cgroup; nothing where there is none.
std::vector<Path> endAbandonedRuns() noexcept;

}  // namespace lumarc
