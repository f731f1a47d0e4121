/*
 * Checks how GlobalConfigurationLocations::detect turns a state folder and a map of variables into
 * each host's skills, rules, state and draft paths. One test leaves the variables out or empty and
 * expects everything to hang off HOME; the other sets them and puts symlinks in the way. Both also
 * pin the transaction root, which in these cases is the nearest folder holding both the host's
 * folders and the state folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "LumarcCore/UserLevel/GlobalConfigurationLocations.hpp"
#include "LumarcCoreTests/TestSupport/ScopedEnvironment.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;
using testing::TemporaryDirectory;

TEST(GlobalConfigurationLocationsTests, DefaultsHangOffTheHomeFolder) {
  TemporaryDirectory temp;
  const fs::path home = temp / "home";
  fs::create_directories(home);
  ScopedEnvironment environment;
  environment.set("HOME", home.string());
  // An empty value must count the same as an absent variable, so both maps run through the same
  // expectations.
  for (const std::map<std::string, std::string>& variables :
       {std::map<std::string, std::string>{},
        std::map<std::string, std::string>{
            {"LUMARC_HOME", ""}, {"CODEX_HOME", ""}, {"CLAUDE_CONFIG_DIR", ""}}}) {
    const auto locations = GlobalConfigurationLocations::detect(home / ".ombrel", variables);
    EXPECT_EQ(locations.home, home);
    EXPECT_EQ(locations.codexRoot, home / ".codex");
    EXPECT_EQ(locations.claudeRoot, home / ".claude");
    EXPECT_EQ(locations.stateRoot, home / ".ombrel");
    EXPECT_EQ(locations.skillsRoot(MCPHost::codex), home / ".agents/skills");
    EXPECT_EQ(locations.rulesURL(MCPHost::codex), home / ".codex/AGENTS.md");
    EXPECT_EQ(locations.skillsRoot(MCPHost::claudeCode), home / ".claude/skills");
    EXPECT_EQ(locations.rulesURL(MCPHost::claudeCode), home / ".claude/CLAUDE.md");
    EXPECT_EQ(locations.stateURL(MCPHost::claudeCode), home / ".ombrel/global/claude-code.json");
    EXPECT_EQ(locations.draftURL(MCPHost::codex), home / ".ombrel/global/codex-draft.json");
    EXPECT_EQ(locations.transactionRoot(MCPHost::codex), home);
    EXPECT_EQ(locations.transactionRoot(MCPHost::claudeCode), home);
  }
}

TEST(GlobalConfigurationLocationsTests, VariablesAndLinksMoveTheLocations) {
  TemporaryDirectory temp;
  const fs::path home = temp / "lumarc-home";
  fs::create_directories(home / ".agents");
  fs::create_directories(temp / "data/skills");
  fs::create_directory_symlink(temp / "data/skills", home / ".agents/skills");
  fs::create_directories(temp / "real-claude");
  fs::create_directory_symlink(temp / "real-claude", temp / "claude-link");

  // The folder lumarc-home/state is never created, so the .. segment has to be resolved without it
  // existing on disk.
  const auto locations = GlobalConfigurationLocations::detect(
      home / "state/../.ombrel", {{"LUMARC_HOME", home.string()},
                                  {"CODEX_HOME", "/opt/codex"},
                                  {"CLAUDE_CONFIG_DIR", (temp / "claude-link").string()}});
  EXPECT_EQ(locations.home, home);
  EXPECT_EQ(locations.stateRoot, home / ".ombrel");
  EXPECT_EQ(locations.codexRoot, fs::path("/opt/codex"));
  EXPECT_EQ(locations.claudeRoot, temp / "real-claude");
  EXPECT_EQ(locations.skillsRoot(MCPHost::codex), temp / "data/skills");
  // /opt/codex and the temporary folder share no parent but /, so the root climbs all the way up.
  EXPECT_EQ(locations.transactionRoot(MCPHost::codex), fs::path("/"));
  EXPECT_EQ(locations.skillsRoot(MCPHost::claudeCode), temp / "real-claude/skills");
  // real-claude and lumarc-home lie side by side below temp, so the root ends up one level above
  // home.
  EXPECT_EQ(locations.transactionRoot(MCPHost::claudeCode), temp.path());

  // A plain text prefix: /x/ab is not inside /x/a.
  const GlobalConfigurationLocations sibling(temp / "a", temp / "ab/state", std::nullopt, temp / "a/claude");
  // Home a holds a/claude but not ab/state, so a cannot be the root and the next level up is
  // taken.
  EXPECT_EQ(sibling.transactionRoot(MCPHost::claudeCode), temp.path());
}

}  // namespace
}  // namespace lumarc
