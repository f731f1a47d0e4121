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
#include <string>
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
  std::vector<std::string> arguments;
  std::filesystem::path home;                       // HOME of the run: a scratch folder
  std::optional<std::filesystem::path> codexHome;   // CODEX_HOME, when set
  std::optional<std::filesystem::path> claudeConfigDir;  // CLAUDE_CONFIG_DIR, when set
  std::optional<std::filesystem::path> workingDirectory;
  std::map<std::string, std::string> extraEnvironment;
  // False only for a run that must reach an endpoint the test serves on the loopback address: such a run
  // relies on the hosts' own switches alone.
  bool isolateNetwork = true;
  std::chrono::milliseconds timeLimit{60'000};
};

ProcessResult runRealHost(const RealHostRun& run);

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

}  // namespace lumarc::testing

#define LUMARC_REQUIRE_REAL_HOSTS()                                                  \
  do {                                                                               \
    if (auto missing = ::lumarc::testing::realHostsMissing()) {                      \
      if (::lumarc::testing::runningUnderCI()) FAIL() << *missing;                   \
      GTEST_SKIP() << *missing;                                                      \
    }                                                                                \
  } while (false)
