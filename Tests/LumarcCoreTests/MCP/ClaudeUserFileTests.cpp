// Claude Code reads and writes its config folder's `.config.json` instead of `.claude.json` where that file
// is there (ClaudeUserFileLayouts.hpp): the program's user target is the file Claude Code reads, in each
// layout, and entries it wrote into the other file stay listed for removal.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "LumarcCoreTests/MCP/ClaudeUserFileLayouts.hpp"
#include "LumarcCoreTests/MCP/MCPTestSupport.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::writeFile;

class ClaudeUserFileTest : public testing::MCPFixture {
 protected:
  fs::path claudeRoot = temp / "claude-root";

  MCPConfigurationManager managerIn(const fs::path& folder, bool configDirVariable) {
    std::map<std::string, std::string> environment;
    if (configDirVariable) environment["CLAUDE_CONFIG_DIR"] = (folder / "claude-root").string();
    return MCPConfigurationManager(std::nullopt, dataRoot, environment, folder / "home", FileManager(), clock());
  }
};

TEST_F(ClaudeUserFileTest, TheUserTargetIsTheFileClaudeCodeReadsInEachLayout) {
  int index = 0;
  for (const testing::ClaudeUserFileLayout& layout : testing::claudeUserFileLayouts()) {
    SCOPED_TRACE(layout.name);
    const fs::path folder = temp / "layouts" / std::to_string(++index);
    fs::create_directories(folder / "home/.claude");
    fs::create_directories(folder / "claude-root");
    testing::makeClaudeUserFileLayout(folder, layout);
    const MCPConfigurationManager manager = managerIn(folder, layout.configDirVariable);
    const MCPConfigurationTarget target = manager.targets().at(1);
    EXPECT_EQ(target.host, MCPHost::claudeCode);
    EXPECT_EQ(target.configPath(), (folder / layout.read).string());
    EXPECT_EQ(manager.inspect(target).configPath, (folder / layout.read).string());
  }
}

// A server the program wrote into .claude.json before Claude Code took up a .config.json: listed, said to be
// unread there, removable; a new server goes into the .config.json.
TEST_F(ClaudeUserFileTest, EntriesWrittenIntoTheFileClaudeCodeNoLongerReadsAreListedForRemoval) {
  fs::create_directories(home / ".claude");
  const MCPConfigurationTarget earlier = claudeUserTarget();
  ASSERT_EQ(earlier.configPath(), (home / ".claude.json").string());
  writeFile(earlier.configPath(), R"({"mcpServers": {"docs": {"type": "stdio", "command": "docs"}}})");
  recordAsWritten(earlier, "docs");
  writeFile(home / ".claude/.config.json", R"({"mcpServers": {}, "numStartups": 3})");

  const std::vector<MCPConfigurationTarget> targets = manager().targets();
  ASSERT_EQ(targets.size(), 3u);
  EXPECT_EQ(targets[1].configPath(), (home / ".claude/.config.json").string());
  EXPECT_EQ(targets[2], earlier);
  const MCPConfigurationInspection listed = manager().inspect(earlier);
  ASSERT_EQ(listed.servers.size(), 1u);
  EXPECT_TRUE(listed.servers[0].unreadByHost);
  ASSERT_EQ(listed.issues.size(), 1u);
  EXPECT_NE(listed.issues[0].find((home / ".claude/.config.json").string()), std::string::npos) << listed.issues[0];
  const Json removed =
      claudejson::parseExact(manager().makeExistingEdit(earlier, listed.servers[0], std::nullopt, false).content);
  EXPECT_FALSE(removed.at("mcpServers").contains("docs"));

  const MCPConfigEditResult added = manager().makeEdit(
      targets[1], testing::mcpDraft("fresh", MCPHost::claudeCode, MCPConfigurationScope::user, "stdio", "fresh"));
  EXPECT_EQ(added.target.configPath(), (home / ".claude/.config.json").string());
  EXPECT_NE(added.content.find("\"numStartups\""), std::string::npos) << added.content;
}

}  // namespace
}  // namespace lumarc
