// Codex reads config.toml as TOML 1.1: an inline table over several lines with a trailing comma is an ordinary
// file to it. Such a file is checked as Codex reads it, its servers are listed whatever form they are written
// in (those the program cannot change in place read-only), and a value whose end only its brackets show is
// never replaced line by line.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCoreTests/MCP/MCPTestSupport.hpp"

namespace lumarc {
namespace {

using testing::mcpDraft;
using testing::mcpOutcome;
using testing::readFile;
using testing::writeFile;

// Valid for Codex, refused by a TOML 1.0 reader.
const std::string kMultiLineEnv = "[mcp_servers.a]\ncommand = \"a\"\nenv = {\n  A_KEY = \"1\",\n  B_KEY = \"2\",\n}\n";
const std::string kMultiLineArguments = "多行参数请在原配置中修改，或保留现有参数。";

MCPConfigurationDraft stdioDraft(std::string name, std::string command, std::vector<std::string> args = {}) {
  return mcpDraft(std::move(name), MCPHost::codex, MCPConfigurationScope::user, "stdio", std::move(command),
                  std::move(args));
}

class CodexTomlOneOneTest : public testing::MCPFixture {
 protected:
  std::vector<MCPObservedServer> listed(const std::string& text) {
    writeFile(codexTarget().configPath(), text);
    return manager().inspect(codexTarget()).servers;
  }

