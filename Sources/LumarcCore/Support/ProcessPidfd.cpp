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
#include <functional>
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
  bool ended = false;    // a zombie (or being reaped): nothing to stop
  bool stopped = false;  // stopped (or traced): it runs no more until continued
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
  return Listed{values[1], state == 'Z' || state == 'X', state == 'T' || state == 't'};
}

// Whether /proc lists this process's own pid namespace (a /proc mounted for another one would name others).
bool procIsOurs() {
  std::array<char, 32> link{};
  const ssize_t got = ::readlink("/proc/self", link.data(), link.size() - 1);
  return got > 0 && std::string_view(link.data(), static_cast<std::size_t>(got)) == std::to_string(::getpid());
}

struct Member {
  pid_t pid = 0;
  UniqueFd pidfd;
};

// The live members of group `group` other than its leader. Each pidfd was opened before the group id was read
// again, so the id read belongs to the process the pidfd names (or that process is already gone).
std::vector<Member> groupMembers(pid_t group) {
  std::vector<Member> members;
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
    if (member && after && after->group == group && !after->ended) members.push_back({pid, std::move(member)});
  }
  return members;
}

enum class Held {
  stopped,  // stopped, or ended and not reaped: it forks no more, and its id still names it and its group
  reaped,   // gone: it forks no more, and nothing holds its id
  running,  // not stopped by the deadline
};

// Stops the program through its pidfd and waits until /proc says it is stopped.
Held holdStill(int programPidfd, pid_t program, Clock::time_point until) {
  signal(programPidfd, SIGSTOP);
  for (;;) {
    if (!signal(programPidfd, 0)) return Held::reaped;
    const std::optional<Listed> state = listed(program);
    // Read while it was unreaped before and after: the state read is the program's.
    if (!signal(programPidfd, 0)) return Held::reaped;
    if (state && (state->stopped || state->ended)) return Held::stopped;
    if (Clock::now() >= until) return Held::running;
    ::poll(nullptr, 0, 1);
  }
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

bool stopProgramAndGroup(int programPidfd, pid_t program, Clock::time_point until,
                         const std::function<void(pid_t)>& reached) noexcept {
  if (programPidfd < 0) return false;
  bool empty = false;
  try {
    for (int round = 0; round < kRounds && !empty && procIsOurs(); ++round) {
      // Stopped again each round: a member may have let it go on.
      const Held before = holdStill(programPidfd, program, until);
      if (before == Held::running) break;  // not stopped by the deadline: not proven
      if (round == 0 && before == Held::stopped && reached) reached(program);
      std::vector<Member> members = groupMembers(program);
      const Held after = before == Held::reaped ? Held::reaped : holdStill(programPidfd, program, until);
      // Listed while nothing of the group could fork unseen. Once the program is reaped no new group can take
      // its id while an old member lives, so a listing that finds none then still proves the group empty.
      if (members.empty()) {
        empty = after != Held::running;
        continue;
      }
      // The group id listed is the program's group's only while the program is unreaped.
      if (after != Held::stopped) break;
      for (const Member& member : members) {
        if (reached) reached(member.pid);
        signal(member.pidfd.get(), SIGKILL);
      }
      // Each gone before the next listing: a member that was in the middle of a fork has finished it by then.
      for (const Member& member : members) waitEnded(member.pidfd.get(), until);
    }
  } catch (...) {  // out of memory: the program itself still goes
    empty = false;
  }
  signal(programPidfd, SIGKILL);
  waitEnded(programPidfd, until);
  return empty;
}

}  // namespace lumarc::pidfd
