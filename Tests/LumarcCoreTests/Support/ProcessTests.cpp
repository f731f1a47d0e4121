/*
 * Runs small sh scripts and system tools through Process::run and compares the exit code, signal,
 * time-out flag and captured streams with what the program really did. A test usually writes its
 * script into a temporary folder, wraps it in a request with a generous time limit, narrows the
 * fields it is about and runs it. Later tests set captureFolderPrefix, which sends the output
 * through files in a private folder, and look at /proc or the temporary folder for what the run
 * left behind. Timing checks pair limits of a few hundred milliseconds with sleeps of 30 s, so a
 * slow machine does not blur the outcome.
 */
#include "LumarcCore/Support/Process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "LumarcCoreTests/TestSupport/ScopedEnvironment.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

using testing::ScopedEnvironment;
using testing::TemporaryDirectory;

// Stand-in programs are small sh scripts. The child's environment is exactly the request's, so scripts name
// every program by its absolute path.
class ProcessTest : public ::testing::Test {
 protected:
  // Calling it again with the same name replaces the earlier script, which the table-driven tests
  // rely on between their rows.
  Path script(const std::string& name, const std::string& body) {
    const Path path = temp_ / name;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement.
    // Linux refuses to execute a file that is still open for writing (ETXTBSY).
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
  }

  // The 20 s limit is shorter than the 30 s sleeps in the scripts, so a run that wrongly waits for
  // such a sleep shows up as a time-out. Tests about the limit itself shorten it.
  ProcessRequest request(const Path& program) {
    ProcessRequest request;
    request.program = program;
    request.timeLimit = std::chrono::seconds(20);
    return request;
  }

  TemporaryDirectory temp_;
};

// Returns 0 when the run went through, whatever the program's exit code. An exception other than
// PlatformError is not caught here and fails the calling test.
int spawnErrno(const ProcessRequest& request) {
  try {
    Process::run(request);
  } catch (const PlatformError& error) {
    return error.errorNumber();
  }
  return 0;
}

// An exit code and a signal exclude each other: the optionals are compared whole, so a program
// killed by SIGTERM that also reported exit code 0 would fail its row.
TEST_F(ProcessTest, ReportsExitCodesAndSignalsTruthfully) {
  const struct {
    const char* body;
    std::optional<int> exitCode;
    std::optional<int> signal;
  } cases[] = {
      {"exit 0", 0, std::nullopt},
      {"exit 3", 3, std::nullopt},
      {"exit 255", 255, std::nullopt},
      {"kill -TERM $$", std::nullopt, SIGTERM},
      {"kill -KILL $$", std::nullopt, SIGKILL},
  };
  for (const auto& c : cases) {
    const ProcessResult result = Process::run(request(script("s", c.body)));
    EXPECT_EQ(result.exitCode, c.exitCode) << c.body;
    EXPECT_EQ(result.signal, c.signal) << c.body;
    EXPECT_FALSE(result.timedOut) << c.body;
    // For the signal rows c.exitCode is empty, and an empty optional never equals 0, so success is
    // expected of the "exit 0" row alone.
    EXPECT_EQ(result.succeeded(), c.exitCode == 0) << c.body;
  }
}

TEST_F(ProcessTest, PassesArgumentsVerbatimAndCapturesTheStreamsApart) {
  ProcessRequest run = request(script("args", R"(for a in "$@"; do printf '[%s]\n' "$a"; done; echo oops >&2; exit 1)"));
  run.arguments = {"two words", "", "$(touch pwned)", "'quoted'", "a;b|c"};
  // If a shell expanded "$(touch pwned)", the file would appear in the working folder, which is
  // therefore the folder searched for it below.
  run.workingDirectory = temp_.path();
  const ProcessResult result = Process::run(run);
  EXPECT_EQ(result.standardOutput, "[two words]\n[]\n[$(touch pwned)]\n['quoted']\n[a;b|c]\n");
  EXPECT_EQ(result.standardError, "oops\n");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_FALSE(result.outputTruncated);
  EXPECT_FALSE(std::filesystem::exists(temp_ / "pwned"));
}

