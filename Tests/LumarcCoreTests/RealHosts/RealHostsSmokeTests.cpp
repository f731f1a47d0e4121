#include <gtest/gtest.h>

#include "LumarcCoreTests/TestSupport/RealHosts.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc::testing {
namespace {

// The judges themselves: both programs start offline in a scratch home and read an empty configuration.
TEST(RealHostsSmoke, BothProgramsRunOfflineInAScratchHome) {
  LUMARC_REQUIRE_REAL_HOSTS();
  TemporaryDirectory home;
  std::filesystem::create_directories(home / ".codex");

  const auto codex = runRealHost({.host = RealHost::codex, .arguments = {"mcp", "list", "--json"},
                                  .home = home.path()});
  EXPECT_TRUE(codex.succeeded()) << codex.standardError;
  EXPECT_EQ(codex.standardOutput.substr(0, 2), "[]");

  const auto claude = runRealHost({.host = RealHost::claude, .arguments = {"--version"}, .home = home.path()});
  EXPECT_TRUE(claude.succeeded()) << claude.standardError;
  EXPECT_NE(claude.standardOutput.find("Claude Code"), std::string::npos) << claude.standardOutput;
}

}  // namespace
}  // namespace lumarc::testing
