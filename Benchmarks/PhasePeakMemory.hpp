#pragma once

// Peak resident memory of one phase on its own, for the memory benchmarks (the timing of such a benchmark
// means nothing; its counters do).
//
// phasePeak: the phase runs in a child forked for it. The child first resets its high-water mark to what it
// holds at that moment (clear_refs 5), so the figure is what the phase itself brought into memory, whatever
// the benchmark process held before (its Qt, the benchmarks that ran earlier). An exception the phase throws
// ends it like a return; its what() comes back as `thrown`.
//
// The anchor beside it is measured the same way: a program this process starts cannot be, since the kernel
// counts the starting process's memory into the started program's peak (ru_maxrss is taken at exec).
//
// Both in MB (10^6 bytes); none when the measurement itself could not be made.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace lumarc::benchmarks {

struct PhasePeak {
  double megabytes = 0;
  std::string thrown;  // empty when the phase returned
};

namespace detail {

// A field of /proc/self/status in kB ("VmHWM", "VmRSS"), or -1.
inline long statusKilobytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

inline bool writeAll(int descriptor, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t got = ::write(descriptor, text.data() + written, text.size() - written);
    if (got <= 0) return false;
    written += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace detail

inline std::optional<PhasePeak> phasePeak(const std::function<void()>& phase) {
  std::array<int, 2> channel{};
  if (::pipe2(channel.data(), O_CLOEXEC) != 0) return std::nullopt;
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(channel[0]);
    ::close(channel[1]);
    return std::nullopt;
  }
  if (child == 0) {
    ::close(channel[0]);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long start = detail::statusKilobytes("VmRSS");
    std::string thrown;
    try {
      phase();
    } catch (const std::exception& error) {
      thrown = error.what();
      if (thrown.empty()) thrown = "an exception";
    }
    const long peak = detail::statusKilobytes("VmHWM");
    const bool sent = start >= 0 && peak >= 0 &&
                      detail::writeAll(channel[1], std::to_string(peak - start) + "\n" + thrown);
    ::_exit(sent ? 0 : 1);
  }
  ::close(channel[1]);
  std::string report;
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t got = ::read(channel[0], buffer.data(), buffer.size());
    if (got <= 0) break;
    report.append(buffer.data(), static_cast<std::size_t>(got));
  }
  ::close(channel[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  const std::size_t lineEnd = report.find('\n');
  if (lineEnd == std::string::npos) return std::nullopt;
  return PhasePeak{std::stod(report.substr(0, lineEnd)) * 1024 / 1e6, report.substr(lineEnd + 1)};
}

}  // namespace lumarc::benchmarks
