#include "LumarcCore/Support/ProcessPidfd.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumarc::pidfd {

namespace {

using Clock = std::chrono::steady_clock;

// Tries every process in the group this many times at most: each round kills what it finds, so only what a
// member forked while it was being killed is left for the next.
constexpr int kRounds = 50;

struct Listed {
  pid_t group = 0;
  bool ended = false;  // a zombie (or being reaped): nothing to stop
};

// The group id and state of `pid`, as /proc says now.
std::optional<Listed> listed(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return std::nullopt;
  std::array<char, 1024> buffer{};
  const ssize_t got = ::read(file.get(), buffer.data(), buffer.size() - 1);
  if (got <= 0) return std::nullopt;
  // "pid (command) state ppid pgrp ...": the command may hold anything, so the fields start after the last ')'.
  const std::string_view text(buffer.data(), static_cast<std::size_t>(got));
  const std::size_t close = text.rfind(')');
  if (close == std::string_view::npos || close + 2 >= text.size()) return std::nullopt;
  const char state = text[close + 2];
  std::string_view rest = text.substr(close + 3);
  pid_t values[2] = {0, 0};  // ppid, pgrp
  for (pid_t& value : values) {
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (error != std::errc()) return std::nullopt;
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
  }
  return Listed{values[1], state == 'Z' || state == 'X'};
}

// Whether /proc lists this process's own pid namespace (a /proc mounted for another one would name others).
bool procIsOurs() {
  std::array<char, 32> link{};
  const ssize_t got = ::readlink("/proc/self", link.data(), link.size() - 1);
  return got > 0 && std::string_view(link.data(), static_cast<std::size_t>(got)) == std::to_string(::getpid());
}

// Pidfds of the live members of group `group` other than its leader. Each was opened before its group id was
// read again, so the id read belongs to the process the pidfd names (or that process is already gone).
std::vector<UniqueFd> groupMembers(pid_t group) {
  std::vector<UniqueFd> members;
  UniqueDir processes(::opendir("/proc"));
  if (!processes) return members;
  while (const dirent* entry = ::readdir(processes.get())) {
    pid_t pid = 0;
    const std::string_view name(entry->d_name);
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size() || pid == group) continue;
    const std::optional<Listed> before = listed(pid);
    if (!before || before->group != group || before->ended) continue;
    UniqueFd member = open(pid);
    const std::optional<Listed> after = listed(pid);
    if (member && after && after->group == group) members.push_back(std::move(member));
  }
  return members;
}

}  // namespace

UniqueFd open(pid_t pid) noexcept {
  if (pid <= 0) return UniqueFd();
  return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
}

bool signal(int pidfd, int signalNumber) noexcept {
  if (pidfd < 0) return false;
  return ::syscall(SYS_pidfd_send_signal, pidfd, signalNumber, nullptr, 0) == 0 || errno == EPERM;
}

bool waitEnded(int pidfd, Clock::time_point until) noexcept {
  for (;;) {
    pollfd watched{pidfd, POLLIN, 0};
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    const int ready = ::poll(&watched, 1, static_cast<int>(std::clamp<decltype(left)>(left, 0, 60'000)));
    if (ready > 0) return true;
    if (ready == 0 && Clock::now() >= until) return false;
    if (ready < 0 && errno != EINTR) return false;
  }
}

void stopProgramAndGroup(int programPidfd, pid_t program, Clock::time_point until) noexcept {
  if (programPidfd < 0) return;
  std::vector<UniqueFd> stopped;
  try {
    for (int round = 0; round < kRounds && procIsOurs(); ++round) {
      std::vector<UniqueFd> members = groupMembers(program);
      // Read while the program was unreaped: the group id was the program's group's when each was listed.
      if (members.empty() || !signal(programPidfd, 0)) break;
      for (UniqueFd& member : members) {
        signal(member.get(), SIGKILL);
        stopped.push_back(std::move(member));
      }
    }
  } catch (...) {  // out of memory: the program itself still goes
  }
  signal(programPidfd, SIGKILL);
  waitEnded(programPidfd, until);
  for (const UniqueFd& member : stopped) waitEnded(member.get(), until);
}

}  // namespace lumarc::pidfd
