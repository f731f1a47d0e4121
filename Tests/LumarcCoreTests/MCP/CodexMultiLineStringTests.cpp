// A config.toml that no TOML reader here accepts (a number out of range, nesting deeper than the reader goes:
// still valid TOML for Codex) is changed line by line with nothing to check the result. A multi-line string
// can then hold what looks like a table header or a setting: such a file is listed from the headers outside
// strings only, and a change that a string could swallow is refused rather than written through it.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/MCP/CodexMultiLineValues.hpp"
#include "LumarcCore/MCP/CodexText.hpp"
#include "LumarcCoreTests/MCP/MCPTestSupport.hpp"

namespace lumarc {
namespace {

using testing::mcpDraft;
using testing::mcpOutcome;
using testing::writeFile;

// Valid TOML that toml++ refuses.
const std::string kUnreadable = "x = 1e400\n";

MCPConfigurationDraft draftOf(std::string name, std::string command) {
  return mcpDraft(std::move(name), MCPHost::codex, MCPConfigurationScope::user, "stdio", std::move(command));
}

class CodexMultiLineStringTest : public testing::MCPFixture {
 protected:
  std::string refusal(const std::string& name) {
    return "MCP_CONFIG_CORRUPT|MCP 配置无法安全解析：" + codexTarget().configPath() +
           "：Codex 配置无法按 TOML 读取，且 MCP Server " + name +
           " 的改动处或它之前的行中有多行字符串，无法确定改动不会落在字符串内；请先在原配置中修正。";
  }

