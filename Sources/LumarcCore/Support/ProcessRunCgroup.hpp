#pragma once

// A cgroup (v2) of one run: the supervisor moves itself into it before it starts the program, and the program
// is born in it, so every process of the run is in it whatever group or session it moves to (unless it moves
// itself out, which takes write access to a cgroup above: the caller checks for that when it stops a run),
// and `cgroup.kill` ends them all at once. It is made below the caller's own cgroup, where the system lets
// the caller make one: a cgroup v2 hierarchy is mounted, the caller's cgroup folder is writable to it (a
// delegated subtree, or root), and the kernel has `cgroup.kill` (Linux 5.14). Elsewhere `create` gives
// nothing and the run is reached through a pidfd of the program instead (ProcessPidfd.hpp).
//
// The folder's name is random (`lumarc-run-<a random UUID>`), so it names no other run's. The caller holds an
// exclusive flock(2) on the open folder for as long as the object lives: the lock belongs to the caller's
// open file description, so the kernel lets go of it when the caller dies, and a run whose lock can be taken
// is one whose caller is gone (ProcessRunCgroupSweep.hpp ends those). The folder is removed when the object
// goes, after whatever is still in it (cgroups made below it included) has been killed.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/UniqueFd.hpp"

namespace lumarc {

// Where this process's cgroup is in the v2 hierarchy.
struct OwnCgroup {
  Path hierarchy;    // the mount point of the cgroup2 file system that holds it
  Path folder;       // its folder there
  std::string name;  // as /proc/<pid>/cgroup names it ("/user.slice/…")
};
// Nothing where no cgroup2 mount holds it (cgroups v1 only, none mounted, or one hidden).
std::optional<OwnCgroup> ownCgroup() noexcept;
// The names of the cgroups (folders) directly below the open cgroup folder `folder`; none when it cannot be
// listed.
std::vector<std::string> childCgroups(int folder);

class ProcessRunCgroup {
 public:
  static constexpr std::string_view kNamePrefix = "lumarc-run-";

  // A new, empty cgroup of the run, or nothing where the system offers none to this process. Never throws.
  static std::optional<ProcessRunCgroup> create() noexcept;
  // The cgroup of a run at `folder` whose caller is gone, taken over so that going it ends the run and
  // removes the folder; nothing while a live caller holds it, or when this process may not end it.
  static std::optional<ProcessRunCgroup> takeOver(const Path& folder) noexcept;

  ProcessRunCgroup(ProcessRunCgroup&&) noexcept = default;
  ProcessRunCgroup& operator=(ProcessRunCgroup&&) = delete;
  ProcessRunCgroup(const ProcessRunCgroup&) = delete;
  ProcessRunCgroup& operator=(const ProcessRunCgroup&) = delete;
  ~ProcessRunCgroup();

  // The cgroup's folder, open: what a process is cloned into.
  int descriptor() const noexcept { return folder_.get(); }
  // Its cgroup.procs, open for writing: a process that writes "0" to it moves itself in.
  int processesDescriptor() const noexcept { return processes_.get(); }
  // Whether /proc says `pid` is in this cgroup or one below it. The caller must know by other means that
  // `pid` names the process it means. False for a cgroup taken over.
  bool holds(pid_t pid) const noexcept;
  // Kills every process in the cgroup and waits until none is left, at most until `until`. True when none is.
  bool killAll(std::chrono::steady_clock::time_point until) noexcept;

 private:
  ProcessRunCgroup(Path path, std::string name, UniqueFd folder)
      : path_(std::move(path)), name_(std::move(name)), folder_(std::move(folder)) {}

  // Locks the folder and opens the files used; false when another holds the lock, or a file will not open.
  bool lockAndOpen() noexcept;
  bool populated() const noexcept;

  Path path_;
  std::string name_;    // empty for a cgroup taken over
  UniqueFd folder_;     // locked
  UniqueFd kill_;       // cgroup.kill, open for writing
  UniqueFd events_;     // cgroup.events, open for reading
  UniqueFd processes_;  // cgroup.procs, open for writing
};

}  // namespace lumarc
