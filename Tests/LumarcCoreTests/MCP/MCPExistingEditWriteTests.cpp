// What an edit of an existing entry writes: in Codex's config.toml only a change that a TOML reader sees as
// exactly the drafted one is accepted (a line-level edit can land inside a string or miss a key spelled
// another way), and both hosts get the values the draft checks judged, not the raw text typed.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/MCP/CodexTomlCheck.hpp"
#include "LumarcCore/MCP/MCPEditTexts.hpp"
#include "LumarcCoreTests/MCP/MCPTestSupport.hpp"

namespace lumarc {
namespace {

using testing::mcpDraft;
using testing::mcpOutcome;
using testing::writeFile;

// The refusal when the new text still parses but the server in it does not hold the drafted
// values. The final "a" is the server's name.
const std::string kNotAsDrafted =
    "MCP_CONFIG_CORRUPT|MCP 配置无法安全解析：写入后 Codex 配置中的 MCP Server 与预期不符：a";
// The refusal when the new text does not parse at all, for instance because a key is now defined
// twice.
const std::string kNoLongerToml =
    "MCP_CONFIG_CORRUPT|MCP 配置无法安全解析：写入后 Codex 配置不再是有效的 TOML：a";

// Adds helpers that edit one Codex server called "a" and hand back the outcome as text, so that a
// table of cases can compare success and refusal in the same way.
class MCPExistingEditWriteTest : public testing::MCPFixture {
 protected:
  // The outcome of editing server "a" of the file: "ok" with the new content, or the refusal.
  std::string editCodex(const std::string& body, const std::string& command, std::vector<std::string> args,
                        bool replaceArguments, std::string* content) {
    const MCPConfigurationTarget target = codexTarget();
    writeFile(target.configPath(), body);
    const std::vector<MCPObservedServer> servers = manager().inspect(target).servers;
    // This text equals no expected outcome, so the case fails with a readable reason instead of
    // indexing into a list of the wrong size.
    if (servers.size() != 1) return "server a is not listed";
    const MCPConfigurationDraft draft =
        mcpDraft("a", MCPHost::codex, MCPConfigurationScope::user, "stdio", command, std::move(args));
    // The content is assigned only if the edit succeeds; after a refusal the caller's string is as
    // it was.
    return mcpOutcome(
        [&] { *content = manager().makeExistingEdit(target, servers[0], draft, replaceArguments).content; });
  }

