// Which user file the real Claude Code reads, layout by layout (ClaudeUserFileLayouts.hpp): a server put into
// the file the program names as Claude Code's user file is the one `claude mcp list` shows, with and without
// CLAUDE_CONFIG_DIR, a `.config.json` in the config folder or not.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
#include "LumarcCoreTests/MCP/ClaudeUserFileLayouts.hpp"
#include "LumarcCoreTests/TestSupport/RealHosts.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc::testing {
namespace {

namespace fs = std::filesystem;

TEST(RealHostsClaudeUserFile, ClaudeCodeListsTheServerWrittenWhereTheProgramSaysItReads) {
  LUMARC_REQUIRE_REAL_HOSTS();
  TemporaryDirectory temp;
  int index = 0;
  for (const ClaudeUserFileLayout& layout : claudeUserFileLayouts()) {
    SCOPED_TRACE(layout.name);
    const fs::path folder = temp / std::to_string(++index);
    fs::create_directories(folder / "home/.claude");
    fs::create_directories(folder / "claude-root");
    fs::create_directories(folder / "project");
    makeClaudeUserFileLayout(folder, layout);
    std::map<std::string, std::string> environment;
    if (layout.configDirVariable) environment["CLAUDE_CONFIG_DIR"] = (folder / "claude-root").string();
    const MCPConfigurationManager manager(std::nullopt, folder / "data", environment, folder / "home");
    const fs::path target = manager.targets().at(1).configPath();
    ASSERT_EQ(target, folder / layout.read);
    writeFile(target, R"({"mcpServers": {"probe": {"type": "stdio", "command": "/bin/true", "args": []}}})");

    RealHostRun run;
    run.host = RealHost::claude;
    run.arguments = {"mcp", "list"};
    run.home = folder / "home";
    if (layout.configDirVariable) run.claudeConfigDir = folder / "claude-root";
    run.workingDirectory = folder / "project";
    const ProcessResult listed = runRealHost(run);
    EXPECT_NE(listed.standardOutput.find("probe: /bin/true"), std::string::npos)
        << listed.standardOutput << listed.standardError;
  }
}

}  // namespace
}  // namespace lumarc::testing
