#pragma once

// Runs an outside program and collects what it printed. Never through a shell: the program is an absolute
// path and the arguments are passed as they are.
//
// The child starts with:
//   - exactly the environment of the request (nothing is inherited; the caller builds the map);
//   - stdin from /dev/null, stdout and stderr on two pipes (or two files, below), every other descriptor
//     closed;
//   - its own session and process group, default signal dispositions and an empty signal mask;
//   - the requested working directory, or the caller's when none is given.
// It is started by a supervisor process of its own (ProcessSupervisor.hpp), a child subreaper: whatever the
// program starts stays below the supervisor even when it leaves the program's group or session (a daemon
// that forks twice and calls setsid), and when the run is over the supervisor kills every descendant that is
// left. Nothing the program started keeps running, or changing files, after run() returns.
// Each stream keeps at most `outputLimit` bytes; the rest is read and discarded (`outputTruncated`), so a
// program that prints without end costs reading, never memory or disk.
//
// When `timeLimit` passes, SIGTERM goes to the program's process group, and SIGKILL after
// `terminationGrace`; `timedOut` is then set. When the program ends but something it started still holds the
// output pipes, the output is read for at most `terminationGrace` more (never past the time limit plus the
// grace), then reading stops and every descendant is killed, so none can keep the call waiting.
// The result tells the truth about the end: `exitCode` for a normal exit, `signal` for a death by signal.
//
// Nothing the program does keeps run() past the time limit plus twice the grace: not even stopping or killing
// its supervisor, which is its parent. The run then ends as `supervisorLost` (an uncertain outcome, usually
// without an exit status): the caller stops the run itself through a pidfd of the program (the program and its
// process group) and a cgroup of the run where the system offers one (`leftoversPossible` unless both are
// proven empty).
//
// With `captureFolderPrefix` the two streams go to `stdout.log` and `stderr.log` in a private folder made for
// the run (CaptureFolder.hpp: mkdtemp, mode 0700), which is read back (at most `outputLimit` bytes each) and
// removed once the program has ended. Nothing bounds what the program writes into those files while it
// runs, so this form is for programs that print a bounded amount; output of a program that is not trusted
// goes through the pipes.
//
// Throws PlatformError for a program path or capture prefix that is not absolute or an argument/environment
// entry that cannot be passed (EINVAL), a program that is missing or not executable (the spawn's errno), a
// working directory that cannot be opened, or a failure of the pipes or the capture folder.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

struct ProcessRequest {
  Path program;                                   // absolute path of the executable; also argv[0]
  std::vector<std::string> arguments;             // argv[1...]
  std::map<std::string, std::string> environment;  // the child's whole environment
  std::optional<Path> workingDirectory;
  std::chrono::milliseconds timeLimit{60'000};
  std::chrono::milliseconds terminationGrace{2'000};
  std::size_t outputLimit = 4u << 20;  // bytes kept per stream
  std::optional<Path> captureFolderPrefix;  // absolute, e.g. "/tmp/lumarc-plugin-"; pipes when absent

  bool operator==(const ProcessRequest&) const = default;
};

struct ProcessResult {
  std::optional<int> exitCode;  // set when the program exited
  std::optional<int> signal;    // set when a signal ended it
  bool timedOut = false;        // the time limit passed and the group was told to stop
  std::string standardOutput;
  std::string standardError;
  bool outputTruncated = false;  // either stream went over the limit
  // Every byte each stream delivered, kept or not, counted and hashed (SHA-256, hexadecimal) as the pipe was
  // drained, so that two outputs that differ only past the limit are told apart. With a capture folder, of
  // what was read back of the files (at most the limit; `outputTruncated` tells whether there was more).
  std::int64_t standardOutputBytesRead = 0;
  std::int64_t standardErrorBytesRead = 0;
  std::string standardOutputSHA256;
  std::string standardErrorSHA256;
  // The supervisor died, or did not answer by the run's deadline: the caller ended the run itself, through the
  // handle it holds, and what the program did is uncertain (its exit status is then usually unknown).
  bool supervisorLost = false;
  // With the supervisor lost, the program's process group and the run's cgroup were not both proven empty (no
  // cgroup, or a process of the run had moved out of it): whatever left them could not be reached and may still
  // be running.
  bool leftoversPossible = false;

  bool operator==(const ProcessResult&) const = default;
  // Exited with 0 within the time limit, watched to the end.
  bool succeeded() const noexcept { return !timedOut && !supervisorLost && exitCode == 0; }
};

// The seam components take, so that tests can answer with stand-ins or canned results.
using ProcessRunner = std::function<ProcessResult(const ProcessRequest&)>;

class Process {
 public:
  static ProcessResult run(const ProcessRequest& request);
  // A runner that calls `run`.
  static ProcessRunner runner() { return [](const ProcessRequest& request) { return run(request); }; }
};

}  // namespace lumarc
