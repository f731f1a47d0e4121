#include "LumarcCore/Support/ProcessRunCgroupSweep.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "LumarcCore/Support/ProcessRunCgroup.hpp"
#include "LumarcCore/Support/UniqueFd.hpp"

namespace lumarc {

namespace {

// Deeper than any cgroup tree a system makes; the bound only keeps the walk finite.
constexpr int kMaxDepth = 32;

void sweep(const Path& folder, int depth, std::vector<Path>& removed) {
  if (depth >= kMaxDepth) return;
  std::vector<std::string> names;
  {
    const UniqueFd open(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!open) return;
    names = childCgroups(open.get());
  }
  for (const std::string& name : names) {
    const Path below = folder / name;
    // A run's cgroup is ended whole, with whatever the run made below it.
    if (!name.starts_with(ProcessRunCgroup::kNamePrefix)) {
      sweep(below, depth + 1, removed);
      continue;
    }
    bool ended = false;
    {
      std::optional<ProcessRunCgroup> abandoned = ProcessRunCgroup::takeOver(below);
      ended = abandoned.has_value();
    }  // going, it kills what is left in it and removes the folder
    if (ended && ::access(below.c_str(), F_OK) != 0 && errno == ENOENT) removed.push_back(below);
  }
}

}  // namespace

std::vector<Path> endAbandonedRuns(const Path& hierarchy) noexcept {
  std::vector<Path> removed;
  try {
    sweep(hierarchy, 0, removed);
  } catch (...) {  // out of memory: what is left waits for the next start
  }
  return removed;
}

std::vector<Path> endAbandonedRuns() noexcept {
  const std::optional<OwnCgroup> own = ownCgroup();
  return own ? endAbandonedRuns(own->hierarchy) : std::vector<Path>();
}

}  // namespace lumarc