// The loop prints 2000 lines of 49 digits and a newline, 2000 * 50 = 100,000 bytes. The limit of
// 1000 counts for each stream by itself, so the 10 bytes on stderr arrive whole although stdout
// was cut.
TEST_F(ProcessTest, CapsEachStreamAndDrainsTheRest) {
  // 100,000 bytes on stdout, 10 on stderr: the writer must not block or die of a broken pipe.
  const Path program = script("loud", R"(i=0
while [ $i -lt 2000 ]; do printf '0123456789012345678901234567890123456789012345678\n'; i=$((i+1)); done
printf 'tail-error' >&2)");
  ProcessRequest capped = request(program);
  capped.outputLimit = 1000;
  const ProcessResult result = Process::run(capped);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.standardOutput.size(), 1000u);
  EXPECT_EQ(result.standardOutput.substr(0, 10), "0123456789");
  EXPECT_EQ(result.standardError, "tail-error");
  EXPECT_TRUE(result.outputTruncated);

  // The same script under the default limit: the flag must come from bytes dropped, not from the
  // mere size of the output.
  const ProcessResult whole = Process::run(request(program));
  EXPECT_EQ(whole.standardOutput.size(), 100000u);
  EXPECT_FALSE(whole.outputTruncated);
}

TEST_F(ProcessTest, TheEnvironmentIsExactlyTheRequested) {
  ScopedEnvironment environment;
  environment.set("LUMARC_SHOULD_NOT_LEAK", "1");
  ProcessRequest run = request("/usr/bin/env");
  // The variable set above lives in this test process, so a child that inherited its environment
  // would print it. With no variables requested, env prints nothing at all.
  EXPECT_EQ(Process::run(run).standardOutput, "");
  // Given as B, A, EMPTY but expected sorted by name. A variable with an empty value must still be
  // present.
  run.environment = {{"B", "x y"}, {"A", "1"}, {"EMPTY", ""}};
  EXPECT_EQ(Process::run(run).standardOutput, "A=1\nB=x y\nEMPTY=\n");
}

