// Claude Code's JSON files: what the reader makes of each kind of entry, and which documents the exact reader
// refuses because their rewrite would change a value. Whole-file in/out pairs are golden files
// (MCPGoldenFileTests.cpp).

#include <gtest/gtest.h>

#include <string>

#include "LumarcCoreTests/MCP/MCPTestSupport.hpp"

namespace lumarc {
namespace {

using testing::mcpOutcome;

class ClaudeConfigurationReadTest : public testing::MCPFixture {};

TEST_F(ClaudeConfigurationReadTest, EveryMemberOfTheServerMapIsListed) {
  const MCPConfigurationTarget target = claudeProjectTarget();
  const std::string text = R"({
    "mcpServers": {
      "web": {"type": "sse", "url": "https://w.example/sse"},
      "http": {"type": "http", "url": "https://user:pw@h.example/mcp"},
      "odd-type": {"type": "streamable-http", "url": "https://o.example"},
      "upper": {"type": "HTTP", "url": "https://u.example"},
      "both": {"command": "both-cmd", "url": "https://b.example"},
      "array-command": {"command": ["x"], "url": "https://a.example"},
      "text": "just a string",
      "mixed-args": {"command": "m", "args": ["a", 1, {"b": null}], "env": {"Z": "1", "A": "2"}},
      "string-args": {"command": "s", "args": "a b", "env": ["A"]},
      "secret": {"command": "run", "args": [], "env": {"TOKEN": "x"}, "headers": {"password": "y"}}
    },
    "other": {"mcpServers": {"nested": {"command": "not listed"}}}
  })";
  const std::string path = target.configPath();
  const auto listed = [&](std::string name, std::string transport, std::string command, int arguments,
                          std::vector<std::string> env = {}) {
    return MCPObservedServer(MCPHost::claudeCode, MCPConfigurationScope::project, std::move(name),
                             std::move(transport), std::move(command), arguments, std::move(env), path,
                             false);
  };
  // A remote server's address keeps its host and user name: only the password is hidden.
  MCPObservedServer withPassword = listed("http", "streamable-http", "https://user:<已隐藏>@h.example/mcp", 0);
  withPassword.plainTextCredential = true;
  withPassword.plainTextEntries = {"url"};
  // Values of the environment and headers count as much as the command's.
  MCPObservedServer secret = listed("secret", "stdio", "run", 0, {"TOKEN"});
  secret.plainTextCredential = true;
  secret.plainTextEntries = {"env.TOKEN", "headers.password"};
  const std::vector<MCPObservedServer> expected = {
      listed("array-command", "stdio", "https://a.example", 0),
      listed("both", "stdio", "both-cmd", 0),
      withPassword,
      listed("mixed-args", "stdio", "m", 3, {"A", "Z"}),
      listed("odd-type", "stdio", "https://o.example", 0),
      secret,
      listed("string-args", "stdio", "s", 0),
      listed("text", "stdio", "", 0),
      listed("upper", "stdio", "https://u.example", 0),
      listed("web", "streamable-http", "https://w.example/sse", 0),
  };
  EXPECT_EQ(manager(true).parseClaudeJSON(text, target), expected);

  for (const char* empty : {R"({"mcpServers": {}})", R"({"mcpServers": []})", R"({"theme": "dark"})"}) {
    EXPECT_TRUE(manager(true).parseClaudeJSON(empty, target).empty()) << empty;
  }
}

