#pragma once

// Runs one host program for a plugin command, on the platform layer's Process: the absolute program with its
// argument vector (never a shell), stdin from /dev/null, exactly the environment given, its own process
// group, every other descriptor closed, signal mask and dispositions reset in the child. Its output comes
// back through pipes that are read while it runs; at most `outputLimit` bytes of each stream are kept and
// the rest is read and dropped (`outputCut`), so a program that prints without end fills neither memory nor
// the disk.
//
// The time limit (120 s unless injected) stops the whole process group: SIGTERM, then SIGKILL after
// `terminationGrace` (5 s) for whatever ignored it. A run that reached the limit is reported `timedOut`,
// whatever its exit status. Once the program has ended, everything it started is killed, including what left
// its group or session (Process runs it below a subreaper), so nothing keeps changing the host's files while
// the caller reads them back. The program cannot hold the caller longer than the time limit plus twice the grace,
// not even by stopping or killing its supervisor: the run then ends all the same, `supervisorLost`.
//
// run() never throws: a program that cannot be started (or whose pipes cannot be made) gives exit
// code -1, empty stdout and the reason as stderr. The exit code is the exit status, or the number of the
// signal that ended the program. A stream that is not UTF-8 reads as "<非 UTF-8 输出>"; a character cut in
// two by the byte limit is dropped rather than spoiling the whole stream.

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Plugins/PluginOperationRecords.hpp"
#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

// How execute() reaches a host program: (program, arguments, working folder, environment) -> output. Tests
// inject their own.
using PluginCommandRunner = std::function<PluginCommandOutput(
    const Path& executable, const std::vector<std::string>& arguments, const Path& workingDirectory,
    const std::map<std::string, std::string>& environment)>;

inline constexpr std::string_view kNonUtf8Output = "<非 UTF-8 输出>";

struct HostCommandRunner {
  std::chrono::milliseconds timeLimit{120'000};
  std::chrono::milliseconds terminationGrace{5'000};
  std::size_t outputLimit = 65536;      // bytes kept of each stream
  // Where output once went through files; nothing is written there any more (output goes through pipes).
  std::optional<Path> temporaryFolder;

  PluginCommandOutput run(const Path& executable, const std::vector<std::string>& arguments,
                          const Path& workingDirectory,
                          const std::map<std::string, std::string>& environment) const noexcept;
  // A runner that calls run() with these settings.
  PluginCommandRunner runner() const;
};

// Captured bytes as the journal may keep them: valid UTF-8 unchanged; when the byte limit cut the stream, an
// incomplete last character dropped; anything else that is not UTF-8 becomes "<非 UTF-8 输出>".
std::string commandOutputText(std::string bytes, bool cutByLimit);

// The child's environment: `environment` with HOME set to the plugin home folder and PATH led by the
// program's own folder, followed by the absolute entries of the given PATH ("/usr/bin:/bin:/usr/sbin:/sbin"
// when it has none). Relative and empty PATH entries are dropped: the program runs inside a project folder,
// which must not be able to put a program of its own on the search path.
std::map<std::string, std::string> hostProcessEnvironment(std::map<std::string, std::string> environment,
                                                          const Path& homeDirectory, const Path& executable);

}  // namespace lumarc