  // The refusal of a change of server "a" that a multi-line string could swallow.
  std::string unreadable() {
    // The message names the file before the server, so it is built when needed from the fixture's
    // own target.
    return "MCP_CONFIG_CORRUPT|MCP 配置无法安全解析：" + codexTarget().configPath() +
           "：Codex 配置无法按 TOML 读取，且 MCP Server a "
           "的改动处或它之前的行中有多行字符串，无法确定改动不会落在字符串内；请先在原配置中修正。";
  }
};

// Both transports go through here: for stdio the command is a program, for streamable-http it is
// the address.
MCPConfigurationDraft codexDraft(std::string transport, std::string command, std::vector<std::string> args,
                                 std::vector<std::string> envKeys) {
  return mcpDraft("a", MCPHost::codex, MCPConfigurationScope::user, std::move(transport), std::move(command),
                  std::move(args), std::move(envKeys));
}

// A table between this line and kEnd counts as written by the system. The same table without them
// counts as the user's, and the cases below use that difference.
const std::string kBegin = "# lumarc:begin mcp name=a schema=1\n";
const std::string kEnd = "# lumarc:end mcp name=a\n";
// The three bytes of U+FEFF in UTF-8. They stand directly before the first header, so an edit must
// see past them to find a table on the first line, and must put them back.
const std::string kByteOrderMark = "\xEF\xBB\xBF";

// A depth of 2 gives "deep = [[]]". The case with 300 levels uses it as a file the TOML reader
// does not take, although the brackets match.
std::string nestedArray(std::size_t depth) {
  return "deep = " + std::string(depth, '[') + std::string(depth, ']') + "\n";
}

// Every drafted value reaches the file in the form Codex reads (environment names included, the form earlier
// versions wrote rewritten), the user's comments and byte-order mark stay, and where no TOML reader can
// vouch for the old file only a line that is surely the server's own is rewritten.
TEST_F(MCPExistingEditWriteTest, ACodexEditWritesEveryDraftedValueWhereCodexReadsIt) {
  struct Case {
    const char* why;
    std::string body;
    // An empty list of names in the draft means that the entry keeps the names it has, not that
    // they are removed.
    MCPConfigurationDraft draft;
    // The cases that leave this false draft no arguments.
    bool replaceArguments;
    // The "no TOML reader" cases show how far an edit may go without a check of the whole file.
    // With the command right under the header and the multi-line note after it, the edit is made.
    // With the note first, the command line might lie inside the string, so the edit is refused.
    // The literal 1e400 is beyond the range of a double.
    std::string outcome;       // "ok" or the refusal
    std::string content = {};  // for "ok"
    // Compared exactly, so a case that lists no notes also demands that the edit gives none.
    // Rewriting the earlier form is reported, with one note for programs and another for
    // addresses.
    std::vector<std::string> notes = {};
    std::vector<std::string> listed = {};  // the names read back when the draft names none
  };
  // A key the table lacks goes directly under the header: adding K and L to this table gives the
  // header, then env_vars = ["K", "L"], then the command. A key that is there is replaced in its
  // own line, with the comment behind it kept.
  const std::string stdio = "[mcp_servers.a]\ncommand = \"real\"\n";
  // An address takes one name, in bearer_token_env_var, where a program takes a list in env_vars.
  // In an owned table the earlier env = { T = "${T}" } therefore disappears and
  // bearer_token_env_var = "T" is put under the header, while for a program the env line turns
  // into env_vars where it stands.
  const std::string http = "[mcp_servers.a]\nurl = \"https://x.example\"\n";
  // A name with a value in env stays there: with K = "v" and a draft of K and L, only L is put
  // into env_vars, since K already has its value. Leaving K out is refused, as the user's value
  // would be lost. The earlier form is recognised only in an owned table and only where a name
  // refers to itself, so K = "${L}" stays, and so does K = "${K}" in a table the user wrote.
  for (const Case& example : {
           Case{"a comment after the replaced arguments", stdio + "args = [\"x\"]  # keep me\n",
                codexDraft("stdio", "real", {"y"}, {}), true, "ok", stdio + "args = [\"y\"]  # keep me\n"},
           Case{"a comment after arguments holding # and quotes",
                stdio + "args = [\"#x\", 'y#', \"\\\"#\"]\t# keep me\n",
                codexDraft("stdio", "real", {"z"}, {}), true, "ok", stdio + "args = [\"z\"]\t# keep me\n"},
           // A comment is kept whatever delimiter it mentions, and a command or address with a comment is
           // listed and edited like any other.
           Case{"a comment holding a multi-line delimiter after the replaced arguments",
                stdio + "args = [\"x\"]  # use \"\"\" for docs\n", codexDraft("stdio", "real", {"y"}, {}), true,
                "ok", stdio + "args = [\"y\"]  # use \"\"\" for docs\n"},
           Case{"a comment holding ''' after a replaced token variable",
                http + "bearer_token_env_var = \"T\"  # not '''\n",
                codexDraft("streamable-http", "https://x.example", {}, {"U"}), false, "ok",
                http + "bearer_token_env_var = \"U\"  # not '''\n"},
           Case{"a one-line multi-line string before the comment",
                stdio + "args = [\"\"\"a\"\"\", '''b''']  # two\n", codexDraft("stdio", "real", {"y"}, {}), true,
                "ok", stdio + "args = [\"y\"]  # two\n"},
           Case{"a comment after the command", "[mcp_servers.a]\ncommand = \"real\"  # pinned\n",
                codexDraft("stdio", "new", {}, {}), false, "ok", "[mcp_servers.a]\ncommand = \"new\"  # pinned\n"},
           Case{"a comment after the address",
                "[mcp_servers.a]\nurl = \"https://x.example\"  # prod\nbearer_token_env_var = \"T\"\n",
                codexDraft("streamable-http", "https://y.example", {}, {}), false, "ok",
                "[mcp_servers.a]\nurl = \"https://y.example\"  # prod\nbearer_token_env_var = \"T\"\n", {}, {"T"}},
           Case{"an owned HTTP server in the earlier form with two names, one kept",
                kBegin + http + "env = { S = \"${S}\", T = \"${T}\" }\n" + kEnd,
                codexDraft("streamable-http", "https://x.example", {}, {"T"}), false, "ok",
                kBegin + "[mcp_servers.a]\nbearer_token_env_var = \"T\"\nurl = \"https://x.example\"\n" + kEnd,
                {kEarlierEnvTokenNote}},
           Case{"a byte-order mark before the first table", kByteOrderMark + stdio,
                codexDraft("stdio", "new", {}, {}), false, "ok",
                kByteOrderMark + "[mcp_servers.a]\ncommand = \"new\"\n"},
           Case{"a name added to a program", stdio, codexDraft("stdio", "real", {}, {"K", "L"}), false, "ok",
                "[mcp_servers.a]\nenv_vars = [\"K\", \"L\"]\ncommand = \"real\"\n"},
           Case{"a program's forwarded names replaced", stdio + "env_vars = [\"K\"]  # mine\n",
                codexDraft("stdio", "real", {}, {"M"}), false, "ok", stdio + "env_vars = [\"M\"]  # mine\n"},
           Case{"no names drafted: the entry keeps its own",
                stdio + "env_vars = [\"K\"]\n",
                codexDraft("stdio", "new", {}, {}),
                false,
                "ok",
                "[mcp_servers.a]\ncommand = \"new\"\nenv_vars = [\"K\"]\n",
                {},
                {"K"}},
           Case{"a name beside one whose value the user set", stdio + "env = { K = \"v\" }\n",
                codexDraft("stdio", "real", {}, {"K", "L"}), false, "ok",
                "[mcp_servers.a]\nenv_vars = [\"L\"]\ncommand = \"real\"\nenv = { K = \"v\" }\n"},
           Case{"a name whose value the user set, left out", stdio + "env = { K = \"v\" }\n",
                codexDraft("stdio", "real", {}, {"L"}), false,
                "MCP_CONFIG_DRAFT_INVALID|MCP 配置草稿无效：这个环境变量的值写在 Codex 配置的 env "
                "中，请在原配置中修改，或保留这个名称：K"},
           // Values written in an `env` sub-table or an inline table over several lines are read as the one-line
           // form is: kept in `env`, never forwarded, and not dropped unseen.
           Case{"a name beside values in an env sub-table", stdio + "\n[mcp_servers.a.env]\nK = \"v\"\n",
                codexDraft("stdio", "real", {}, {"K", "L"}), false, "ok",
                "[mcp_servers.a]\nenv_vars = [\"L\"]\ncommand = \"real\"\n\n[mcp_servers.a.env]\nK = \"v\"\n"},
           Case{"a name whose value an env sub-table sets, left out",
                stdio + "[mcp_servers.a.env]\nK = \"v\"\nM = \"w\"\n", codexDraft("stdio", "real", {}, {"L", "M"}),
                false,
                "MCP_CONFIG_DRAFT_INVALID|MCP 配置草稿无效：这个环境变量的值写在 Codex 配置的 env "
                "中，请在原配置中修改，或保留这个名称：K"},
           Case{"a name beside values in an inline table over several lines",
                stdio + "env = {\n  K = \"v\",\n  M = \"w\",\n}\n", codexDraft("stdio", "real", {}, {"K", "L", "M"}),
                false, "ok",
                "[mcp_servers.a]\nenv_vars = [\"L\"]\ncommand = \"real\"\nenv = {\n  K = \"v\",\n  M = \"w\",\n}\n"},
           Case{"a name whose value an inline table over several lines sets, left out",
                stdio + "env = {\n  K = \"v\",\n}\n", codexDraft("stdio", "real", {}, {"L"}), false,
                "MCP_CONFIG_DRAFT_INVALID|MCP 配置草稿无效：这个环境变量的值写在 Codex 配置的 env "
                "中，请在原配置中修改，或保留这个名称：K"},
           Case{"a token variable replaced", http + "bearer_token_env_var = \"T\"\n",
                codexDraft("streamable-http", "https://x.example", {}, {"U"}), false, "ok",
                http + "bearer_token_env_var = \"U\"\n"},
           Case{"an owned program in the earlier form",
                kBegin + stdio + "env = { K = \"${K}\", L = \"${L}\" }  # old\n" + kEnd,
                codexDraft("stdio", "real", {}, {"K", "L"}),
                false,
                "ok",
                kBegin + stdio + "env_vars = [\"K\", \"L\"]  # old\n" + kEnd,
                {kEarlierEnvForwardedNote}},
           Case{"an owned program in the earlier form, edited without names",
                kBegin + stdio + "env = { K = \"${K}\" }\n" + kEnd,
                codexDraft("stdio", "new", {}, {}),
                false,
                "ok",
                kBegin + "[mcp_servers.a]\ncommand = \"new\"\nenv_vars = [\"K\"]\n" + kEnd,
                {kEarlierEnvForwardedNote},
                {"K"}},
           Case{
               "an owned HTTP server in the earlier form",
               kBegin + http + "env = { T = \"${T}\" }\n" + kEnd,
               codexDraft("streamable-http", "https://x.example", {}, {"T"}),
               false,
               "ok",
               kBegin + "[mcp_servers.a]\nbearer_token_env_var = \"T\"\nurl = \"https://x.example\"\n" + kEnd,
               {kEarlierEnvTokenNote}},
           Case{"an owned program whose env holds another value",
                kBegin + stdio + "env = { K = \"${L}\" }\n" + kEnd, codexDraft("stdio", "new", {}, {"K"}),
                false, "ok", kBegin + "[mcp_servers.a]\ncommand = \"new\"\nenv = { K = \"${L}\" }\n" + kEnd},
           Case{"the earlier form in a table the user wrote", stdio + "env = { K = \"${K}\" }\n",
                codexDraft("stdio", "new", {}, {"K"}), false, "ok",
                "[mcp_servers.a]\ncommand = \"new\"\nenv = { K = \"${K}\" }\n"},
           Case{"no TOML reader: the command after a multi-line string",
                "x = 1e400\n[mcp_servers.a]\nnote = \"\"\"\ncommand = \"inside\"\n\"\"\"\ncommand = "
                "\"real\"\n",
                codexDraft("stdio", "new", {}, {}), false, unreadable()},
           Case{"no TOML reader: arguments after a literal multi-line string",
                nestedArray(300) + stdio + "note = '''\nargs = []\n'''\n",
                codexDraft("stdio", "real", {"x"}, {}), true, unreadable()},
           Case{"no TOML reader: the table's own line", "x = 1e400\n" + stdio + "note = '''\nx\n'''\n",
                codexDraft("stdio", "new", {}, {}), false, "ok",
                "x = 1e400\n[mcp_servers.a]\ncommand = \"new\"\nnote = '''\nx\n'''\n"},
       }) {
    SCOPED_TRACE(example.why);
    MCPConfigEditResult result;
    EXPECT_EQ(changeCodex(example.body, example.draft, example.replaceArguments, &result), example.outcome);
    // A refused edit has no content to compare or to read back.
    if (example.outcome != "ok") continue;
    EXPECT_EQ(result.content, example.content);
    EXPECT_EQ(result.notes, example.notes);
    // Read back, the server has the drafted names.
    writeFile(codexTarget().configPath(), result.content);
    const std::vector<MCPObservedServer> after = manager().inspect(codexTarget()).servers;
    EXPECT_EQ(after.size(), 1u);
    // The size is expected rather than asserted, and guarded here, so that a wrong count in one
    // case does not stop the cases after it.
    if (after.size() == 1) {
      // The drafted names are what must be listed. With none drafted the entry's own must still be
      // there: the program with env_vars = ["K"] whose command alone changes lists K again.
      EXPECT_EQ(after[0].envKeys, example.draft.envKeys.empty() ? example.listed : example.draft.envKeys);
    }
  }
}

// A server is removed with every table of its own, however the user spelled and placed them, and the file
// keeps its byte-order mark.
TEST_F(MCPExistingEditWriteTest, ACodexRemovalTakesEveryTableOfTheServer) {
  struct Case {
    const char* why;
    std::string body;
    std::string content;
  };
  // In TOML a, "a" and 'a' are the same key, and spaces around the dots mean nothing, so all these
  // headers belong to server a. They may stand before its main table or after a foreign one. A
  // comment on a removed header goes with it, and so do the blank lines around the removed tables,
  // which leaves [other] at the top.
  for (const Case& example : {
           Case{"a sub-table spelled with a quoted name",
                "[mcp_servers.a]\ncommand = \"x\"\n\n[mcp_servers.\"a\".env]\nK = \"v\"\n\n[other]\nk = 1\n",
                "[other]\nk = 1\n"},
           Case{"a sub-table before the header",
                "[mcp_servers.a.env]\nK = \"v\"\n\n[other]\nk = 1\n\n[mcp_servers.a]\ncommand = \"x\"\n",
                "[other]\nk = 1\n"},
           Case{"a sub-table with spaces and a literal key, after another table",
                "[mcp_servers.a]\ncommand = \"x\"\n[other]\nk = 1\n[ mcp_servers . 'a' . env ]  # mine\nK = "
                "\"v\"\n",
                "[other]\nk = 1\n"},
           Case{"a byte-order mark", kByteOrderMark + "[mcp_servers.a]\ncommand = \"x\"\n\n[other]\nk = 1\n",
                kByteOrderMark + "[other]\nk = 1\n"},
       }) {
    SCOPED_TRACE(example.why);
    MCPConfigEditResult result;
    // No draft means removal; the flag for replacing arguments has nothing to act on here.
    EXPECT_EQ(changeCodex(example.body, std::nullopt, false, &result), "ok");
    EXPECT_EQ(result.content, example.content);
  }
}

// The text is changed line by line and then read again as TOML, and the result is accepted only if
// server a holds the drafted command and arguments. The accepted cases show what such a change has
// to preserve.
TEST_F(MCPExistingEditWriteTest, ACodexEditTheTomlReaderDoesNotSeeAsDraftedIsRefused) {
  struct Case {
    const char* why;
    std::string body;
    // Empty arguments also switch replacing off in the call below, so such a case changes the
    // command alone.
    std::vector<std::string> args;  // replaced when not empty
    std::string outcome;            // "ok" or the refusal
    std::string content = {};       // for "ok"
  };
  // If the change lands on the command inside the note, the real command is still "real" where
  // "new" was drafted, so the edit is refused as not as drafted. With the arguments under "args"
  // in quotes, a plain args line beside it defines the same key twice, which TOML forbids, so the
  // text no longer parses. In the file with Windows line ends, the inserted args line has to end
  // in \r\n as well.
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
                "[mcp_servers.a]\ncommand = \"new\"\nargs = [\"--y\"] # pinned\n"},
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
    // The command is drafted as "new" in every case, never the value in the file, so an edit that
    // missed its line cannot pass unnoticed.
    EXPECT_EQ(editCodex(example.body, "new", example.args, !example.args.empty(), &content), example.outcome);
    if (example.outcome == "ok") {
      EXPECT_EQ(content, example.content);
    }
  }
}