// Each refusal names the file and what in it stops the rewrite; valid JSON is never called invalid.
// Claude Code sends no "env" for an HTTP server; it expands "${NAME}" in its headers. The token variable is
// written as the Authorization header (its name only), read back as the entry's name, and entries written
// earlier with "env" are still listed with it.
TEST_F(ClaudeConfigurationReadTest, AnHTTPServersTokenVariableIsItsAuthorizationHeader) {
  const MCPConfigurationTarget target = claudeUserTarget();
  const MCPConfigurationDraft draft =
      testing::mcpDraft("docs", MCPHost::claudeCode, MCPConfigurationScope::user, "streamable-http",
                        "https://d.example/mcp", {}, {"DOCS_TOKEN"});
  const MCPConfigEditResult added = manager().makeEdit(target, draft);
  const Json entry = claudejson::parseExact(added.content).at("mcpServers").at("docs");
  EXPECT_EQ(entry, (Json{{"type", "http"},
                         {"url", "https://d.example/mcp"},
                         {"headers", {{"Authorization", "Bearer ${DOCS_TOKEN}"}}}}));
  testing::writeFile(target.configPath(), added.content);
  EXPECT_EQ(manager().inspect(target).servers.at(0).envKeys, std::vector<std::string>{"DOCS_TOKEN"});

  // An entry of the earlier form: listed with its name; an edit of its name writes the header and drops the
  // self-reference Claude Code never sent, keeping the user's other headers.
  testing::writeFile(target.configPath(),
                     R"({"mcpServers": {"docs": {"type": "http", "url": "https://d.example/mcp",
      "env": {"OLD_TOKEN": "${OLD_TOKEN}"}, "headers": {"X-Team": "a"}}}})");
  const MCPObservedServer earlier = manager().inspect(target).servers.at(0);
  EXPECT_EQ(earlier.envKeys, std::vector<std::string>{"OLD_TOKEN"});
  const Json edited =
      claudejson::parseExact(manager().makeExistingEdit(target, earlier, draft, false).content)
          .at("mcpServers")
          .at("docs");
  EXPECT_EQ(edited, (Json{{"type", "http"},
                          {"url", "https://d.example/mcp"},
                          {"headers", {{"Authorization", "Bearer ${DOCS_TOKEN}"}, {"X-Team", "a"}}}}));
}

TEST(ClaudeJsonExactReader, RefusesWhatItCouldNotWriteBackUnchanged) {
  struct Case {
    std::string text;
    std::string outcome;  // after "JSON|<file> "
  };
  const std::string file = "/h/.claude.json";
  for (const Case& example : {
           Case{R"({"a": 1, "a": 1})", "无法安全改写：同一个对象中键 a 出现了两次。"},
           Case{R"({"o": {"k": 1, "k": 2}})", "无法安全改写：同一个对象中键 k 出现了两次。"},
           Case{R"({"n": 12345678901234567890123})",
                "无法安全改写：数字 12345678901234567890123 无法按原值写回。"},
           Case{R"({"n": 0.1000000000000000055511151231257827})",
                "无法安全改写：数字 0.1000000000000000055511151231257827 无法按原值写回。"},
           Case{R"({"n": 1e-400})", "无法安全改写：数字 1e-400 无法按原值写回。"},
           Case{R"({"n": [1, -1e400]})", "无法安全改写：数字 -1e400 无法按原值写回。"},
           Case{"\"text\"", "无法安全改写：最外层既不是对象也不是数组。"},
           Case{"42", "无法安全改写：最外层既不是对象也不是数组。"},
           Case{"{\"a\": \"\xFF\"}", "无法读取：文件不是有效的 UTF-8 文本。"},
           Case{std::string(600, '[') + std::string(600, ']'), "无法安全改写：嵌套超过 512 层。"},
           Case{"{\"a\": 1,}", "无法读取：第 1 行第 9 列附近不是有效的 JSON。"},
           Case{R"({"n": [0.5, 1E2, -0.0, 18446744073709551615, -9223372036854775808, 2.50, 0e99999999999]})",
                "ok"},
           Case{R"({"a": {"a": 1}, "b": [{"a": 1}, {"a": 2}]})", "ok"},
       }) {
    EXPECT_EQ(mcpOutcome([&] { claudejson::parseExact(example.text, file); }),
              example.outcome == "ok" ? "ok" : "JSON|" + file + " " + example.outcome)
        << example.text.substr(0, 80);
  }
  EXPECT_TRUE(mcpOutcome([] { claudejson::parseExact(""); }).starts_with("JSON|"));
}

