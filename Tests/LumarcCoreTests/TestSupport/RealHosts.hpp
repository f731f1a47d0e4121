#pragma once

// The real Codex and Claude Code programs as the judges of what the program writes. scripts/
// install-host-programs puts pinned versions into the build folder (`make test` does it); a test of the
// `RealHosts` group starts with LUMARC_REQUIRE_REAL_HOSTS(), which fails the test under CI (CI=true) when a
// program is missing and skips it elsewhere with one line saying how to install them.
//
// Every run is offline and in a scratch home: where a network namespace can be made the program runs inside
// one with no route (`unshare -n`); the hosts' own switches are set in any case (no non-essential traffic, a
// dummy key, an unreachable API address). The user's own home is never reached: HOME and both host roots are
// the scratch folders the caller names.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Support/Process.hpp"

namespace lumarc::testing {

enum class RealHost { codex, claude };

// The installed program, or nothing when it was not installed.
std::optional<std::filesystem::path> realHostProgram(RealHost host);
// Why the real-host tests cannot run here, or nothing when both programs are installed.
std::optional<std::string> realHostsMissing();
bool runningUnderCI();

struct RealHostRun {
  RealHost host = RealHost::codex;
  std::vector<std::string> arguments{};
  std::filesystem::path home;                       // HOME of the run: a scratch folder
  std::optional<std::filesystem::path> codexHome{};   // CODEX_HOME, when set
  std::optional<std::filesystem::path> claudeConfigDir{};  // CLAUDE_CONFIG_DIR, when set
  std::optional<std::filesystem::path> workingDirectory{};
  std::map<std::string, std::string> extraEnvironment{};
  // False only for a run that must reach an endpoint the test serves on the loopback address: such a run
  // relies on the hosts' own switches alone.
  bool isolateNetwork = true;
  std::chrono::milliseconds timeLimit{60'000};
};

ProcessResult runRealHost(const RealHostRun& run);

// A program and its arguments as an offline run starts them: inside a network namespace with no route where
// one can be made (`unshare -n`), else unchanged. For code under test that starts a host program itself.
struct OfflineInvocation {
  std::filesystem::path program;
  std::vector<std::string> arguments;
};
OfflineInvocation offlineInvocation(const std::filesystem::path& program,
                                    const std::vector<std::string>& arguments);

// The hosts' own offline switches every run gets (no HOME, PATH or host roots): no non-essential traffic, a
// dummy key, an unreachable API address.
std::map<std::string, std::string> realHostOfflineEnvironment();

// A scratch Codex home's config.toml lines that keep Codex from looking for updates or sending analytics.
std::string codexOfflineSettings();
// The same switches as keys of the root table only, to put in front of a user's config.toml without
// changing which table the user's own lines belong to.
std::string codexOfflineRootKeys();

// A program a host can start as a stdio MCP server that only records how it was started, then exits: its
// arguments and then "NAME=value" for each of `environmentNames`, each ending in a NUL byte, into `record`.
void writeRecordingProgram(const std::filesystem::path& program, const std::filesystem::path& record,
                           const std::vector<std::string>& environmentNames);
// What such a program recorded (empty when it never ran).
std::vector<std::string> recordedStart(const std::filesystem::path& record);

// What Codex gives the model when started in `run.workingDirectory`: `codex debug prompt-input` read back.
struct CodexPromptInput {
  struct Skill {
    std::string name;
    std::string description;
    std::string file;  // as listed: "<root key>/<folder>/SKILL.md"
  };
  std::vector<Skill> skills;  // in the order listed, Codex's own system skills included
  std::string instructions;   // the "AGENTS.md instructions" message, "" when Codex read no rules file
  std::string output;         // the whole output, for failure messages

  const Skill* skill(std::string_view name) const;
};
// Runs Codex with `run` (its arguments replaced); nothing when Codex fails or prints no prompt.
std::optional<CodexPromptInput> codexPromptInput(RealHostRun run);

// Claude Code's first `system`/`init` record of `claude -p hi --output-format stream-json --verbose` started in
// `run.workingDirectory`, printed before any request; the request itself then fails at once (no retries).
struct ClaudeInitRecord {
  std::vector<std::string> skills;
  std::string output;  // the whole output, for failure messages

  bool lists(std::string_view skill) const;
};
std::optional<ClaudeInitRecord> claudeInitRecord(RealHostRun run);

// The rules files Claude Code gives the model when started in `run.workingDirectory`: the paths its first
// request for a reply names as "Contents of <path> (…)", in order, read from that request as an endpoint on the loopback
// address receives it; nothing when no request came.
std::optional<std::vector<std::string>> claudeRulesFilesRead(RealHostRun run);

// The same files, each by the path it resolves to; the test fails where no request came.
std::set<std::filesystem::path> claudeRulesFilesResolved(const RealHostRun& run);
// The rules text Codex's prompt carries (CodexPromptInput::instructions); the test fails where Codex printed
// no prompt.
std::string codexInstructions(const RealHostRun& run);

}  // namespace lumarc::testing

#define LUMARC_REQUIRE_REAL_HOSTS()                                                  \
  do {                                                                               \
    if (auto missing = ::lumarc::testing::realHostsMissing()) {                      \
      if (::lumarc::testing::runningUnderCI()) FAIL() << *missing;                   \
      GTEST_SKIP() << *missing;                                                      \
    }                                                                                \
  } while (false)