// Codex refuses its whole configuration when a server's table mixes a program's keys with an address's
// ("args is not supported for streamable_http"): an HTTP entry never gets arguments, whatever the caller
// asks, and a text that would mix them is refused before it is staged.
TEST_F(MCPExistingEditWriteTest, AnHTTPEntryNeverGetsArguments) {
  // The entry has a url and no args line. Replacing its arguments with an empty list must not add
  // "args = []", because the mere presence of the key is enough to mix the two kinds of table.
  const std::string http = "[mcp_servers.a]\nurl = \"https://old.example.test/mcp\"\n";
  MCPConfigEditResult result;
  // Asserted, since the content read next exists only after a successful edit.
  ASSERT_EQ(changeCodex(http, codexDraft("streamable-http", "https://new.example.test/mcp", {}, {}),
                        /*replaceArguments=*/true, &result),
            "ok");
  EXPECT_EQ(result.content, "[mcp_servers.a]\nurl = \"https://new.example.test/mcp\"\n");

  // The same rule for the other host: the entry is JSON, and the call again asks for the arguments
  // to be replaced.
  const MCPConfigurationTarget claude = claudeUserTarget();
  writeFile(claude.configPath(),
            R"({"mcpServers": {"a": {"type": "http", "url": "https://old.example.test"}}})");
  const MCPObservedServer seen = manager().inspect(claude).servers.at(0);
  const Json entry =
      claudejson::parseExact(manager()
                                 .makeExistingEdit(claude, seen,
                                                   mcpDraft("a", claude.host, claude.scope, "streamable-http",
                                                            "https://new.example.test"),
                                                   true)
                                 .content)
          .at("mcpServers")
          .at("a");
  // Even an empty list would fail here, as the key itself must be absent.
  EXPECT_FALSE(entry.contains("args")) << entry.dump();
}

// The program's own server added and then removed gives the user's file back byte for byte, whatever blank
// lines and line ends it had.
TEST_F(MCPExistingEditWriteTest, AddingThenRemovingTheOwnServerGivesTheUsersBytesBack) {
  const MCPConfigurationTarget target = codexTarget();
  // A full stdio entry with arguments, so that adding it writes more than a header and one key,
  // all of which the removal has to find again.
  const MCPConfigurationDraft draft = mcpDraft("ombrel", MCPHost::codex, MCPConfigurationScope::user, "stdio",
                                               "/opt/lumarc/lumarc", {"mcp", "serve"});
  // The endings differ because adding an entry may need line ends between the old text and the new
  // table, and removal has to take away exactly those. A file that ends in three blank lines must
  // keep all three, an empty file must become empty again, and \r\n must not turn into \n.
  for (const std::string& before : std::vector<std::string>{
           "",
           "model = \"o3\"\n",
           "model = \"o3\"\n\n",
           "model = \"o3\"\n\n\n\n",
           "model = \"o3\"\r\n",
           "model = \"o3\"\r\n\r\n",
           "# only a comment\n[mcp_servers.a]\ncommand = \"a\"\n\n",
           "[mcp_servers.a]\r\ncommand = \"a\"\r\nargs = [\"x\"]\r\n",
       }) {
    // Prints the text quoted and with its line ends as escapes, so cases that differ only in blank
    // lines can be told apart.
    SCOPED_TRACE(::testing::PrintToString(before));
    writeFile(target.configPath(), before);
    const std::string added = manager().makeEdit(target, draft).content;
    // The removal must start from the file as the addition left it, so the added text is written
    // before it is inspected.
    writeFile(target.configPath(), added);
    // Looked up by name, because two of the starting texts already hold a server a and the
    // position in the list is not fixed.
    const MCPObservedServer own = observed(manager().inspect(target).servers, "ombrel");
    EXPECT_EQ(manager().makeExistingEdit(target, own, std::nullopt, false).content, before) << added;
  }
}

TEST(CodexTomlCheckTransport, ATableMixingAProgramAndAnAddressIsRefused) {
  // The check is built from one text, here a plain address entry, and is then given another text
  // to judge, so a single object serves all the cases.
  const CodexTomlCheck check("[mcp_servers.a]\nurl = \"https://x.test\"\n");
  const std::string mixedPrefix =
      "MCP_CONFIG_CORRUPT|MCP 配置无法安全解析：写入后 Codex 会拒绝该 MCP Server 的设置：";
  struct Case {
    std::string table;
    std::string outcome;
  };
  // It is the presence of a key that counts and not its value: "args = []" beside url is refused
  // even though it is empty. A literal bearer_token beside url is refused as well, while
  // bearer_token_env_var is accepted there. The message names both keys that clash, so each case
  // pins down which pair was found.
  for (const Case& example : {
           Case{"url = \"https://x.test\"\nargs = []\n", mixedPrefix + "url 与 args 不能同在一个表中：a"},
           Case{"url = \"https://x.test\"\nenv_vars = [\"K\"]\n",
                mixedPrefix + "url 与 env_vars 不能同在一个表中：a"},
           Case{"url = \"https://x.test\"\ncwd = \"/\"\n", mixedPrefix + "url 与 cwd 不能同在一个表中：a"},
           Case{"url = \"https://x.test\"\nbearer_token = \"t\"\n",
                mixedPrefix + "url 与 bearer_token 不能同在一个表中：a"},
           Case{"url = \"https://x.test\"\nenv = { K = \"v\" }\n",
                mixedPrefix + "url 与 env 不能同在一个表中：a"},
           Case{"command = \"c\"\nurl = \"https://x.test\"\n",
                mixedPrefix + "command 与 url 不能同在一个表中：a"},
           Case{"command = \"c\"\nbearer_token_env_var = \"T\"\n",
                mixedPrefix + "command 与 bearer_token_env_var 不能同在一个表中：a"},
           Case{"command = \"c\"\nhttp_headers = { X = \"y\" }\n",
                mixedPrefix + "command 与 http_headers 不能同在一个表中：a"},
           Case{"command = \"c\"\nenv_http_headers = { X = \"Y\" }\n",
                mixedPrefix + "command 与 env_http_headers 不能同在一个表中：a"},
           Case{"url = \"https://x.test\"\nbearer_token_env_var = \"T\"\nhttp_headers = { X = \"y\" }\n",
                "ok"},
           Case{"command = \"c\"\nargs = [\"x\"]\nenv_vars = [\"K\"]\ncwd = \"/\"\nenv = { K = \"v\" }\n",
                "ok"},
       }) {
    SCOPED_TRACE(example.table);
    EXPECT_EQ(mcpOutcome([&] {
                // The case supplies only the table's body; the header makes it server a, the one
                // the check is asked about.
                check.verify("[mcp_servers.a]\n" + example.table, "a", CodexTomlCheck::Expect::serverPresent);
              }),
              example.outcome);
  }
}

// The checks judge the trimmed command and arguments; the file gets those, as a new entry would.
TEST_F(MCPExistingEditWriteTest, AnEditWritesTheNormalisedCommandAndArguments) {
  // Trimming gives "--x", an empty string and "--y". The empty one is dropped, so the file must
  // end up with two arguments, not three.
  const std::vector<std::string> typed = {" --x ", "  ", "\t--y"};
  // Both hosts run through the same draft, because each has its own writer and either could pass
  // on the raw text.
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
      // The Codex text is compared as a whole, while the Claude Code file below is parsed first,
      // so its layout does not matter there.
      EXPECT_EQ(content, "[mcp_servers.a]\ncommand = \"/usr/bin/a\"\nargs = [\"--x\", \"--y\"]\n");
    } else {
      const Json entry = claudejson::parseExact(content).at("mcpServers").at("a");
      EXPECT_EQ(entry.at("command"), "/usr/bin/a");
      EXPECT_EQ(entry.at("args"), Json({"--x", "--y"}));
    }
  }
}

