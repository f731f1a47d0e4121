#include "LumarcCore/Support/ProcessRunCgroup.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

namespace {

using Clock = std::chrono::steady_clock;

// The caller's cgroup in the v2 hierarchy ("0::<path>" in /proc/self/cgroup).
std::optional<std::string> ownCgroup() {
  std::ifstream list("/proc/self/cgroup");
  for (std::string line; std::getline(list, line);) {
    if (line.starts_with("0::/")) return line.substr(3);
  }
  return std::nullopt;
}

// Where that cgroup's folder is: below a mount of the cgroup2 file system whose root holds it. Mount points
// written with escapes (a space in the path) are passed over.
std::optional<Path> cgroupFolder(const std::string& cgroup) {
  std::ifstream mounts("/proc/self/mountinfo");
  for (std::string line; std::getline(mounts, line);) {
    const std::size_t separator = line.find(" - ");
    if (separator == std::string::npos || !line.substr(separator + 3).starts_with("cgroup2 ")) continue;
    std::istringstream fields(line.substr(0, separator));
    std::string id, parent, device, root, mountPoint;
    if (!(fields >> id >> parent >> device >> root >> mountPoint)) continue;
    if (mountPoint.find('\\') != std::string::npos || root.find('\\') != std::string::npos) continue;
    if (root == "/") return Path(mountPoint + (cgroup == "/" ? "" : cgroup));
    if (cgroup == root || cgroup.starts_with(root + "/")) return Path(mountPoint + cgroup.substr(root.size()));
  }
  return std::nullopt;
}

}  // namespace

std::optional<ProcessRunCgroup> ProcessRunCgroup::create() noexcept {
  try {
    const std::optional<std::string> cgroup = ownCgroup();
    const std::optional<Path> parent = cgroup ? cgroupFolder(*cgroup) : std::nullopt;
    if (!parent) return std::nullopt;
    const Path path = *parent / ("lumarc-run-" + Uuid::random().lowercaseString());
    if (::mkdir(path.c_str(), 0700) != 0) return std::nullopt;
    UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    UniqueFd kill(folder ? ::openat(folder.get(), "cgroup.kill", O_WRONLY | O_CLOEXEC) : -1);
    UniqueFd events(folder ? ::openat(folder.get(), "cgroup.events", O_RDONLY | O_CLOEXEC) : -1);
    if (!folder || !kill || !events) {
      ::rmdir(path.c_str());
      return std::nullopt;
    }
    return ProcessRunCgroup(path, std::move(folder), std::move(kill), std::move(events));
  } catch (...) {
    return std::nullopt;
  }
}

ProcessRunCgroup::~ProcessRunCgroup() {
  if (!folder_) return;
  if (populated()) killAll(Clock::now() + std::chrono::seconds(1));
  folder_.reset();
  ::rmdir(path_.c_str());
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