TEST_F(ProcessTest, StdinIsEmptyAndNoOtherDescriptorIsInherited) {
  // A descriptor without close-on-exec, as a careless library might leave one.
  const int leaked = ::dup2(STDERR_FILENO, 57);
  ASSERT_EQ(leaked, 57);
  // At end of file read fails at once, which gives "eof"; a stdin left open on a terminal would
  // block until the time limit. The fixed number 57 lets the script look the descriptor up by
  // name.
  const ProcessResult result = Process::run(request(script("fds", R"(if read line; then echo "read:$line"; else echo eof; fi
if [ -e /proc/self/fd/57 ]; then echo leaked; else echo closed; fi)")));
  ::close(leaked);
  EXPECT_EQ(result.standardOutput, "eof\nclosed\n");
}

TEST_F(ProcessTest, RunsInItsOwnSessionAndFolder) {
  std::filesystem::create_directory(temp_ / "work");
  ProcessRequest run = request("/bin/sh");
  run.arguments = {"-c", "pwd"};
  run.workingDirectory = temp_ / "work";
  EXPECT_EQ(Process::run(run).standardOutput, (temp_ / "work").string() + "\n");

  // The session id is the sixth field of /proc/self/stat; the leader's session equals its own pid.
  run.arguments = {"-c", "read -r pid comm state ppid pgrp sid rest < /proc/$$/stat; [ $sid = $$ ] && [ $pgrp = $$ ] && echo own"};
  // Leading its own process group as well as its session is what allows a signal to the group to
  // reach the program's children without touching the test process.
  EXPECT_EQ(Process::run(run).standardOutput, "own\n");
}

TEST_F(ProcessTest, SpawnFailuresArePlatformErrors) {
  const Path notExecutable = temp_ / "plain";
  std::ofstream(notExecutable) << "#!/bin/sh\nexit 0\n";
  ::chmod(notExecutable.c_str(), 0644);
  ProcessRequest badEnvironment = request("/bin/sh");
  // A name containing "=" cannot be passed on faithfully: "A=B" with the value "x" would reach the
  // child as A with the value "B=x".
  badEnvironment.environment = {{"A=B", "x"}};
  ProcessRequest badFolder = request("/bin/sh");
  badFolder.workingDirectory = temp_ / "missing";

  EXPECT_EQ(spawnErrno(request(temp_ / "missing")), ENOENT);
  EXPECT_EQ(spawnErrno(request(notExecutable)), EACCES);
  EXPECT_EQ(spawnErrno(request(temp_.path())), EACCES);
  // A bare name is refused as an invalid argument rather than searched for along PATH.
  EXPECT_EQ(spawnErrno(request("sh")), EINVAL);
  EXPECT_EQ(spawnErrno(badEnvironment), EINVAL);
  EXPECT_EQ(spawnErrno(badFolder), ENOENT);
}

TEST_F(ProcessTest, TimeLimitStopsTheWholeGroupEvenWhenAGrandchildHoldsThePipe) {
  // The grandchild ignores SIGTERM and keeps stdout open; only the SIGKILL to the group ends it.
  ProcessRequest run = request(script("stuck", R"((trap '' TERM; /bin/sleep 30) &
echo started
wait)"));
  run.timeLimit = std::chrono::milliseconds(300);
  run.terminationGrace = std::chrono::milliseconds(300);
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult result = Process::run(run);
  // Generous bound: it only tells "ended after the grace" from "waited for the 30 s sleep".
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(result.timedOut);
  // The script's own shell dies of the SIGTERM at 300 ms, and that is the signal reported,
  // although its child lasts until the SIGKILL some 300 ms later. An ignored signal stays ignored
  // across exec, so the sleep inside the subshell ignores SIGTERM too.
  EXPECT_EQ(result.signal, SIGTERM);
  EXPECT_FALSE(result.exitCode.has_value());
  EXPECT_EQ(result.standardOutput, "started\n");
  EXPECT_FALSE(result.succeeded());
}

// Here the program itself ignores SIGTERM, so the reported signal is the SIGKILL that follows at
// about 200 + 200 = 400 ms.
TEST_F(ProcessTest, AChildIgnoringSigtermIsKilledAfterTheGrace) {
  ProcessRequest run = request(script("stubborn", "trap '' TERM\n/bin/sleep 30"));
  run.timeLimit = std::chrono::milliseconds(200);
  run.terminationGrace = std::chrono::milliseconds(200);
  const ProcessResult result = Process::run(run);
  EXPECT_TRUE(result.timedOut);
  EXPECT_EQ(result.signal, SIGKILL);
}

// The sleep inherits stdout, so a runner that read until end of file would be held for 30 s after
// the program had exited.
TEST_F(ProcessTest, ANormalExitIsNotHeldUpByABackgroundGrandchild) {
  ProcessRequest run = request(script("detach", "/bin/sleep 30 &\necho done"));
  run.terminationGrace = std::chrono::milliseconds(200);
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult result = Process::run(run);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.standardOutput, "done\n");
}

// Whether a process is gone: no longer listed, or only a zombie waiting for a parent that never reaps.
bool hasEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidText, command, state;
  // A failed open makes the extraction fail too, which counts as ended. The state is the third
  // field as long as the command name holds no space, as with the sh and sleep processes used
  // here.
  return !(stat >> pidText >> command >> state) || state == "Z";
}

TEST_F(ProcessTest, CapturedOutputGoesThroughAPrivateFolderThatIsRemoved) {
  // The script inspects its own descriptors: the folder of the file behind stdout must have mode
  // 700 and the file behind stderr mode 600. It then writes 3000 bytes to stderr, of which the
  // limit keeps 1000.
  ProcessRequest run = request(script("private", R"sh(folder=$(/usr/bin/dirname "$(/usr/bin/readlink /proc/$$/fd/1)")
/usr/bin/stat -c '%a' "$folder"
/usr/bin/stat -L -c '%a' /proc/self/fd/2
/usr/bin/head -c 3000 /dev/zero | /usr/bin/tr '\0' e >&2)sh"));
  run.captureFolderPrefix = temp_ / "capture-";
  run.outputLimit = 1000;
  const ProcessResult result = Process::run(run);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.standardOutput, "700\n600\n");
  EXPECT_EQ(result.standardError, std::string(1000, 'e'));
  EXPECT_TRUE(result.outputTruncated);
  for (const auto& entry : std::filesystem::directory_iterator(temp_.path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("capture-")) << entry.path();
  }
}

TEST_F(ProcessTest, WithCapturedOutputNothingTheChildStartedOutlivesIt) {
  ProcessRequest run = request(script("leaves", "(trap '' TERM; /bin/sleep 30) &\necho $! > " +
                                                    (temp_ / "grandchild").string() + "\necho done"));
  run.captureFolderPrefix = temp_ / "capture-";
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult result = Process::run(run);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(result.standardOutput, "done\n");
  pid_t grandchild = 0;
  std::ifstream(temp_ / "grandchild") >> grandchild;
  ASSERT_GT(grandchild, 0);
  // Waits at most 200 * 10 ms = 2 s, since a killed process may stay listed for a moment.
  for (int waited = 0; waited < 200 && !hasEnded(grandchild); ++waited) ::usleep(10'000);
  EXPECT_TRUE(hasEnded(grandchild));
}

TEST_F(ProcessTest, WithCapturedOutputTheTimeLimitStillStopsTheGroup) {
  ProcessRequest run = request(script("stubborn", "trap '' TERM\necho waiting\n/bin/sleep 30"));
  run.captureFolderPrefix = temp_ / "capture-";
  run.timeLimit = std::chrono::milliseconds(200);
  run.terminationGrace = std::chrono::milliseconds(200);
  const ProcessResult result = Process::run(run);
  EXPECT_TRUE(result.timedOut);
  EXPECT_EQ(result.signal, SIGKILL);
  // What was written before the limit must be returned even though the program was killed.
  EXPECT_EQ(result.standardOutput, "waiting\n");
  ProcessRequest relative = request("/bin/true");
  relative.captureFolderPrefix = "capture-";
  EXPECT_EQ(spawnErrno(relative), EINVAL);
}

// A stand-in that daemonises (a double fork and setsid: a session and group of its own, parent gone) and
// keeps appending to a file. Whether the program then returns or runs into the time limit, the daemon is
// gone once run() returns. The daemon gives up by itself after a few seconds, so a failing run leaves
// nothing behind for long.
TEST_F(ProcessTest, NothingTheProgramStartedOutlivesTheRunEvenInASessionOfItsOwn) {
  const struct {
    const char* what;
    const char* after;
    bool timedOut;
  } cases[] = {
      {"the program returns", "exit 0", false},
      {"the time limit stops the program", "/bin/sleep 30", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Path pidFile = temp_ / "daemon.pid";
    const Path written = temp_ / "daemon.log";
    // Without this the second case could read the pid left by the first and check the wrong
    // process.
    std::filesystem::remove(pidFile);
    // The pid is written under another name and then moved, so the script's wait loop cannot meet
    // a half-written file. The single quotes around this text in the script leave $$ to the
    // daemon's own shell.
    const std::string daemon = "echo $$ > " + pidFile.string() + ".new; /bin/mv " + pidFile.string() + ".new " +
                               pidFile.string() + "; i=0; while [ $i -lt 100 ]; do echo x >> " +
                               written.string() + "; /bin/sleep 0.05; i=$((i+1)); done";
    const std::string body = "( /usr/bin/setsid -f /bin/sh -c '" + daemon +
                             "' </dev/null >/dev/null 2>&1 )\nwhile [ ! -s " + pidFile.string() +
                             " ]; do /bin/sleep 0.01; done\n" + c.after;
    ProcessRequest run = request(script("daemonise", body));
    run.timeLimit = std::chrono::milliseconds(c.timedOut ? 500 : 20'000);
    run.terminationGrace = std::chrono::milliseconds(200);
    const ProcessResult result = Process::run(run);
    EXPECT_EQ(result.timedOut, c.timedOut);

    pid_t pid = 0;
    std::ifstream(pidFile) >> pid;
    ASSERT_GT(pid, 0);
    // Killed and reaped before run() returned: no longer listed at all, not even as a zombie.
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid))) << pid;
  }
}

TEST_F(ProcessTest, TheRunnerSeamCallsRun) {
  const ProcessRunner runner = Process::runner();
  ProcessRequest run = request("/bin/sh");
  run.arguments = {"-c", "echo hi"};
  EXPECT_EQ(runner(run).standardOutput, "hi\n");
}

}  // namespace
}  // namespace lumarc