// Builds the note for one lost value from the fixed text around it. The key is given with its
// section and in the file's own spelling, such as env.K or headers.AUTHORIZATION.
std::string droppedValue(const std::string& key) {
  return std::string(kDroppedValueNoteHead) + key + kDroppedValueNoteTail;
}

// Claude Code keeps the value the user gave a name that stays; a new name refers to itself, as in a new
// entry. A value the user wrote for a name that goes is named in the plan's notes.
TEST_F(MCPExistingEditWriteTest, AClaudeEditWritesTheDraftedEnvironmentNames) {
  struct Case {
    const char* why;
    Json env;  // null: the entry has none
    std::vector<std::string> names;
    Json written;  // null: the entry has none
    std::vector<std::string> notes = {};
  };
  // Taking K away loses "v", which only the file held, so a note names env.K. Taking away K =
  // "${K}" loses nothing, since that is only a reference to the variable, and no note is given.
  // The value of L is kept as "x" in both cases and not turned into a reference.
  for (const Case& example : {
           Case{"a name added beside a value", {{"K", "v"}}, {"K", "L"}, {{"K", "v"}, {"L", "${L}"}}},
           Case{"a name taken away", {{"K", "v"}, {"L", "x"}}, {"L"}, {{"L", "x"}}, {droppedValue("env.K")}},
           Case{"a reference taken away", {{"K", "${K}"}, {"L", "x"}}, {"L"}, {{"L", "x"}}},
           Case{"no names drafted: the entry keeps its own", {{"K", "v"}}, {}, {{"K", "v"}}},
           Case{"a first name", nullptr, {"K"}, {{"K", "${K}"}}},
       }) {
    SCOPED_TRACE(example.why);
    const MCPConfigurationTarget target = claudeUserTarget();
    Json entry = {{"command", "old"}};
    // A case without env leaves the key out altogether, so that the edit has to create it.
    if (!example.env.is_null()) entry["env"] = example.env;
    // A key beside mcpServers shows that the rest of the file survives the edit.
    writeFile(target.configPath(), Json{{"mcpServers", {{"a", entry}}}, {"other", 1}}.dump());
    const MCPObservedServer seen = manager().inspect(target).servers.at(0);
    const MCPConfigurationDraft draft =
        mcpDraft("a", target.host, target.scope, "stdio", "old", {}, example.names);
    const MCPConfigEditResult edit = manager().makeExistingEdit(target, seen, draft, false);
    const Json written = claudejson::parseExact(edit.content);
    const Json& after = written.at("mcpServers").at("a");
    // A missing env is turned into null, so it compares with the expected value in the same way as
    // one that is there.
    EXPECT_EQ(after.contains("env") ? after.at("env") : Json(nullptr), example.written);
    EXPECT_EQ(written.at("other"), 1);
    EXPECT_EQ(edit.notes, example.notes);
  }
}

