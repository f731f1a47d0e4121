#pragma once

// What tests of supervised runs look at: whether the processes a program recorded are still alive, which
// processes are left in its session, and a caller that sees no cgroup file system.

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace lumarc::testing {

// What /proc/<pid>/stat says after the command: the state and the ids that follow. Empty when the process is
// gone (a read of a process that has just ended fails with ESRCH, which a stream would throw for).
inline std::string statFields(const std::string& pid) {
  std::array<char, 1024> buffer{};
  const int file = ::open(("/proc/" + pid + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return {};
  const ssize_t got = ::read(file, buffer.data(), buffer.size() - 1);
  ::close(file);
  const std::string text(buffer.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
  const std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 > text.size() ? std::string() : text.substr(close + 2);
}

// Gone, or a zombie: it runs no more.
inline bool hasEnded(pid_t pid) {
  const std::string fields = statFields(std::to_string(pid));
  return fields.empty() || fields.front() == 'Z';
}

// The ids a program wrote to `file`, one a line.
inline std::vector<pid_t> recordedIds(const std::filesystem::path& file) {
  std::vector<pid_t> ids;
  std::ifstream in(file);
  for (pid_t pid = 0; in >> pid;) ids.push_back(pid);
  return ids;
}

// The live processes of session `session` (a program started by the runner leads its own, and whatever it
// starts stays in it unless it calls setsid). While one lives, no new session can take the id.
inline std::vector<pid_t> sessionMembers(pid_t session) {
  std::vector<pid_t> members;
  DIR* processes = ::opendir("/proc");
  if (processes == nullptr) return members;
  while (const dirent* entry = ::readdir(processes)) {
    const std::string name(entry->d_name);
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::istringstream fields(statFields(name));
    std::string state;
    pid_t parent = 0, group = 0, sessionId = 0;
    if (fields >> state >> parent >> group >> sessionId && sessionId == session && state != "Z") {
      members.push_back(std::stoi(name));
    }
  }
  ::closedir(processes);
  return members;
}

// An empty folder over the cgroup file system, in a mount namespace of this process only.
inline bool hideCgroups() {
  return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("tmpfs", "/sys/fs/cgroup", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=4k") == 0;
}

}  // namespace lumarc::testing
