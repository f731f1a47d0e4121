/*
 * Checks which configuration files the manager points at for each host, how a command is shown
 * once its credentials are hidden, and how observed servers and inspections are identified and
 * stored as JSON. The target tests build a manager from an explicit data root, environment map and
 * home folder, so a case chooses the variables it depends on. They rely on a fixed order of
 * targets: Codex, then Claude Code's user file, then the project's file when a project is given.
 * The redaction and encoding tests touch no files and work on the static function and the value
 * types directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
#include "LumarcCoreTests/MCP/MCPTestSupport.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;

class MCPConfigurationTargetsTest : public testing::MCPFixture {};

TEST_F(MCPConfigurationTargetsTest, CodexFolderComesFromAnAbsoluteCodexHomeOnly) {
  struct Case {
    std::optional<std::string> codexHome;
    fs::path expectedRoot;
  };
  for (const Case& example :
       {Case{codexHome.string(), codexHome}, Case{std::nullopt, home / ".codex"}, Case{"", home / ".codex"},
        Case{"  ", home / ".codex"}, Case{"relative/codex", home / ".codex"}}) {
    SCOPED_TRACE(example.codexHome.value_or("(unset)"));
    // LUMARC_HOME names another folder in each case and must not show up in a target.
    // CLAUDE_CONFIG_DIR stays the same throughout, so the second target holds still while the
    // first one varies.
    std::map<std::string, std::string> environment = {{"LUMARC_HOME", (temp / "elsewhere").string()},
                                                      {"CLAUDE_CONFIG_DIR", (temp / "claude").string()}};
    // An unset variable is left out of the map, because unset and empty are separate cases with
    // the same result.
    if (example.codexHome) environment["CODEX_HOME"] = *example.codexHome;
    const MCPConfigurationManager manager(std::nullopt, dataRoot, environment, home);
    const std::vector<MCPConfigurationTarget> expected = {
        {MCPHost::codex, MCPConfigurationScope::user, example.expectedRoot.string(), "config.toml"},
        {MCPHost::claudeCode, MCPConfigurationScope::user, (temp / "claude").string(), ".claude.json"}};
    // Comparing the whole list also checks the order, and that no project target appears when the
    // manager has no project.
    EXPECT_EQ(manager.targets(), expected);
  }
}

// Claude Code reads its user file in CLAUDE_CONFIG_DIR where that is set; a blank or relative value counts
// as unset, as for every host folder.
TEST_F(MCPConfigurationTargetsTest, ClaudeCodesUserFileIsWhereClaudeCodeReadsIt) {
  // The variable will name the link while the expected folder is the real one, so a target that
  // kept the link in its path would fail.
  fs::create_directories(temp / "claude-real");
  fs::create_directory_symlink(temp / "claude-real", temp / "claude-link");
  struct Case {
    std::optional<std::string> claudeConfigDir;
    fs::path expectedFolder;
  };
  for (const Case& example :
       {Case{(temp / "claude-link").string(), temp / "claude-real"}, Case{std::nullopt, home}, Case{"", home},
        Case{" \t", home}, Case{"relative/claude", home}}) {
    SCOPED_TRACE(example.claudeConfigDir.value_or("(unset)"));
    std::map<std::string, std::string> environment;
    if (example.claudeConfigDir) environment["CLAUDE_CONFIG_DIR"] = *example.claudeConfigDir;
    const MCPConfigurationManager manager(std::nullopt, dataRoot, environment, home);
    EXPECT_EQ(manager.targets().at(1),
              (MCPConfigurationTarget{MCPHost::claudeCode, MCPConfigurationScope::user,
                                      example.expectedFolder.string(), ".claude.json"}));
    EXPECT_EQ(manager.targets().size(), 2u);
  }
}

TEST_F(MCPConfigurationTargetsTest, AProjectAddsItsFileLastWithLinksResolved) {
  fs::create_directory_symlink(project, temp / "project-link");
  // The path runs through a link and then "sub/..", yet the target must come out as the plain
  // project folder, so one folder reached by two spellings gives one target.
  const MCPConfigurationManager manager(temp / "project-link" / "sub" / "..", dataRoot, {}, home);
  const std::vector<MCPConfigurationTarget> targets = manager.targets();
  // Stops the test here on a wrong count, since targets[2] would otherwise be read past the end.
  ASSERT_EQ(targets.size(), 3u);
  EXPECT_EQ(targets[2], (MCPConfigurationTarget{MCPHost::claudeCode, MCPConfigurationScope::project,
                                                project.string(), ".mcp.json"}));
  EXPECT_EQ(targets[2].configPath(), (project / ".mcp.json").string());
}

TEST(MCPCommandRedaction, HidesEveryCommandThatCarriesACredential) {
  const std::string hidden = "<已隐藏>";
  const std::string hiddenURL = "<含凭据 URL 已隐藏>";
  struct Case {
    std::string command;
    std::string shown;
  };
  for (const Case& example : {
           Case{"npx -y @modelcontextprotocol/server-github", "npx -y @modelcontextprotocol/server-github"},
           Case{"env TOKEN=abc server", hidden},
           Case{"env Secret=abc server", hidden},
           Case{"server --PassWord=hunter2", hidden},
           Case{"env GITHUB_TOKEN=ghp_x server", hidden},
           Case{"env MY_SECRET_VALUE=x server", hidden},
           Case{"env OPENAI_API_KEY=sk-x server", hidden},
           Case{R"(server --config {"token": "abc"})", hidden},
           Case{R"(server --config {"API_KEY":"abc"})", hidden},
           // Where a token is kept is no token.
           Case{"env TOKEN_FILE=/run/token server", "env TOKEN_FILE=/run/token server"},
           Case{"server --token abc", hidden},
           Case{"server --api-key=sk-abc", hidden},
           Case{R"(server --config {"tokens": 3})", R"(server --config {"tokens": 3})"},
           // An address on its own keeps where it connects: only its password goes.
           Case{"https://user:pw@mcp.example.com/sse", "https://user:" + hidden + "@mcp.example.com/sse"},
           // A user name alone is no credential: an address keeps it.
           Case{"https://user@mcp.example.com/sse", "https://user@mcp.example.com/sse"},
           Case{"npx mcp-remote https://me:pw@mcp.example.com/sse --debug", hiddenURL},
           Case{"ssh://git@example.com/repo", "ssh://git@example.com/repo"},
           // A remote server's address keeps where it connects (host, path, user name); only what is secret in
           // it goes: a query's key or token, a password, a webhook's secret path.
           Case{"https://mcp.example.com/sse?token=t0k3n-9&v=2", "https://mcp.example.com/sse?token=" + hidden + "&v=2"},
           Case{"https://me:pw@mcp.example.com/mcp?key=k-1", "https://me:" + hidden + "@mcp.example.com/mcp?key=" + hidden},
           Case{"https://hooks.example.com/services/T0123/B0456/Zx9Yw8Vu7Ts6Rq5Po4Nm3Lk2",
                "https://hooks.example.com/services/" + hidden},
           Case{"https://mcp.example.com/v1/" + std::string("ahB4kR9sXq2LmZ7pWc3TfYv8"), "https://mcp.example.com/v1/" + hidden},
           Case{"https://mcp.example.com/sse?contact=a@b.example",
                "https://mcp.example.com/sse?contact=a@b.example"},
           Case{"git@github.com:org/repo", "git@github.com:org/repo"},
           Case{"", ""},
       }) {
    EXPECT_EQ(MCPConfigurationManager::redactedCommand(example.command), example.shown) << example.command;
  }
}

TEST(MCPObservedServer, IdentityEncodingAndSortedEnvironmentNames) {
  const MCPObservedServer server(MCPHost::claudeCode, MCPConfigurationScope::project, "docs", "stdio", "uvx",
                                 2, {"Z_KEY", "A_KEY"}, "/p/.mcp.json", false);
  // The constructor sorts the names, so the order they were found in does not matter.
  EXPECT_EQ(server.envKeys, (std::vector<std::string>{"A_KEY", "Z_KEY"}));
  EXPECT_EQ(server.id(), "claude-code:project:docs:/p/.mcp.json");
  MCPObservedServer other = server;
  // The path is part of the id, so servers of the same name in two files stay distinct.
  other.configPath = "/q/.mcp.json";
  EXPECT_NE(other.id(), server.id());

  Json encoded = server;
  EXPECT_EQ(encoded.at("argumentCount"), 2);
  // The id is derived from the other fields and is not stored with them.
  EXPECT_FALSE(encoded.contains("id"));
  // Decoding keeps the stored order and does not sort as the constructor does: Z_KEY, A_KEY comes
  // back unchanged.
  encoded["envKeys"] = {"Z_KEY", "A_KEY"};
  EXPECT_EQ(json::decode<MCPObservedServer>(encoded).envKeys, (std::vector<std::string>{"Z_KEY", "A_KEY"}));
  EXPECT_EQ(encoded.at("plainTextCredential"), false);
  encoded["plainTextCredential"] = true;
  EXPECT_TRUE(json::decode<MCPObservedServer>(encoded).plainTextCredential);
  encoded.erase("plainTextCredential");  // as written before the flag existed
  EXPECT_FALSE(json::decode<MCPObservedServer>(encoded).plainTextCredential);
  // Unlike plainTextCredential, this field has no default, so a record without it fails to decode.
  encoded.erase("managed");
  EXPECT_THROW(json::decode<MCPObservedServer>(encoded), JsonDecodeError);

  const MCPConfigurationInspection inspection{
      MCPHost::codex, MCPConfigurationScope::user, "/h/.codex/config.toml", true, {server}, {"issue"}};
  EXPECT_EQ(inspection.id(), "codex:user:/h/.codex/config.toml");
  EXPECT_EQ(json::decode<MCPConfigurationInspection>(Json(inspection)), inspection);
}

}  // namespace
}  // namespace lumarc
