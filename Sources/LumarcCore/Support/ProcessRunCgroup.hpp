#pragma once

// A cgroup (v2) of one run: every process of the run is born in it and stays in it, whatever group or session it
// moves to, and `cgroup.kill` ends them all at once. It is made below the caller's own cgroup, where the system
// lets the caller make one: a cgroup v2 hierarchy is mounted, the caller's cgroup folder is writable to it (a
// delegated subtree, or root), and the kernel has `cgroup.kill` (Linux 5.14). Elsewhere `create` gives nothing
// and the run is reached through a pidfd of the program instead (ProcessPidfd.hpp).
//
// The folder's name is random (`lumarc-run-<16 hex digits>`), so it names no other run's. It is removed when the
// object goes, after whatever is still in it has been killed.

#include <chrono>
#include <optional>

#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/UniqueFd.hpp"

namespace lumarc {

class ProcessRunCgroup {
 public:
  // A new, empty cgroup of the run, or nothing where the system offers none to this process. Never throws.
  static std::optional<ProcessRunCgroup> create() noexcept;

  ProcessRunCgroup(ProcessRunCgroup&&) noexcept = default;
  ProcessRunCgroup& operator=(ProcessRunCgroup&&) = delete;
  ProcessRunCgroup(const ProcessRunCgroup&) = delete;
  ProcessRunCgroup& operator=(const ProcessRunCgroup&) = delete;
  ~ProcessRunCgroup();

  // The cgroup's folder, open: what a process is cloned into.
  int descriptor() const noexcept { return folder_.get(); }
  // Kills every process in the cgroup and waits until none is left, at most until `until`. True when none is.
  bool killAll(std::chrono::steady_clock::time_point until) noexcept;

 private:
  ProcessRunCgroup(Path path, UniqueFd folder, UniqueFd kill, UniqueFd events)
      : path_(std::move(path)), folder_(std::move(folder)), kill_(std::move(kill)), events_(std::move(events)) {}

  bool populated() const noexcept;

  Path path_;
  UniqueFd folder_;
  UniqueFd kill_;    // cgroup.kill, open for writing
  UniqueFd events_;  // cgroup.events, open for reading
};

}  // namespace lumarc
