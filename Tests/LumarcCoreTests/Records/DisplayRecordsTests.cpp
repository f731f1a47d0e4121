#include <gtest/gtest.h>

#include <filesystem>

#include "LumarcCore/Records/DisplayRecords.hpp"

namespace lumarc {
namespace {

TEST(DisplayRecords, DemoListsHoldTheirThreeRowsOnce) {
  const auto& servers = MCPServerRecord::demo();
  ASSERT_EQ(servers.size(), 3u);
  EXPECT_EQ(servers[0].args, (std::vector<std::string>{"mcp", "serve", "--transport", "stdio"}));
  EXPECT_EQ(servers[2].id, "remote-demo");
  EXPECT_EQ(servers[2].command, "");
  EXPECT_EQ(servers[2].envKeys, std::vector<std::string>{"MCP_BEARER_TOKEN"});
  EXPECT_EQ(&servers, &MCPServerRecord::demo());

  const auto& plugins = PluginRecord::demo();
  ASSERT_EQ(plugins.size(), 3u);
  EXPECT_EQ(plugins[0].components, (std::vector<std::string>{"skills", "hooks", "MCP"}));
  EXPECT_EQ(plugins[2].state, "阻塞");

  const auto& projects = ProjectRecord::demo();
  ASSERT_EQ(projects.size(), 3u);
  const ProjectRecord& first = projects[0];
  EXPECT_EQ(first.id, "lumarc");
  EXPECT_EQ(first.name, "lumarc");
  EXPECT_TRUE(std::filesystem::path(first.path).is_absolute());
  EXPECT_EQ(std::filesystem::path(first.path).filename(), "lumarc");
  EXPECT_EQ(first.draftSkillIDs.size(), 3u);
  EXPECT_EQ(first.appliedSkillIDs.size(), 2u);
  EXPECT_EQ(first.agents, (std::set<std::string>{"Codex", "Claude Code"}));
  EXPECT_EQ(first.fragments, (std::vector<std::string>{"base-zh", "engineering"}));
  EXPECT_EQ(first.pendingChanges, 2);
  EXPECT_EQ(first.lockStatus, "absent");
  EXPECT_TRUE(first.draftPlugins.empty());
  EXPECT_TRUE(first.draftMCPServers.empty());
  EXPECT_EQ(projects[1].lockStatus, "valid");
  EXPECT_EQ(projects[2].lockStatus, "stale");
  EXPECT_EQ(projects[2].pendingChanges, 1);
}

TEST(ProjectRecord, ConstructorTakesCountersBeforeTheDrafts) {
  const MCPConfigurationDraft server{"s", MCPHost::codex, MCPConfigurationScope::user, "stdio", "x", {}, {}};
  const ProjectRecord record("id", "n", "/p", "Codex", "", {"a"}, {}, {"Codex"}, {"base-zh"}, 4, "valid", {},
                             {server});
  EXPECT_EQ(record.pendingChanges, 4);
  EXPECT_EQ(record.lockStatus, "valid");
  EXPECT_EQ(record.draftMCPServers, std::vector<MCPConfigurationDraft>{server});
}

TEST(MCPConfigDraft, ChecksInStepOrderWithoutNormalising) {
  const std::string kName = "服务器名称不能为空。";
  const std::string kStdio = "stdio 服务器需要 command。";
  const std::string kHTTP = "HTTP 配置需要 URL 或宿主可识别的连接参数。";
  const std::string kEnvironment = "环境变量只能保存名称，不能包含值或空格。";
  const std::string kCredentials = "配置中疑似包含带凭据的 URL，管理器不会接收。";
  struct Case {
    std::string label;
    MCPConfigDraft draft;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"valid stdio", {"files", "stdio", "npx", {}, {"TOKEN"}, "user"}, {}},
      {"name of spaces", {" \n ", "stdio", "npx", {}, {}, ""}, {kName}},
      {"stdio command of spaces", {"a", "stdio", "  ", {}, {}, ""}, {kStdio}},
      {"http command of spaces is not empty", {"a", "streamable-http", "  ", {}, {}, ""}, {}},
      {"http without command or arguments", {"a", "streamable-http", "", {}, {}, ""}, {kHTTP}},
      {"http arguments instead of a command", {"a", "sse", "", {"--url"}, {}, ""}, {}},
      {"environment name with space", {"a", "stdio", "npx", {}, {"MY KEY"}, ""}, {kEnvironment}},
      {"environment value reported once", {"a", "stdio", "npx", {}, {"A=1", "B=2"}, ""}, {kEnvironment}},
      {"address without @", {"a", "streamable-http", "https://example.com", {}, {}, ""}, {}},
      {"credentials in command",
       {"a", "streamable-http", "https://u:p@example.com", {}, {}, ""},
       {kCredentials}},
      {"credentials in an argument",
       {"a", "stdio", "npx", {"x", "https://t@example.com"}, {}, ""},
       {kCredentials}},
      {"steps 1 and 4 in step order", {"", "stdio", "npx", {}, {"A B"}, ""}, {kName, kEnvironment}},
      {"every step",
       {"", "stdio", " ", {"https://u@h"}, {"A=B"}, ""},
       {kName, kStdio, kEnvironment, kCredentials}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.draft.validationIssues(), c.expected) << c.label;
}

}  // namespace
}  // namespace lumarc
