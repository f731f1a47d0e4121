/*
 * Runs one program under a supervisor and gathers its two output streams, their hashes and the way
 * it ended. Process::run checks the request, builds argv and envp, opens the pipes or the capture
 * folder, starts the child and closes its own write ends. collect then loops on poll until an end
 * condition holds. After that run calls finish, reads what is left and fills the result. An
 * OutputStream carries text, count and digest through these steps; with a capture folder it has no
 * descriptor and is filled from the files at the end.
 */
#include "LumarcCore/Support/Process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "LumarcCore/Support/CaptureFolder.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCore/Support/ProcessSupervisor.hpp"
#include "LumarcCore/Support/UniqueFd.hpp"

namespace lumarc {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const Path& path, int errorNumber) { throw PlatformError("spawn", path, errorNumber); }

struct Pipe {
  UniqueFd readEnd;
  UniqueFd writeEnd;
};

// Descriptors 0–2 are reserved for the child's standard streams, so pipe ends live above them.
UniqueFd aboveStandardStreams(UniqueFd fd, const Path& program) {
  // A pipe end lands on 0 to 2 when the caller runs with a standard stream of its own closed. The
  // duplicate takes the lowest free number from 3 up and keeps close-on-exec.
  if (fd.get() > 2) return fd;
  UniqueFd moved(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3));
  if (!moved) fail(program, errno);
  return moved;
}

Pipe makePipe(const Path& program) {
  std::array<int, 2> ends{};
  if (::pipe2(ends.data(), O_CLOEXEC) != 0) fail(program, errno);
  Pipe pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
  pipe.readEnd = aboveStandardStreams(std::move(pipe.readEnd), program);
  pipe.writeEnd = aboveStandardStreams(std::move(pipe.writeEnd), program);
  // Only the read end becomes non-blocking: drain() reads until EAGAIN and would otherwise hang on
  // a quiet program. The child's write end keeps its ordinary blocking behaviour.
  const int flags = ::fcntl(pipe.readEnd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(pipe.readEnd.get(), F_SETFL, flags | O_NONBLOCK) != 0) fail(program, errno);
  return pipe;
}

struct OutputStream {
  UniqueFd fd;
  std::string text;
  bool truncated = false;
  std::int64_t bytesRead = 0;
  Sha256 digest;  // of every byte read

  bool open() const noexcept { return fd.valid(); }

  // Reads what is available now; closes the descriptor at end of file.
  void drain(std::size_t limit, const Path& program) {
    std::array<char, 65536> buffer{};
    // A stream without a descriptor, already at its end or replaced by a capture file, is skipped,
    // so drain() may be called at any time.
    while (fd) {
      const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
      if (got < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        fail(program, errno);
      }
      if (got == 0) {
        fd.reset();
        return;
      }
      // Count and digest take the whole block before the limit cuts it.
      bytesRead += got;
      digest.update(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
      // The inner min keeps the unsigned subtraction from wrapping. With a limit of 10 and 8 bytes
      // held, a read of 5 leaves room for 2: 2 are kept, 3 dropped, and truncated is set.
      const std::size_t room = limit - std::min(limit, text.size());
      const std::size_t kept = std::min(room, static_cast<std::size_t>(got));
      text.append(buffer.data(), kept);
      if (kept < static_cast<std::size_t>(got)) truncated = true;
    }
  }
};

// The system takes these texts as C strings, so a NUL inside one would cut it short unnoticed.
bool hasNul(const std::string& text) { return text.find('\0') != std::string::npos; }

void validate(const ProcessRequest& request) {
  const std::string& program = request.program.native();
  if (!request.program.is_absolute() || hasNul(program)) fail(request.program, EINVAL);
  for (const std::string& argument : request.arguments) {
    if (hasNul(argument)) fail(request.program, EINVAL);
  }
  for (const auto& [name, value] : request.environment) {
    // A name holding "=" would be split in the wrong place by the child: "A=B" with value "c"
    // becomes "A=B=c", read as A with value "B=c".
    if (name.empty() || name.find('=') != std::string::npos || hasNul(name) || hasNul(value)) {
      fail(request.program, EINVAL);
    }
  }
  if (request.captureFolderPrefix &&
      (!request.captureFolderPrefix->is_absolute() || hasNul(request.captureFolderPrefix->native()))) {
    fail(*request.captureFolderPrefix, EINVAL);
  }
}

// Where the child's two streams go: the write ends of two pipes, or the two files of a capture folder.
struct OutputTargets {
  std::optional<CaptureFolder> capture;
  std::optional<Pipe> outputPipe;
  std::optional<Pipe> errorPipe;