// Claude Code sends an HTTP server's token only from an Authorization header (any spelling of the name) and
// never sends its "env". Whatever form the entry had, an edit that ends with one token variable writes the one
// header the plan names and no "env"; a value the user wrote that goes is named in the notes; other headers
// stay.
TEST_F(MCPExistingEditWriteTest, AClaudeHTTPEditWritesTheOneHeaderThePlanNames) {
  // The one form written for a token variable: the usual capitals in the header's name, and a
  // reference to the variable instead of its value.
  const Json bearerX = {{"Authorization", "Bearer ${X}"}};
  struct Case {
    const char* why;
    Json entry;  // beside "type" and "url"
    std::vector<std::string> names;
    std::vector<std::string> listed;  // the entry's names as read
    // The type and the new address are added before comparing, so a case states only what depends
    // on the token.
    Json written;                     // the entry's "headers" and "env" after the edit
    std::vector<std::string> notes = {};
  };
  // A header holding a reference lists its variable, whereas "Bearer sk-live" lists none, and
  // replacing it gives a note because the written token is lost. Of two spellings with A and B
  // only A is listed, and drafting X leaves a single header. With A and B in env and no name
  // drafted there is no one variable to write, so env stays as it was.
  for (const Case& example : {
           Case{"the earlier form, address only", {{"env", {{"X", "${X}"}}}}, {}, {"X"}, {{"headers", bearerX}}},
           Case{"the earlier form, its name drafted again", {{"env", {{"X", "${X}"}}}}, {"X"}, {"X"},
                {{"headers", bearerX}}},
           Case{"the earlier form, another name", {{"env", {{"X", "${X}"}}}, {"headers", {{"X-Team", "a"}}}},
                {"T"}, {"X"}, {{"headers", {{"Authorization", "Bearer ${T}"}, {"X-Team", "a"}}}}},
           Case{"the earlier form beside the header", {{"env", {{"X", "${X}"}}}, {"headers", bearerX}}, {}, {"X"},
                {{"headers", bearerX}}},
           Case{"a value written into env", {{"env", {{"X", "tok-123"}}}}, {}, {"X"}, {{"headers", bearerX}},
                {droppedValue("env.X")}},
           Case{"a lower-case header, address only", {{"headers", {{"authorization", "Bearer ${X}"}}}}, {}, {"X"},
                {{"headers", bearerX}}},
           Case{"a lower-case header, a new name", {{"headers", {{"authorization", "Bearer ${OLD}"}}}}, {"X"},
                {"OLD"}, {{"headers", bearerX}}},
           Case{"a written token, a name drafted", {{"headers", {{"AUTHORIZATION", "Bearer sk-live"}}}}, {"X"}, {},
                {{"headers", bearerX}}, {droppedValue("headers.AUTHORIZATION")}},
           Case{"two spellings", {{"headers", {{"Authorization", "Bearer ${A}"}, {"authorization", "Bearer ${B}"}}}},
                {"X"}, {"A"}, {{"headers", bearerX}}},
           Case{"two names: nothing to write", {{"env", {{"A", "${A}"}, {"B", "${B}"}}}}, {}, {"A", "B"},
                {{"env", {{"A", "${A}"}, {"B", "${B}"}}}}},
       }) {
    SCOPED_TRACE(example.why);
    const MCPConfigurationTarget target = claudeUserTarget();
    Json entry = example.entry;
    entry["type"] = "http";
    entry["url"] = "https://old.example/mcp";
    writeFile(target.configPath(), Json{{"mcpServers", {{"a", entry}}}}.dump());
    const MCPObservedServer seen = manager().inspect(target).servers.at(0);
    // Checked before the edit, because these are the names an edit without drafted names falls
    // back on: the earlier form with X in env and nothing drafted still ends with a header for X.
    EXPECT_EQ(seen.envKeys, example.listed);
    // The address changes in every case, so even those that draft no names make a real edit.
    const MCPConfigurationDraft draft =
        mcpDraft("a", target.host, target.scope, "streamable-http", "https://new.example/mcp", {}, example.names);
    const MCPConfigEditResult edit = manager().makeExistingEdit(target, seen, draft, false);
    Json expected = example.written;
    expected["type"] = "http";
    expected["url"] = "https://new.example/mcp";
    // The whole entry is compared, so a leftover env or a second spelling of the header would fail
    // the case.
    EXPECT_EQ(claudejson::parseExact(edit.content).at("mcpServers").at("a"), expected);
    EXPECT_EQ(edit.notes, example.notes);
  }
}

}  // namespace
}  // namespace lumarc