// Values survive a rewrite exactly: what is read back from the written bytes equals what was read.
TEST(ClaudeJsonExactReader, ARewriteKeepsEveryValue) {
  const std::string text =
      R"({"n": [0.07425, 1e2, -0.0, 18446744073709551615, -9223372036854775808, 5e-324, 1.7976931348623157e308],)"
      R"( "s": "\u00e9\u0000\ud83d\ude00/\\", "e": {}, "l": [], "z": null, "t": true})";
  const Json once = claudejson::parseExact(text);
  const std::string written = claudejson::write(once, text);
  EXPECT_EQ(claudejson::parseExact(written), once);
  EXPECT_EQ(claudejson::write(claudejson::parseExact(written), written), written);
}

// JavaScript writes half of an emoji as a lone escape ("\ud83d") when a stored line cuts one in two. Such a
// file is read and written like any other, the lone escape kept as it was written.
TEST_F(ClaudeConfigurationReadTest, LoneSurrogateEscapesAreKeptAsWritten) {
  const MCPConfigurationTarget target = claudeUserTarget();
  const std::string history =
      R"({"history": ["cut \ud83d", "low \uDC00 alone", "\ud83d\u0041", "pair \ud83d\ude00", "\\ud83d"],)";
  testing::writeFile(target.configPath(), history + R"( "mcpServers": {"zeta": {"command": "z"}}})");
  const MCPConfigurationInspection inspection = manager().inspect(target);
  EXPECT_EQ(inspection.servers.size(), 1u) << ::testing::PrintToString(inspection.issues);

  const MCPConfigEditResult added = manager().makeEdit(
      target, testing::mcpDraft("docs", MCPHost::claudeCode, MCPConfigurationScope::user, "stdio", "uvx"));
  for (const char* kept : {R"("cut \ud83d")", R"("low \uDC00 alone")", R"("\ud83dA")", R"("\\ud83d")"}) {
    EXPECT_NE(added.content.find(kept), std::string::npos) << kept << "\n" << added.content;
  }
  EXPECT_NE(added.content.find("\"pair \xF0\x9F\x98\x80\""), std::string::npos) << "a pair is one character";
  const Json written = claudejson::parseExact(added.content);
  EXPECT_EQ(written.at("mcpServers").size(), 2u);
  EXPECT_EQ(claudejson::write(written, added.content), added.content);
}

// U+FDD0 is what a lone escape is kept as while the file is read; a file that holds that character itself
// (raw or escaped) keeps it as a character through an edit, whatever follows it.
TEST_F(ClaudeConfigurationReadTest, AFileHoldingTheStandInCharacterKeepsItThroughAnEdit) {
  const MCPConfigurationTarget target = claudeUserTarget();
  testing::writeFile(target.configPath(),
                     "{\"notes\": [\"\xEF\xB7\x90" "d83d\", \"\\ufdd0dc00\"], \"mcpServers\": {}}");
  const MCPConfigEditResult added = manager().makeEdit(
      target, testing::mcpDraft("docs", MCPHost::claudeCode, MCPConfigurationScope::user, "stdio", "uvx"));
  // Written as escapes they would turn into lone halves of a character the file never had.
  EXPECT_EQ(added.content.find("\\ud83d"), std::string::npos) << added.content;
  EXPECT_EQ(added.content.find("\\udc00"), std::string::npos) << added.content;
  EXPECT_NE(added.content.find("\"\xEF\xB7\x90" "d83d\""), std::string::npos) << added.content;
  EXPECT_NE(added.content.find("\"\xEF\xB7\x90" "dc00\""), std::string::npos) << added.content;
}

}  // namespace
}  // namespace lumarc