  explicit OutputTargets(const ProcessRequest& request) {
    // Exactly one form is set up, and the descriptor getters choose by `capture`.
    if (request.captureFolderPrefix) {
      capture.emplace(*request.captureFolderPrefix);
    } else {
      outputPipe = makePipe(request.program);
      errorPipe = makePipe(request.program);
    }
  }
  int outputDescriptor() const { return capture ? capture->outputDescriptor() : outputPipe->writeEnd.get(); }
  int errorDescriptor() const { return capture ? capture->errorDescriptor() : errorPipe->writeEnd.get(); }
  // The parent's write ends must go, or the pipes would never report their end.
  void closeChildEnds() {
    if (outputPipe) outputPipe->writeEnd.reset();
    if (errorPipe) errorPipe->writeEnd.reset();
  }
  static OutputStream stream(std::optional<Pipe>& pipe) {
    OutputStream stream;
    // Without a pipe the stream stays closed, so collect() waits only for the program.
    if (pipe) stream.fd = std::move(pipe->readEnd);
    return stream;
  }
};

// Reads the two streams while the program runs and applies the time limit. Ends when the program has ended and
// the streams are closed (or the grace for what it left holding them is over), when the supervisor is lost, or
// at the supervisor's deadline.
ProcessResult collect(SupervisedProgram& child, OutputStream& output, OutputStream& error,
                      const ProcessRequest& request, Clock::time_point runStart) {
  ProcessResult result;
  const Clock::time_point deadline = runStart + request.timeLimit;
  const Clock::time_point lastMoment = deadline + request.terminationGrace;
  std::optional<Clock::time_point> killAt;         // set when SIGTERM went out
  std::optional<Clock::time_point> stopReadingAt;  // set when the child was reaped
  bool killed = false;

  for (;;) {
    const Clock::time_point now = Clock::now();
    // With a limit of 60 s and a grace of 2 s, a program that ends at 10 s has its pipes read
    // until 12 s at most, and one that ends at 61 s only until 62 s.
    if (!stopReadingAt && child.tryReap()) stopReadingAt = std::min(now + request.terminationGrace, lastMoment);
    if (child.lost()) break;
    if (child.reaped() && !output.open() && !error.open()) break;
    // The supervisor has not reported the program's end by its deadline: finish() takes over.
    if (!child.reaped() && now >= child.deadline()) break;

    // killAt doubles as the mark that SIGTERM was sent, so it goes out once.
    if (!child.reaped() && !killAt && now >= deadline) {
      child.signalGroup(SIGTERM);
      result.timedOut = true;
      killAt = now + request.terminationGrace;
    }
    // The loop goes on after SIGKILL, since the end still has to be reported by the supervisor.
    if (killAt && !killed && now >= *killAt) {
      child.signalGroup(SIGKILL);
      killed = true;
    }
    if (stopReadingAt && now >= *stopReadingAt) {
      // Only what the child started can still hold the pipes; finish() stops all of it, wherever it went.
      output.drain(request.outputLimit, request.program);
      error.drain(request.outputLimit, request.program);
      break;
    }

    Clock::time_point wake = Clock::time_point::max();
    // After SIGTERM the time limit lies in the past; waiting for it again would make every poll
    // return at once, so the supervisor's deadline takes its place.
    if (!child.reaped()) wake = std::min(wake, killAt ? child.deadline() : deadline);
    if (killAt && !killed) wake = std::min(wake, *killAt);
    if (stopReadingAt) wake = std::min(wake, *stopReadingAt);
    std::array<pollfd, 3> polled{};
    nfds_t count = 0;
    // Closed streams are left out: a pipe at its end would wake poll on every round.
    for (const OutputStream* stream : {&output, &error}) {
      if (stream->open()) polled[count++] = pollfd{stream->fd.get(), POLLIN, 0};
    }
    // Wakes the loop when the supervisor has something to report, even if the program prints
    // nothing.
    if (!child.reaped()) polled[count++] = pollfd{child.reportDescriptor(), POLLIN, 0};
    // Rounded up, so that 0.4 ms left waits 1 ms instead of spinning with a timeout of zero.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - now);
    // A negative timeout would make poll wait without end, hence the lower bound. The upper one
    // keeps the value within int; a longer wait just takes another round.
    const int timeout = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, 60'000));
    if (::poll(polled.data(), count, timeout) < 0 && errno != EINTR) fail(request.program, errno);
    // Both are drained whatever poll reported, as an empty non-blocking pipe simply returns.
    output.drain(request.outputLimit, request.program);
    error.drain(request.outputLimit, request.program);
  }
  return result;
}

}  // namespace

