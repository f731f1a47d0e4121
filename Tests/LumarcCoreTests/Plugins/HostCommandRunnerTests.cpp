/*
 * Runs small shell programs through the command runner and checks what it reports: both output
 * streams, the exit code, and whether time or output ran out. The fixture supplies a work folder,
 * a program folder and a capture folder of its own, and tests adjust the runner's limits before
 * they call it. The last test covers the environment a host process is given, without starting
 * one.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "LumarcCore/Plugins/HostCommandRunner.hpp"
#include "LumarcCoreTests/Plugins/PluginTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDirectory;
using testing::TemporaryDirectory;
using testing::writeProgram;

class HostCommandRunnerTest : public ::testing::Test {
 protected:
  HostCommandRunnerTest() {
    fs::create_directories(work_);
    // Captures go into a folder that belongs to the test, so a test can prove that a run left
    // nothing behind by finding it empty.
    runner_.temporaryFolder = temp_ / "tmp";
    fs::create_directories(*runner_.temporaryFolder);
  }

  // Writes the body as the program "claude" and runs it in work_ with a PATH of two system
  // folders, so the outcome does not depend on the PATH of the test process.
  PluginCommandOutput run(const std::string& body, const std::vector<std::string>& arguments = {}) {
    return runner_.run(writeProgram(programs_ / "claude", body), arguments, work_,
                       {{"PATH", "/usr/bin:/bin"}});
  }

  TemporaryDirectory temp_;
  ScratchDirectory programs_;
  // Built from temp_, which must therefore stay declared before it.
  Path work_ = temp_ / "work";
  HostCommandRunner runner_;
};

TEST_F(HostCommandRunnerTest, ArgumentsReachTheProgramLiterallyAndNoShellRunsThem) {
  const PluginCommandOutput output =
      run("printf '%s\\0' \"$@\"; printf 'to stderr' >&2; exit 3", {"$(touch pwned);", "a b", "", "'q'"});
  using namespace std::string_literals;
  // The s suffix keeps the embedded NULs, where a plain literal would end at the first. The empty
  // argument shows as two NULs in a row after "a b".
  EXPECT_EQ(output.standardOutput, "$(touch pwned);\0a b\0\0'q'\0"s);
  EXPECT_EQ(output.standardError, "to stderr");
  EXPECT_EQ(output.exitCode, 3);
  EXPECT_FALSE(output.timedOut);
  // Had a shell expanded the first argument, touch would have left this file in the folder it ran
  // in.
  EXPECT_FALSE(fs::exists(work_ / "pwned"));
  EXPECT_FALSE(fs::exists(programs_ / "pwned"));
  EXPECT_TRUE(fs::is_empty(*runner_.temporaryFolder));  // the capture folder is gone
}

TEST_F(HostCommandRunnerTest, WhatCannotBeStartedIsExitCodeMinusOneWithTheReason) {
  const PluginCommandOutput missing = runner_.run(programs_ / "missing", {}, work_, {});
  EXPECT_EQ(missing.exitCode, -1);
  EXPECT_EQ(missing.standardOutput, "");
  EXPECT_NE(missing.standardError.find("No such file or directory"), std::string::npos)
      << missing.standardError;
  EXPECT_FALSE(missing.timedOut);
  EXPECT_TRUE(fs::is_empty(*runner_.temporaryFolder));

  // The program exists this time and only the working folder is missing, which must also count as
  // a failure to start.
  const PluginCommandOutput noFolder =
      runner_.run(writeProgram(programs_ / "claude", "exit 0"), {}, temp_ / "gone", {});
  EXPECT_EQ(noFolder.exitCode, -1);
}

TEST_F(HostCommandRunnerTest, OutputIsCappedAndKeptOnlyAsUtf8) {
  // 70,000 bytes come back as 65,536. The byte \377 cannot occur in UTF-8, and it makes the notice
  // replace the whole output, including the readable "ok " before it.
  const struct {
    const char* what;
    std::string body;
    std::string standardOutput;
  } cases[] = {
      {"70,000 bytes", "/usr/bin/head -c 70000 /dev/zero | /usr/bin/tr '\\0' a", std::string(65536, 'a')},
      {"nothing", "exit 0", ""},
      {"not UTF-8", "printf 'ok \\377 no'", "<非 UTF-8 输出>"},
      // 65,535 ASCII bytes and then "中": the cut falls inside the character, which is dropped.
      {"a character cut by the limit", "/usr/bin/head -c 65535 /dev/zero | /usr/bin/tr '\\0' a; printf '中'",
       std::string(65535, 'a')},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.body).standardOutput, c.standardOutput) << c.what;
}

// Caps the size of any file this process or its children write, for as long as it lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // Lowers only the soft limit and keeps the hard one, because an unprivileged process could not
    // raise a hard limit again in the destructor.
    const rlimit limited{bytes, saved_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }
  // A copy would put the saved limit back when it was destroyed, while the first object still
  // relied on the lower one.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
};

TEST_F(HostCommandRunnerTest, AWriterThatNeverStopsKeepsOnlyTheCapAndIsReportedCut) {
  // Nothing the run keeps may grow past the cap and a few pipe buffers: a capture file that did would
  // end the writer with SIGXFSZ long before the time limit.
  runner_.timeLimit = std::chrono::milliseconds(400);
  runner_.terminationGrace = std::chrono::milliseconds(200);
  PluginCommandOutput output;
  {
    const FileSizeLimit limit(runner_.outputLimit + 4 * 65536);
    // cat floods standard output in the background while 100 bytes go to standard error. The wait
    // keeps the shell alive, so only the 400 ms limit can end the run.
    output = run("/bin/cat /dev/zero & /usr/bin/head -c 100 /dev/zero | /usr/bin/tr '\\0' e >&2; wait");
  }
  EXPECT_TRUE(output.timedOut);
  EXPECT_EQ(output.exitCode, SIGTERM);
  // NUL is valid UTF-8, so the capped output is kept as it is and not replaced by the notice.
  EXPECT_EQ(output.standardOutput, std::string(runner_.outputLimit, '\0'));
  EXPECT_EQ(output.standardError, std::string(100, 'e'));
  EXPECT_TRUE(output.outputCut);

  // Output below the cap must leave the flag unset.
  EXPECT_FALSE(run("echo short").outputCut);
}

TEST_F(HostCommandRunnerTest, ASignalEndIsReportedByItsNumber) {
  // $$ is the shell's own process number. The result is the bare signal number 9, not the 137 (128
  // + 9) that a shell would report.
  EXPECT_EQ(run("kill -KILL $$").exitCode, 9);
}

TEST(HostProcessEnvironment, HomeIsThePluginHomeAndPathStartsAtTheProgramsFolder) {
  // "relative", the empty entry and "." are dropped, the program's own folder goes first, and
  // unrelated variables such as KEEP pass through.
  const auto environment = hostProcessEnvironment({{"PATH", "relative:/usr/bin::.:/bin"}, {"KEEP", "1"}},
                                                  "/home/plugins", "/opt/claude/bin/claude");
  EXPECT_EQ(environment,
            (std::map<std::string, std::string>{
                {"HOME", "/home/plugins"}, {"KEEP", "1"}, {"PATH", "/opt/claude/bin:/usr/bin:/bin"}}));
  // With no PATH, or one that holds no absolute entry, a fixed list of system folders follows the
  // program's folder.
  for (const std::map<std::string, std::string>& without :
       {std::map<std::string, std::string>{}, {{"PATH", "relative"}}}) {
    EXPECT_EQ(hostProcessEnvironment(without, "/h", "/x/codex").at("PATH"),
              "/x:/usr/bin:/bin:/usr/sbin:/sbin");
  }
}

}  // namespace
}  // namespace lumarc