  // The outcome of removing server "a" (no command) or setting its command, with the new content.
  std::string change(const std::string& body, const std::optional<std::string>& command, std::string* content) {
    std::optional<MCPConfigurationDraft> draft;
    if (command) draft = draftOf("a", *command);
    MCPConfigEditResult result;
    const std::string outcome = changeCodex(body, draft, false, &result);
    *content = result.content;
    return outcome;
  }
};

// Edits and removals, each row with the outcome of both: "ok" with the new text, or the refusal.
TEST_F(CodexMultiLineStringTest, AChangeAStringCouldSwallowIsRefused) {
  struct Case {
    const char* why;
    std::string body;
    std::string edited;   // the text after the command became "new"; "" when refused
    std::string removed;  // the text after the removal; "" when refused
  };
  const std::string table = "[mcp_servers.a]\ncommand = \"a\"\n";
  const std::string copy = "[other]\ndoc = \"\"\"\n[mcp_servers.a]\ncommand = \"x\"\n\"\"\"\n";
  const std::string ownBlock = "# lumarc:begin mcp name=a schema=1\n" + table + "# lumarc:end mcp name=a\n";
  for (const Case& example : {
           // The removal would cut the string in two and leave its end as live text.
           Case{"the table ends inside a string it opens",
                kUnreadable + table + "note = \"\"\"\n[not a table]\n\"\"\"\n[tui]\n", "", ""},
           Case{"a copy of the header inside another table's string", kUnreadable + copy + table, "", ""},
           Case{"a string that opens before the table and closes again", kUnreadable + "note = '''\nx\n'''\n" + table,
                "", ""},
           Case{"the program's own block after a string", kUnreadable + "note = \"\"\"\nx\n\"\"\"\n\n" + ownBlock,
                "", ""},
           Case{"a delimiter in a comment and closed one-line strings open none",
                kUnreadable + "# use \"\"\" for docs\n[mcp_servers.a]\ndoc = \"\"\"x\"\"\"  # or '''\n"
                              "lit = '\"\"\"'\ncommand = \"a\"\n",
                kUnreadable + "# use \"\"\" for docs\n[mcp_servers.a]\ndoc = \"\"\"x\"\"\"  # or '''\n"
                              "lit = '\"\"\"'\ncommand = \"new\"\n",
                kUnreadable + "# use \"\"\" for docs\n"},
           Case{"an escaped quote does not close a string early",
                kUnreadable + "s = \"a\\\"\\\"\\\"b\"\n" + table, kUnreadable + "s = \"a\\\"\\\"\\\"b\"\n" +
                "[mcp_servers.a]\ncommand = \"new\"\n", kUnreadable + "s = \"a\\\"\\\"\\\"b\"\n"},
           Case{"a string that opens after the lines changed",
                kUnreadable + table + "\n[tui]\nnote = \"\"\"\n[x]\n\"\"\"\n",
                kUnreadable + "[mcp_servers.a]\ncommand = \"new\"\n\n[tui]\nnote = \"\"\"\n[x]\n\"\"\"\n",
                kUnreadable + "\n[tui]\nnote = \"\"\"\n[x]\n\"\"\"\n"},
           // A TOML reader vouches for the result: the copy stays, the real table is the one changed.
           Case{"a copy of the header inside a string, in a file that parses", copy + table,
                copy + "[mcp_servers.a]\ncommand = \"new\"\n", copy},
       }) {
    SCOPED_TRACE(example.why);
    std::string content;
    EXPECT_EQ(change(example.body, "new", &content), example.edited.empty() ? refusal("a") : "ok");
    if (!example.edited.empty()) {
      EXPECT_EQ(content, example.edited);
    }
    content.clear();
    EXPECT_EQ(change(example.body, std::nullopt, &content), example.removed.empty() ? refusal("a") : "ok");
    if (!example.removed.empty()) {
      EXPECT_EQ(content, example.removed);
    }
  }
}

// A new server goes after the file's last line as before, unless the file ends inside a string.
TEST_F(CodexMultiLineStringTest, ANewServerIsNotWrittenIntoAnOpenString) {
  const MCPConfigurationTarget target = codexTarget();
  const std::string block =
      "\n# lumarc:begin mcp name=b schema=1\n[mcp_servers.b]\ncommand = \"b\"\n# lumarc:end mcp name=b\n";
  const std::string closed = kUnreadable + "note = \"\"\"\n[x]\n\"\"\"\n";
  writeFile(target.configPath(), closed);
  EXPECT_EQ(manager().makeEdit(target, draftOf("b", "b")).content, closed + block);

  writeFile(target.configPath(), kUnreadable + "note = \"\"\"\ntext\n\n");
  EXPECT_EQ(mcpOutcome([&] { manager().makeEdit(target, draftOf("b", "b")); }), refusal("b"));
}

// The page lists a server once, from its header outside strings.
TEST(CodexMultiLineStringRead, AHeaderInsideAStringIsNoServer) {
  const MCPConfigurationTarget target{MCPHost::codex, MCPConfigurationScope::user, "/home/u/.codex",
                                      "config.toml"};
  for (const std::string& prefix : {kUnreadable, std::string()}) {
    const std::vector<MCPObservedServer> servers = MCPConfigurationManager::parseCodex(
        prefix + "[other]\ndoc = '''\n[mcp_servers.a]\ncommand = \"x\"\n'''\n[mcp_servers.a]\ncommand = \"a\"\n",
        target);
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers[0].command, "a");
  }
}

TEST(CodexMultiLineStringRead, WhereStringsOpen) {
  struct Case {
    std::string text;
    std::vector<bool> inside;  // per line, and after the last
    std::optional<std::size_t> firstOpening;
  };
  for (const Case& example : {
           Case{"a = \"\"\"\nb\n\"\"\"\nc", {false, true, true, false, false}, 0},
           Case{"# \"\"\"\na = '''x'''\nb = \"'''\"", {false, false, false, false}, std::nullopt},
           Case{"a = \"\"\"x\\\"\"\"\"\nb", {false, false, false}, std::nullopt},
           Case{"a = \"\"\"x\\\"\"\"\nb", {false, true, true}, 0},
           Case{"a = '''\n\"\"\"\n'''\nb = \"\"\"", {false, true, true, false, true}, 0},
           Case{"a = 1\nb = [\"x\", '''\n]'''\nc = \"\"\"\"\"\"", {false, false, true, false, false}, 1},
       }) {
    SCOPED_TRACE(example.text);
    const codextext::MultiLineValues strings(codextext::splitLines(example.text));
    for (std::size_t line = 0; line < example.inside.size(); ++line)
      EXPECT_EQ(strings.insideString(line), example.inside[line]) << "line " << line;
    for (std::size_t line = 0; line + 1 < example.inside.size(); ++line)
      EXPECT_EQ(strings.stringOpensThrough(line), example.firstOpening && *example.firstOpening <= line)
          << "line " << line;
  }
}

// Arrays and inline tables spread over lines are values too: their lines are no headers or settings.
TEST(CodexMultiLineStringRead, WhereValuesOpen) {
  struct Case {
    std::string text;
    std::vector<bool> inside;  // per line, and after the last
    std::optional<std::size_t> firstOpening;
  };
  for (const Case& example : {
           Case{"a = [\n  [\"x\"],\n]\n[t]", {false, true, true, false, false}, 0},
           Case{"a = [\"*.[jt]s\",\n  \"b\",\n]\nc = 1", {false, true, true, false, false}, 0},
           Case{"a = [1, # see [docs]\n 2]\nb = {\n  c = \"}\",\n}", {false, true, false, true, true, false}, 0},
           Case{"[t]\na = [\"]\", '['] # [\nb = { c = 1 }", {false, false, false, false}, std::nullopt},
           Case{"x = 1\na = [\"\"\"\n]\n\"\"\"]\nb = 2", {false, false, true, true, false, false}, 1},
           // A header's brackets open no value, even one the line leaves open.
           Case{"[unclosed\n[t]\na = 1", {false, false, false, false}, std::nullopt},
       }) {
    SCOPED_TRACE(example.text);
    const codextext::MultiLineValues values(codextext::splitLines(example.text));
    for (std::size_t line = 0; line < example.inside.size(); ++line)
      EXPECT_EQ(values.inside(line), example.inside[line]) << "line " << line;
    for (std::size_t line = 0; line + 1 < example.inside.size(); ++line)
      EXPECT_EQ(values.opensThrough(line), example.firstOpening && *example.firstOpening <= line) << "line " << line;
  }
}

}  // namespace
}  // namespace lumarc