ProcessResult Process::run(const ProcessRequest& request) {
  validate(request);

  std::vector<std::string> arguments{request.program.native()};
  arguments.insert(arguments.end(), request.arguments.begin(), request.arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of `arguments`, so that vector must be complete before this loop
  // and stay unchanged until the child has started. The same holds for `entries` and envp.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> entries;
  for (const auto& [name, value] : request.environment) entries.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);

  UniqueFd workingDirectory;
  if (request.workingDirectory) {
    // Opened before the launch, so a missing folder is reported under its own path and not the
    // program's.
    workingDirectory.reset(::open(request.workingDirectory->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!workingDirectory) fail(*request.workingDirectory, errno);
  }
  OutputTargets targets(request);

  // One absolute deadline for every wait on the supervisor, whatever it does.
  const Clock::time_point runStart = Clock::now();
  SupervisedLaunch launch;
  // With 60 s and a grace of 2 s this is 64 s: SIGTERM at 60, SIGKILL at 62, and 2 s more for the
  // supervisor to report the end.
  launch.deadline = runStart + request.timeLimit + 2 * request.terminationGrace;
  launch.program = request.program.c_str();
  launch.argv = argv.data();
  launch.envp = envp.data();
  launch.outputDescriptor = targets.outputDescriptor();
  launch.errorDescriptor = targets.errorDescriptor();
  launch.workingDirectoryDescriptor = workingDirectory ? workingDirectory.get() : -1;
  SupervisedProgram child = SupervisedProgram::start(launch, request.program);
  // Must come after the start, which hands these descriptors to the child, and before collect(),
  // which waits for end of file.
  targets.closeChildEnds();
  workingDirectory.reset();

  OutputStream output = targets.stream(targets.outputPipe);
  OutputStream error = targets.stream(targets.errorPipe);
  ProcessResult result = collect(child, output, error, request, runStart);
  // The run is over: nothing the program started outlives it, whatever session or group it moved to.
  child.finish();
  // Read after finish(), because collect() can leave before the program was reaped. If it still is
  // not, both exitCode and signal stay empty.
  if (child.reaped() && WIFEXITED(child.status())) result.exitCode = WEXITSTATUS(child.status());
  if (child.reaped() && WIFSIGNALED(child.status())) result.signal = WTERMSIG(child.status());
  result.supervisorLost = child.lost();
  result.leftoversPossible = child.leftoversPossible();
  // collect() sets timedOut only when it sends SIGTERM; a supervisor lost first ends the loop
  // without that, so the clock decides here.
  result.timedOut = result.timedOut || (child.lost() && Clock::now() >= runStart + request.timeLimit);
  // Takes what was still in the pipes when collect() stopped, for example after the supervisor was
  // lost.
  output.drain(request.outputLimit, request.program);
  error.drain(request.outputLimit, request.program);
  if (targets.capture) {
    CaptureFolder::Captured capturedOutput = targets.capture->readOutput(request.outputLimit);
    CaptureFolder::Captured capturedError = targets.capture->readError(request.outputLimit);
    output.text = std::move(capturedOutput.bytes);
    output.truncated = capturedOutput.truncated;
    error.text = std::move(capturedError.bytes);
    error.truncated = capturedError.truncated;
    for (OutputStream* stream : {&output, &error}) {
      // No pipe was read in this form, so count and digest are still untouched and are taken from
      // the text read back.
      stream->bytesRead = static_cast<std::int64_t>(stream->text.size());
      stream->digest.update(stream->text);
    }
  }
  result.standardOutputBytesRead = output.bytesRead;
  result.standardErrorBytesRead = error.bytesRead;
  result.standardOutputSHA256 = output.digest.finishHex();
  result.standardErrorSHA256 = error.digest.finishHex();
  result.standardOutput = std::move(output.text);
  result.standardError = std::move(error.text);
  result.outputTruncated = output.truncated || error.truncated;
  return result;
}

}  // namespace lumarc
