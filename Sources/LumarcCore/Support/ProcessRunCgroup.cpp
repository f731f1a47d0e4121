#include "LumarcCore/Support/ProcessRunCgroup.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

namespace {

using Clock = std::chrono::steady_clock;

// Deeper than any cgroup tree a run makes below itself; the bound only keeps the removal finite.
constexpr int kMaxDepth = 32;

// The cgroup in the v2 hierarchy of `pid` ("0::<path>" in /proc/<pid>/cgroup; "self" for this process).
std::optional<std::string> cgroupOf(const std::string& pid) {
  std::ifstream list("/proc/" + pid + "/cgroup");
  for (std::string line; std::getline(list, line);) {
    if (line.starts_with("0::/")) return line.substr(3);
  }
  return std::nullopt;
}

// Removes the cgroups made below `folder`, deepest first (their processes are gone by now).
void removeCgroupsBelow(int folder, int depth) {
  if (depth >= kMaxDepth) return;
  for (const std::string& name : childCgroups(folder)) {
    const UniqueFd below(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (below) removeCgroupsBelow(below.get(), depth + 1);
    ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
  }
}

}  // namespace

std::vector<std::string> childCgroups(int folder) {
  std::vector<std::string> names;
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return names;
  DIR* opened = ::fdopendir(listing);
  if (opened == nullptr) {
    ::close(listing);
    return names;
  }
  const UniqueDir entries(opened);
  while (const dirent* entry = ::readdir(entries.get())) {
    const std::string_view name(entry->d_name);
    if (entry->d_type == DT_DIR && name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}

std::optional<OwnCgroup> ownCgroup() noexcept {
  try {
    const std::optional<std::string> cgroup = cgroupOf("self");
    if (!cgroup) return std::nullopt;
    // The mount of the cgroup2 file system whose root holds it; of two, the later one (mounted over the
    // other). Mount points written with escapes (a space in the path) are passed over.
    std::optional<OwnCgroup> found;
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
      const std::size_t separator = line.find(" - ");
      if (separator == std::string::npos || !line.substr(separator + 3).starts_with("cgroup2 ")) continue;
      std::istringstream fields(line.substr(0, separator));
      std::string id, parent, device, root, mountPoint;
      if (!(fields >> id >> parent >> device >> root >> mountPoint)) continue;
      if (mountPoint.find('\\') != std::string::npos || root.find('\\') != std::string::npos) continue;
      if (root == "/") {
        found = OwnCgroup{Path(mountPoint), Path(mountPoint + (*cgroup == "/" ? "" : *cgroup)), *cgroup};
      } else if (*cgroup == root || cgroup->starts_with(root + "/")) {
        found = OwnCgroup{Path(mountPoint), Path(mountPoint + cgroup->substr(root.size())), *cgroup};
      }
    }
    return found;
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<ProcessRunCgroup> ProcessRunCgroup::create() noexcept {
  try {
    const std::optional<OwnCgroup> own = ownCgroup();
    if (!own) return std::nullopt;
    const std::string leaf = std::string(kNamePrefix) + Uuid::random().lowercaseString();
    const Path path = own->folder / leaf;
    if (::mkdir(path.c_str(), 0700) != 0) return std::nullopt;
    ProcessRunCgroup made(path, (own->name == "/" ? "" : own->name) + "/" + leaf,
                          UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    // A sweep that took the lock first (a start-up in between mkdir and flock) removes the folder itself.
    if (!made.lockAndOpen()) return std::nullopt;
    return made;
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<ProcessRunCgroup> ProcessRunCgroup::takeOver(const Path& folder) noexcept {
  try {
    if (!folder.filename().native().starts_with(kNamePrefix)) return std::nullopt;
    ProcessRunCgroup taken(folder, std::string(),
                           UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)));
    if (!taken.lockAndOpen()) return std::nullopt;
    return taken;
  } catch (...) {
    return std::nullopt;
  }
}

bool ProcessRunCgroup::lockAndOpen() noexcept {
  if (!folder_) return false;
  int locked = 0;
  while ((locked = ::flock(folder_.get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (locked != 0) return false;
  // Opened only once locked: a folder a sweep removed in the meantime has none of these any more.
  kill_.reset(::openat(folder_.get(), "cgroup.kill", O_WRONLY | O_CLOEXEC));
  events_.reset(::openat(folder_.get(), "cgroup.events", O_RDONLY | O_CLOEXEC));
  processes_.reset(::openat(folder_.get(), "cgroup.procs", O_WRONLY | O_CLOEXEC));
  if (kill_ && events_ && processes_) return true;
  kill_.reset();  // the destructor then leaves the folder alone: removed here, while the lock is held
  ::rmdir(path_.c_str());
  return false;
}

ProcessRunCgroup::~ProcessRunCgroup() {
  if (!kill_) return;
  if (populated()) killAll(Clock::now() + std::chrono::seconds(1));
  try {
    removeCgroupsBelow(folder_.get(), 0);
  } catch (...) {  // out of memory: the folder then stays, and the next start's sweep removes it
  }
  // Removed while the lock is held; the lock goes with the descriptor, after.
  ::rmdir(path_.c_str());
}

bool ProcessRunCgroup::holds(pid_t pid) const noexcept {
  if (name_.empty() || pid <= 0) return false;
  try {
    const std::optional<std::string> cgroup = cgroupOf(std::to_string(pid));
    return cgroup && (*cgroup == name_ || cgroup->starts_with(name_ + "/"));
  } catch (...) {
    return false;
  }
}

bool ProcessRunCgroup::populated() const noexcept {
  std::array<char, 256> buffer{};
  const ssize_t got = ::pread(events_.get(), buffer.data(), buffer.size() - 1, 0);
  if (got <= 0) return true;  // unknown: counted as still in use
  const std::string_view text(buffer.data(), static_cast<std::size_t>(got));
  return text.find("populated 0") == std::string_view::npos;
}

bool ProcessRunCgroup::killAll(Clock::time_point until) noexcept {
  while (::pwrite(kill_.get(), "1", 1, 0) < 0 && errno == EINTR) {
  }
  // cgroup.events reports a change of its values as POLLPRI; the short timeout only guards a missed one.
  while (populated()) {
    const Clock::time_point now = Clock::now();
    if (now >= until) return false;
    pollfd watched{events_.get(), POLLPRI, 0};
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
    ::poll(&watched, 1, static_cast<int>(std::clamp<decltype(left)>(left, 1, 20)));
  }
  return true;
}

}  // namespace lumarc
