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

}  // namespace lumarc::testing

#define LUMARC_REQUIRE_REAL_HOSTS()                                                  \
  do {                                                                               \
    if (auto missing = ::lumarc::testing::realHostsMissing()) {                      \
      if (::lumarc::testing::runningUnderCI()) FAIL() << *missing;                   \
      GTEST_SKIP() << *missing;                                                      \
    }                                                                                \
  } while (false)