  // The outcome of an edit (with a draft) or removal of the listed server `name`; the file is left as it was.
  std::string change(const std::string& text, const std::string& name,
                     const std::optional<MCPConfigurationDraft>& draft, bool replaceArguments,
                     std::string* content = nullptr) {
    const std::vector<MCPObservedServer> servers = listed(text);
    const auto seen = std::find_if(servers.begin(), servers.end(),
                                   [&](const MCPObservedServer& server) { return server.name == name; });
    if (seen == servers.end()) return name + " is not listed";
    const std::string outcome = mcpOutcome([&] {
      const MCPConfigEditResult result = manager().makeExistingEdit(codexTarget(), *seen, draft, replaceArguments);
      if (content != nullptr) *content = result.content;
    });
    EXPECT_EQ(readFile(codexTarget().configPath()), text);
    return outcome;
  }
};

// The check reads the file as Codex does, so a line-level edit that lands inside the multi-line inline table
// is caught instead of being reported as the drafted change.
TEST_F(CodexTomlOneOneTest, AnEditOfAFileInTomlOneOneIsCheckedAsCodexReadsIt) {
  std::string content;
  EXPECT_EQ(change(kMultiLineEnv, "a", stdioDraft("a", "new"), false, &content), "ok");
  EXPECT_EQ(content, "[mcp_servers.a]\ncommand = \"new\"\nenv = {\n  A_KEY = \"1\",\n  B_KEY = \"2\",\n}\n");

  // A setting of the inline table looks like the server's own to the line-level editor.
  const std::string lookalike = "[mcp_servers.a]\nenv = {\n  command = \"x\"\n}\ncommand = \"a\"\n";
  EXPECT_EQ(change(lookalike, "a", stdioDraft("a", "new"), false),
            "MCP_CONFIG_CORRUPT|MCP 配置无法安全解析：写入后 Codex 配置中的 MCP Server 与预期不符：a");
}

// Arguments whose end the first line does not show (a "]" inside an item, a "[" in a comment) are not
// replaced; the command alone still can be, leaving them byte for byte.
TEST_F(CodexTomlOneOneTest, ArgumentsSpreadOverLinesAreNeverReplacedLineByLine) {
  struct Case {
    const char* why;
    std::string text;
    std::string refusal;
  };
  const std::string multiLine = "MCP_CONFIG_DRAFT_INVALID|MCP 配置草稿无效：" + kMultiLineArguments;
  const std::string unreadable = "MCP_CONFIG_CORRUPT|MCP 配置无法安全解析：" + codexTarget().configPath() +
                                 "：Codex 配置无法按 TOML 读取，且 MCP Server a 的改动处或它之前的行中有跨越多行"
                                 "的数组或内联表，无法确定改动不会落在其中；请先在原配置中修正。";
  const std::string glob = "[mcp_servers.a]\ncommand = \"npx\"\nargs = [\"-y\", \"mcp-glob\", \"src/**/*.[jt]s\",\n"
                           "  \"--watch\",\n]\n";
  const std::string comment = "[mcp_servers.a]\ncommand = \"npx\"\nargs = [\"-y\", # see [docs]\n  \"x\",\n]\n";
  for (const Case& example : {
           Case{"a bracket inside an item", glob, multiLine},
           Case{"a bracket in a comment", comment, multiLine},
           Case{"beside a multi-line inline table", glob + "env = {\n  A = \"1\",\n}\n", multiLine},
           Case{"in a file no TOML reader accepts", "broken = \n" + glob, unreadable},
       }) {
    SCOPED_TRACE(example.why);
    EXPECT_EQ(change(example.text, "a", stdioDraft("a", "npx", {"--new"}), true), example.refusal);
    std::string content;
    EXPECT_EQ(change(example.text, "a", stdioDraft("a", "uvx", {"--new"}), false, &content), "ok");
    std::string expected = example.text;
    expected.replace(expected.find("\"npx\""), 5, "\"uvx\"");
    EXPECT_EQ(content, expected);
  }
}

// Servers written as an inline table or with dotted keys are listed, read-only, in a file TOML 1.0 reads
// and in one only TOML 1.1 reads; their names are taken.
TEST_F(CodexTomlOneOneTest, ServersInOtherFormsAreListedReadOnlyAndKeepTheirNames) {
  const std::string inlineAndDotted = "[mcp_servers]\nb = { command = \"npx\", args = [\"b\"] }\n"
                                      "c.url = \"https://c.example/mcp\"\nc.bearer_token_env_var = \"C_TOKEN\"\n";
  const std::string spread = "d = {\n  command = \"uvx\",\n  env = { D_TOKEN = \"sk-live-0123456789abcdef0123\" },\n}\n";
  struct Case {
    std::string text;
    std::vector<std::string> readOnly;
  };
  for (const Case& example : {
           Case{inlineAndDotted + "\n[mcp_servers.a]\ncommand = \"a\"\n", {"b", "c"}},
           Case{inlineAndDotted + spread + "\n" + kMultiLineEnv, {"b", "c", "d"}},
       }) {
    SCOPED_TRACE(example.text);
    const std::string path = codexTarget().configPath();
    MCPObservedServer b(MCPHost::codex, MCPConfigurationScope::user, "b", "stdio", "npx", 1, {}, path, false);
    b.readOnly = true;
    MCPObservedServer c(MCPHost::codex, MCPConfigurationScope::user, "c", "streamable-http",
                        "https://c.example/mcp", 0, {"C_TOKEN"}, path, false);
    c.readOnly = true;
    const std::vector<MCPObservedServer> servers = listed(example.text);
    ASSERT_EQ(servers.size(), example.readOnly.size() + 1);
    EXPECT_EQ(servers[0].name, "a");
    EXPECT_FALSE(servers[0].readOnly);
    EXPECT_EQ(servers[1], b);
    EXPECT_EQ(servers[2], c);
    if (servers.size() > 3) {
      EXPECT_EQ(servers[3].name, "d");
      EXPECT_TRUE(servers[3].readOnly);
      EXPECT_EQ(servers[3].plainTextEntries, std::vector<std::string>{"env.D_TOKEN"});
    }

    for (const std::string& name : example.readOnly) {
      EXPECT_EQ(mcpOutcome([&] { manager().makeEdit(codexTarget(), stdioDraft(name, "mine")); }),
                "MCP_CONFIG_CONFLICT|已有同名 MCP Server 且不属于管理器，拒绝覆盖：" + name);
      const std::string readOnly = "MCP_CONFIG_TARGET_UNSUPPORTED|不支持的 MCP 配置目标：" + name +
                                   " 写成内联表、点号键或另一种表头写法，本应用无法在原处修改或删除；请直接编辑 " +
                                   path + "。";
      EXPECT_EQ(change(example.text, name, std::nullopt, false), readOnly);
      EXPECT_EQ(change(example.text, name, stdioDraft(name, "mine"), false), readOnly);
    }
    EXPECT_EQ(readFile(path), example.text);
  }
}

// A server written as a table whose values spread over lines is listed by its header, and what only the
// whole reading shows is still told: its environment names, its arguments and the credentials it keeps in
// clear (the page's badge and the plain-text note follow them).
TEST_F(CodexTomlOneOneTest, ATableServersValuesSpreadOverLinesAreReadWhole) {
  const std::string text = "[mcp_servers.files]\ncommand = \"npx\"\n"
                           "args = [\"-y\", \"mcp-glob\", \"src/**/*.[jt]s\",\n  \"--watch\",\n]\n"
                           "env = {\n  GITHUB_TOKEN = \"ghp_abcdefghijklmnopqrstuvwxyz0123456789\",\n"
                           "  MYSQL_ROOT_PASSWORD = \"20240615\",\n  LOG_LEVEL = \"debug\",\n}\n";
  const std::vector<MCPObservedServer> servers = listed(text);
  ASSERT_EQ(servers.size(), 1u);
  EXPECT_FALSE(servers[0].readOnly);
  EXPECT_EQ(servers[0].argumentCount, 4);
  EXPECT_EQ(servers[0].envKeys, (std::vector<std::string>{"GITHUB_TOKEN", "LOG_LEVEL", "MYSQL_ROOT_PASSWORD"}));
  EXPECT_TRUE(servers[0].plainTextCredential);
  EXPECT_EQ(servers[0].plainTextEntries, (std::vector<std::string>{"env.GITHUB_TOKEN", "env.MYSQL_ROOT_PASSWORD"}));
}

}  // namespace
}  // namespace lumarc
