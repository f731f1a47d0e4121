/*
 * Checks how git is started and how its runs are judged: the argument lists, the environment
 * handed to the child, the reading of its output, and the time limit. The first tests compare
 * computed values and start no process. The later ones run small shell scripts in git's place, or
 * real git against a local repository that a rewrite puts behind an https address. Real runs
 * follow the order clone, fetch, checkout of what was fetched, then rev-parse to see which commit
 * is there. Temporary folders and a scoped environment keep these runs apart from the settings of
 * whoever starts the tests.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "LumarcCore/SkillSources/GitRunner.hpp"
#include "LumarcCore/Support/PlatformError.hpp"
#include "LumarcCoreTests/Fixtures/Sources/GitFixtures.hpp"
#include "LumarcCoreTests/Fixtures/Sources/SourceFixtures.hpp"
#include "LumarcCoreTests/TestSupport/ScopedEnvironment.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::GitRepositoryFixture;
using testing::ScopedEnvironment;
using testing::TemporaryDirectory;
using testing::writeFile;

// Puts the settings expected before the subcommand in front of the given arguments. They are
// written out here rather than taken from GitRunner, so a setting dropped or reordered there fails
// the comparison. In git a protocol's own rule outweighs protocol.allow, so never closes the
// transports in general while https and ssh stay open.
std::vector<std::string> hardened(std::vector<std::string> rest) {
  std::vector<std::string> all = {
      "-c", "core.hooksPath=/dev/null", "-c", "core.fsmonitor=false", "-c", "submodule.recurse=false",
      "-c", "init.templateDir=",        "-c", "protocol.allow=never", "-c", "protocol.https.allow=always",
      "-c", "protocol.ssh.allow=always"};
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

// Writes a shell script that can stand in for git. The first line and mode 0755 let it be started
// directly as a program, and it lives only as long as the temporary folder.
fs::path script(const TemporaryDirectory& temp, const std::string& name, const std::string& body) {
  const fs::path path = temp / name;
  writeFile(path, "#!/bin/sh\n" + body, 0755);
  return path;
}

TEST(GitRunnerTests, EveryRunIsHardenedAndTakesOutsideValuesAfterTheSeparator) {
  // After the separator git reads no more options, so an address or ref beginning with a dash
  // stays a plain value. In the checkout the separator comes last and serves another end:
  // FETCH_HEAD is taken as a revision, not as a file path.
  EXPECT_EQ(GitRunner::cloneArguments("https://h/o/r.git", "/p/checkout"),
            hardened({"clone", "--depth", "1", "--no-tags", "--single-branch", "--no-recurse-submodules",
                      "--", "https://h/o/r.git", "/p/checkout"}));
  EXPECT_EQ(GitRunner::fetchArguments("/p/checkout", "v1"),
            hardened({"-C", "/p/checkout", "fetch", "--depth", "1", "--", "origin", "v1"}));
  EXPECT_EQ(GitRunner::checkoutArguments("/p/checkout"),
            hardened({"-C", "/p/checkout", "checkout", "--detach", "FETCH_HEAD", "--"}));
  EXPECT_EQ(GitRunner::revParseArguments("/p/checkout"),
            hardened({"-C", "/p/checkout", "rev-parse", "HEAD"}));

  const GitTimeLimits limits;
  EXPECT_EQ(limits.clone, 180s);
  EXPECT_EQ(limits.fetch, 180s);
  EXPECT_EQ(limits.checkout, 60s);
  EXPECT_EQ(limits.revParse, 30s);
}

TEST(GitRunnerTests, EnvironmentDropsRedirectionsThenAppliesCallerAndFixedValues) {
  // The three caller values show the order of precedence. FOO replaces the process's value,
  // GIT_CONFIG_COUNT is accepted from the caller although the inherited 3 is dropped, and
  // GIT_TERMINAL_PROMPT loses to the fixed 0.
  const GitRunner runner({{"FOO", "mine"}, {"GIT_TERMINAL_PROMPT", "1"}, {"GIT_CONFIG_COUNT", "1"}},
                         "/bin/true");
  const std::map<std::string, std::string> inherited = {
      {"HOME", "/home/u"},
      {"PATH", "/usr/bin"},
      {"SSH_AUTH_SOCK", "/tmp/agent"},
      {"GIT_ASKPASS", "/usr/bin/askpass"},
      {"GIT_SSH_COMMAND", "ssh -i key"},
      {"FOO", "process"},
      {"GIT_DIR", "/elsewhere/.git"},
      {"GIT_WORK_TREE", "/elsewhere"},
      {"GIT_CONFIG_COUNT", "3"},
      {"GIT_CONFIG_KEY_0", "core.hooksPath"},
      {"GIT_CONFIG_VALUE_0", "/evil"},
      {"GIT_CONFIG_PARAMETERS", "'core.hookspath'='/evil'"},
      {"GIT_CONFIG_GLOBAL", "/evil/config"},
      {"GIT_SSL_NO_VERIFY", "1"},
      {"GIT_EXEC_PATH", "/evil/libexec"},
      {"GIT_TEMPLATE_DIR", "/evil/templates"},
      {"GIT_ALLOW_PROTOCOL", "ext:file"},
      {"GIT_LFS_SKIP_SMUDGE", "0"},
  };
  // The whole map is compared, so one extra surviving variable fails the test. GIT_LFS_SKIP_SMUDGE
  // goes from the inherited 0 to the fixed 1, and the two low-speed values make git give up on an
  // HTTP transfer that stays below 1 byte per second for 30 seconds.
  EXPECT_EQ(runner.environment(inherited), (std::map<std::string, std::string>{
                                               {"HOME", "/home/u"},
                                               {"PATH", "/usr/bin"},
                                               {"SSH_AUTH_SOCK", "/tmp/agent"},
                                               {"GIT_ASKPASS", "/usr/bin/askpass"},
                                               {"GIT_SSH_COMMAND", "ssh -i key"},
                                               {"FOO", "mine"},
                                               {"GIT_CONFIG_COUNT", "1"},
                                               {"GIT_TERMINAL_PROMPT", "0"},
                                               {"GIT_LFS_SKIP_SMUDGE", "1"},
                                               {"GIT_HTTP_LOW_SPEED_LIMIT", "1"},
                                               {"GIT_HTTP_LOW_SPEED_TIME", "30"},
                                           }));
}

// Trust anchors, client certificates, proxy programs and traces come from the user's configuration, never
// from whatever environment the application was started with; what reaches the user's credentials stays.
TEST(GitRunnerTests, EnvironmentCannotSwapTrustAnchorsProxiesOrTraces) {
  const GitRunner runner({}, "/bin/true");
  const std::vector<std::string> dropped = {
      "GIT_SSL_CAINFO",    "GIT_SSL_CAPATH",   "GIT_SSL_CERT",     "GIT_SSL_CERT_PASSWORD_PROTECTED",
      "GIT_PROXY_COMMAND", "GIT_TRACE",        "GIT_TRACE_PACKET", "GIT_TRACE_CURL",
      "GIT_TRACE2_EVENT",  "GIT_TRACE_REDACT", "GIT_CURL_VERBOSE"};
  const std::map<std::string, std::string> kept = {{"HOME", "/home/u"},
                                                   {"XDG_CONFIG_HOME", "/home/u/.config"},
                                                   {"SSH_AUTH_SOCK", "/tmp/agent"},
                                                   {"GIT_ASKPASS", "/usr/bin/askpass"},
                                                   {"SSH_ASKPASS", "/usr/bin/ssh-askpass"},
                                                   {"GIT_SSH_COMMAND", "ssh -i key"}};
  // Both groups go in together, and the dropped names share one ordinary value, so it is the name
  // that decides what is removed.
  std::map<std::string, std::string> inherited = kept;
  for (const std::string& name : dropped) inherited[name] = "/attacker/value";
  const std::map<std::string, std::string> environment = runner.environment(inherited);
  for (const std::string& name : dropped) EXPECT_FALSE(environment.contains(name)) << name;
  for (const auto& [name, value] : kept) EXPECT_EQ(environment.at(name), value) << name;
}

// The runs that work on the repository's content read no configuration of the user's or the system's,
// whatever the caller passes; the clone's template switches off every filter and is gone after the run.
TEST(GitRunnerTests, ContentRunsReadNoUserConfigurationAndTheCloneNoFilter) {
  const GitRunner runner({{"GIT_CONFIG_GLOBAL", "/home/u/.gitconfig"}}, "/bin/true");
  const std::map<std::string, std::string> inherited = {{"HOME", "/home/u"}};
  const auto userRun = runner.environment(inherited);
  // An ordinary run honours the caller's choice of global configuration; the run limited to the
  // repository replaces that same value with /dev/null.
  EXPECT_EQ(userRun.at("GIT_CONFIG_GLOBAL"), "/home/u/.gitconfig");
  EXPECT_FALSE(userRun.contains("GIT_CONFIG_NOSYSTEM"));
  const auto contentRun = runner.environment(inherited, GitSettings::repositoryOnly);
  EXPECT_EQ(contentRun.at("GIT_CONFIG_GLOBAL"), "/dev/null");
  EXPECT_EQ(contentRun.at("GIT_CONFIG_NOSYSTEM"), "1");
  EXPECT_EQ(contentRun.at("HOME"), "/home/u");
  // Passing false adds --no-checkout, and it has to stand before the separator to count as an
  // option.
  EXPECT_EQ(GitRunner::cloneArguments("https://h/o/r.git", "/p/checkout", false),
            hardened({"clone", "--depth", "1", "--no-tags", "--single-branch", "--no-recurse-submodules",
                      "--no-checkout", "--", "https://h/o/r.git", "/p/checkout"}));

  TemporaryDirectory temp;
  ScopedEnvironment environment;
  // Both variables point into the temporary folder, so the personal git configuration of whoever
  // runs the test plays no part.
  environment.set("HOME", (temp / "user-home").string())
      .set("XDG_CONFIG_HOME", (temp / "user-home").string());
  GitRepositoryFixture repository(temp / "repo");
  repository.commit({{"skills/a/SKILL.md", "---\nname: a\n---\n"}}, "first");
  for (const bool checkOut : {true, false}) {
    SCOPED_TRACE(checkOut ? "checked out" : "not checked out");
    const fs::path parent = temp / (checkOut ? "with" : "without");
    // Git clones into an existing folder as long as it is empty. The parent holds nothing else, so
    // whatever the run leaves beside the checkout shows up in the listing below.
    fs::create_directories(parent / "checkout");
    const GitRunResult cloned =
        GitRunner(repository.gitEnvironment())
            .clone(std::string(testing::kTestRemote) + ".git", parent / "checkout", checkOut);
    ASSERT_TRUE(cloned.succeeded()) << cloned.output;
    // Git ranks info/attributes above the .gitattributes files of the repository, so what stands
    // here decides about filters. It must be in place whether or not files were checked out.
    EXPECT_EQ(testing::readFile(parent / "checkout/.git/info/attributes"), GitRunner::filterFreeAttributes);
    EXPECT_EQ(fs::exists(parent / "checkout/skills/a/SKILL.md"), checkOut);
    std::vector<std::string> beside;
    for (const auto& entry : fs::directory_iterator(parent)) beside.push_back(entry.path().filename());
    EXPECT_EQ(beside, std::vector<std::string>{"checkout"}) << "the template is removed";
  }
}

TEST(GitRunnerTests, TrimmedMessageKeepsTheLastEightNonEmptyLines) {
  std::string twenty;
  for (int i = 1; i <= 20; ++i) twenty += "line " + std::to_string(i) + "\n\n";
  EXPECT_EQ(GitRunner::trimmedGitMessage(twenty),
            "line 13 line 14 line 15 line 16 line 17 line 18 line 19 line 20");
  EXPECT_EQ(GitRunner::trimmedGitMessage("fatal: repository not found\n\n\n"), "fatal: repository not found");
  // Space around each line and the carriage return go away before the lines are joined.
  EXPECT_EQ(GitRunner::trimmedGitMessage("  a\nb  \r\n"), "a b");
  EXPECT_EQ(GitRunner::trimmedGitMessage(""), "");
}

TEST(GitRunnerTests, CommitIdentifiersAreFortyOrSixtyFourLowerCaseHexDigits) {
  // Forty digits is the length of a SHA-1 commit name, sixty-four that of a SHA-256 one.
  EXPECT_TRUE(GitRunner::isCommitID(std::string(40, 'a')));
  EXPECT_TRUE(GitRunner::isCommitID(std::string(64, '0')));
  // One digit short, one too many, upper case, a letter beyond f, a symbolic name and an empty
  // text: each misses the rule in one way.
  for (const std::string& text : {std::string(39, 'a'), std::string(41, 'a'), std::string(40, 'A'),
                                  std::string(40, 'g'), std::string("HEAD"), std::string()}) {
    EXPECT_FALSE(GitRunner::isCommitID(text)) << text;
  }
}

TEST(GitRunnerTests, FailuresOfTheChildAreResultsNotSuccesses) {
  TemporaryDirectory temp;
  ScopedEnvironment environment;
  // Set in the test's own process, so the child would inherit it unless the runner removes it; the
  // env script below reports it as unset.
  environment.set("GIT_DIR", "/elsewhere/.git");
  const GitRunner runner(std::map<std::string, std::string>{{"MARK", "given"}});

  // The script writes to both streams, and the combined output has to carry both, since git
  // explains its failures on standard error.
  const GitRunResult failed = runner.runProcess(
      script(temp, "fail", "echo 'Cloning into x...'\necho 'fatal: repository not found' >&2\nexit 128\n"),
      {"clone"}, std::nullopt, 10s);
  EXPECT_EQ(failed.status, 128);
  EXPECT_FALSE(failed.succeeded());
  EXPECT_EQ(GitRunner::trimmedGitMessage(failed.output), "Cloning into x... fatal: repository not found");

  // Octal 351 is the byte E9, which followed by a newline is not valid UTF-8. The output then
  // becomes empty instead of carrying broken text, while the exit status is still reported.
  const GitRunResult binary =
      runner.runProcess(script(temp, "binary", "printf 'caf\\351\\n'\nexit 1\n"), {}, std::nullopt, 10s);
  EXPECT_EQ(binary.status, 1);
  EXPECT_EQ(binary.output, "");

  // The child sees the built environment and reads nothing from the caller's input.
  const GitRunResult seen =
      runner.runProcess(script(temp, "env",
                               "read line; echo \"read=$?\"; echo \"dir=${GIT_DIR-unset} mark=$MARK "
                               "prompt=$GIT_TERMINAL_PROMPT\"; echo \"args=$*\"\n"),
                        {"a b", "--", "-c"}, std::nullopt, 10s);
  EXPECT_TRUE(seen.succeeded());
  // In the shell, read returns 1 at end of input, so read=1 shows there was nothing to read. The
  // arguments arrive as given, with the space, the separator and the dash intact.
  EXPECT_EQ(seen.standardOutput, "read=1\ndir=unset mark=given prompt=0\nargs=a b -- -c\n");

  // A program that cannot be started has no exit status to report, so this is an exception and not
  // a failed result.
  EXPECT_THROW(runner.runProcess(temp / "missing-git", {}, std::nullopt, 10s), PlatformError);
}

TEST(GitRunnerTests, ATimedOutRunStopsItsWholeGroupAndFails) {
  TemporaryDirectory temp;
  const GitRunner runner;
  // The grandchild keeps the output pipe open after its parent is gone; it must not keep the run waiting.
  const fs::path program = script(temp, "slow",
                                  "echo started\n(sleep 60; echo late) &\necho $! > \"$1\"\n"
                                  "trap '' TERM\nsleep 60\nexit 0\n");
  const auto start = std::chrono::steady_clock::now();
  // The script ignores TERM, so the run ends only once KILL follows. Its first argument is the
  // file where it notes the background process, which is looked up further down.
  const GitRunResult result =
      runner.runProcess(program, {(temp / "grandchild.pid").string()}, std::nullopt, 1s);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(result.timedOut);
  EXPECT_FALSE(result.succeeded());
  EXPECT_NE(result.status, 0);
  // What was written before the limit is kept, and the grandchild's late line never arrives.
  EXPECT_EQ(result.standardOutput, "started\n");
  // The bound leaves room for a slow machine yet stays far below the 60 seconds that either sleep
  // would take.
  EXPECT_LT(elapsed, 15s) << "limit 1 s, then TERM and KILL of the group";

  std::string pid;
  std::ifstream(temp / "grandchild.pid") >> pid;
  // With an empty pid the path below would become /proc//stat, the system-wide file, and the check
  // would say nothing about the process.
  ASSERT_FALSE(pid.empty());
  bool gone = false;
  // A killed process may take a moment to vanish, so this polls up to 50 times, 100 ms apart,
  // about 5 seconds. The third field of the stat file is the state: an unreadable file means the
  // process is gone, and Z means it is dead but not yet collected by its parent.
  for (int attempt = 0; attempt < 50 && !gone; ++attempt) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string ignored, name, state;
    gone = !(stat >> ignored >> name >> state) || state == "Z";
    if (!gone) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(gone) << "the grandchild was killed with its group";
}

TEST(GitRunnerTests, RealGitClonesFetchesAndChecksOutThroughTheRewrite) {
  TemporaryDirectory temp;
  ScopedEnvironment environment;
  environment.set("HOME", (temp / "user-home").string())
      .set("XDG_CONFIG_HOME", (temp / "user-home").string());
  GitRepositoryFixture repository(temp / "repo");
  // The tag is set between the two commits, so v1 stays on the first while the branch moves on to
  // the second, which adds skills/b.
  const std::string first = repository.commit({{"skills/a/SKILL.md", "---\nname: a\n---\n"}}, "first");
  repository.tag("v1");
  const std::string second = repository.commit({{"skills/b/SKILL.md", "---\nname: b\n---\n"}}, "second");

  const GitRunner runner(repository.gitEnvironment());
  const fs::path checkout = temp / "preview/checkout";
  fs::create_directories(checkout);
  ASSERT_TRUE(runner.clone(std::string(testing::kTestRemote) + ".git", checkout).succeeded());
  GitRunResult head = runner.revParseHead(checkout);
  ASSERT_TRUE(head.succeeded()) << head.output;
  // The clone stands at the newest commit. Git ends the printed name with a newline, which is
  // trimmed before comparing.
  EXPECT_EQ(text::trimWhitespaceAndNewlines(head.standardOutput), second);

  // The same commit is asked for by tag and then by its full name, so both kinds of ref have to
  // work in a shallow clone that started without that commit.
  for (const auto& [ref, commit] : {std::pair{std::string("v1"), first}, std::pair{first, first}}) {
    SCOPED_TRACE(ref);
    // The fetch comes first because the checkout takes FETCH_HEAD, which the fetch writes. The
    // missing skills/b shows that the files changed too, not just HEAD.
    const GitRunResult fetched = runner.fetch(checkout, ref);
    ASSERT_TRUE(fetched.succeeded()) << fetched.output;
    ASSERT_TRUE(runner.checkoutFetched(checkout).succeeded());
    EXPECT_EQ(text::trimWhitespaceAndNewlines(runner.revParseHead(checkout).standardOutput), commit);
    EXPECT_FALSE(fs::exists(checkout / "skills/b"));
  }
  // An unknown ref is an ordinary failed result, and its output names the ref so that it can be
  // shown to the user.
  const GitRunResult missing = runner.fetch(checkout, "no-such-branch");
  EXPECT_FALSE(missing.succeeded());
  EXPECT_NE(missing.output.find("no-such-branch"), std::string::npos) << missing.output;

  // Without the caller's permission the file transport stays closed, even behind an https address.
  std::map<std::string, std::string> rewriteOnly = repository.gitEnvironment();
  // Git reads just the numbered configuration pairs below this count, so 1 leaves pair 0, the
  // rewrite, and cuts off the permission that comes after it.
  rewriteOnly["GIT_CONFIG_COUNT"] = "1";
  const fs::path refused = temp / "refused/checkout";
  fs::create_directories(refused);
  const GitRunResult closed =
      GitRunner(rewriteOnly).clone(std::string(testing::kTestRemote) + ".git", refused);
  // The address is https when given, but git judges the transport after rewriting it, so the clone
  // fails with its own message.
  EXPECT_FALSE(closed.succeeded());
  EXPECT_NE(closed.output.find("not allowed"), std::string::npos) << closed.output;
}

}  // namespace
}  // namespace lumarc
