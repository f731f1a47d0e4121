// What an edit of an existing entry writes: in Codex's config.toml only a change that a TOML reader sees as
// exactly the drafted one is accepted (a line-level edit can land inside a string or miss a key spelled
// another way), and both hosts get the values the draft checks judged, not the raw text typed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumarcCoreTests/MCP/MCPTestSupport.hpp"

namespace lumarc {
namespace {

using testing::mcpDraft;
using testing::mcpOutcome;
using testing::writeFile;

const std::string kNotAsDrafted =
    "MCP_CONFIG_CORRUPT|MCP 配置无法安全解析：写入后 Codex 配置中的 MCP Server 与预期不符：a";
const std::string kNoLongerToml =
    "MCP_CONFIG_CORRUPT|MCP 配置无法安全解析：写入后 Codex 配置不再是有效的 TOML：a";

class MCPExistingEditWriteTest : public testing::MCPFixture {
 protected:
  // The outcome of editing server "a" of the file: "ok" with the new content, or the refusal.
  std::string editCodex(const std::string& body, const std::string& command, std::vector<std::string> args,
                        bool replaceArguments, std::string* content) {
    const MCPConfigurationTarget target = codexTarget();
    writeFile(target.configPath(), body);
    const std::vector<MCPObservedServer> servers = manager().inspect(target).servers;
    if (servers.size() != 1) return "server a is not listed";
    const MCPConfigurationDraft draft =
        mcpDraft("a", MCPHost::codex, MCPConfigurationScope::user, "stdio", command, std::move(args));
    return mcpOutcome(
        [&] { *content = manager().makeExistingEdit(target, servers[0], draft, replaceArguments).content; });
  }
};

TEST_F(MCPExistingEditWriteTest, ACodexEditTheTomlReaderDoesNotSeeAsDraftedIsRefused) {
  struct Case {
    const char* why;
    std::string body;
    std::vector<std::string> args;  // replaced when not empty
    std::string outcome;            // "ok" or the refusal
    std::string content = {};       // for "ok"
  };
  for (const Case& example : {
           Case{"a command line inside a multi-line string",
                "[mcp_servers.a]\nnote = \"\"\"\ncommand = \"inside the note\"\n\"\"\"\ncommand = \"real\"\n",
                {},
                kNotAsDrafted},
           Case{"an args line inside a literal multi-line string",
                "[mcp_servers.a]\ncommand = \"real\"\nnote = '''\nargs = [\"inside\"]\n'''\n",
                {"--y"},
                kNotAsDrafted},
           Case{"arguments under a quoted key",
                "[mcp_servers.a]\ncommand = \"real\"\n\"args\" = [\"x\"]\n",
                {"--y"},
                kNoLongerToml},
           Case{"a comment after the value",
                "[mcp_servers.a]\ncommand = \"real\"\nargs = [\"x\"] # pinned\n",
                {"--y"},
                "ok",
                "[mcp_servers.a]\ncommand = \"new\"\nargs = [\"--y\"]\n"},
           Case{
               "Windows line ends",
               "# mine\r\n[mcp_servers.a]\r\ncommand = \"real\"\r\nargs = [\"x\"]\r\nenv = { K = \"v\" }\r\n",
               {"--y"},
               "ok",
               "# mine\r\n[mcp_servers.a]\r\ncommand = \"new\"\r\nargs = [\"--y\"]\r\nenv = { K = \"v\" "
               "}\r\n"},
           Case{"Windows line ends, arguments inserted under the header",
                "[mcp_servers.a]\r\ncommand = \"real\"\r\n",
                {"--y"},
                "ok",
                "[mcp_servers.a]\r\nargs = [\"--y\"]\r\ncommand = \"new\"\r\n"},
       }) {
    SCOPED_TRACE(example.why);
    std::string content;
    EXPECT_EQ(editCodex(example.body, "new", example.args, !example.args.empty(), &content), example.outcome);
    if (example.outcome == "ok") {
      EXPECT_EQ(content, example.content);
    }
  }
}

// The checks judge the trimmed command and arguments; the file gets those, as a new entry would.
TEST_F(MCPExistingEditWriteTest, AnEditWritesTheNormalisedCommandAndArguments) {
  const std::vector<std::string> typed = {" --x ", "  ", "\t--y"};
  for (const MCPConfigurationTarget& target : {codexTarget(), claudeUserTarget()}) {
    SCOPED_TRACE(toString(target.host));
    if (target.host == MCPHost::codex) {
      writeFile(target.configPath(), "[mcp_servers.a]\ncommand = \"old\"\nargs = [\"o\"]\n");
    } else {
      writeFile(target.configPath(), R"({"mcpServers": {"a": {"command": "old", "args": ["o"]}}})");
    }
    const MCPObservedServer seen = manager().inspect(target).servers.at(0);
    const MCPConfigurationDraft draft =
        mcpDraft("a", target.host, target.scope, "stdio", "  /usr/bin/a  \n", typed);
    const std::string content = manager().makeExistingEdit(target, seen, draft, true).content;
    if (target.host == MCPHost::codex) {
      EXPECT_EQ(content, "[mcp_servers.a]\ncommand = \"/usr/bin/a\"\nargs = [\"--x\", \"--y\"]\n");
    } else {
      const Json entry = claudejson::parseExact(content).at("mcpServers").at("a");
      EXPECT_EQ(entry.at("command"), "/usr/bin/a");
      EXPECT_EQ(entry.at("args"), Json({"--x", "--y"}));
    }
  }
}

}  // namespace
}  // namespace lumarc
