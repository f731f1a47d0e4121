#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "LumarcCore/Records/HostHomes.hpp"
#include "LumarcCoreTests/TestSupport/ScopedEnvironment.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;
using testing::TemporaryDirectory;

// A blank or relative home must never be used: writes would land relative to the current directory.
TEST(HostHomesTests, BlankOrRelativeVariablesCountAsUnset) {
  TemporaryDirectory temp;
  const fs::path home = temp / "home";
  const fs::path other = temp / "other";
  fs::create_directories(home);
  fs::create_directories(other);
  ScopedEnvironment environment;
  environment.set("HOME", home.string());

  struct Case {
    std::string value;
    bool used;
  };
  for (const Case& example : {Case{"", false}, Case{"  \t\n", false}, Case{"relative/home", false},
                              Case{"./home", false}, Case{"~/codex", false}, Case{" " + other.string(), false},
                              Case{other.string(), true}}) {
    SCOPED_TRACE("value: [" + example.value + "]");
    const HostHomes homes = HostHomes::detect(
        {{"LUMARC_HOME", example.value}, {"CODEX_HOME", example.value}, {"CLAUDE_CONFIG_DIR", example.value}});
    EXPECT_EQ(homes.home, example.used ? other : home);
    EXPECT_EQ(homes.codexRoot, example.used ? other : home / ".codex");
    EXPECT_EQ(homes.claudeRoot, example.used ? other : home / ".claude");
  }
}

}  // namespace
}  // namespace lumarc
