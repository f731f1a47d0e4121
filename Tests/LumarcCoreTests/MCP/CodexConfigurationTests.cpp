// Codex's config.toml at text level: which tables are servers and what is read of them, the small line
// readers, and the conflict and TOML checks around a write. Whole-file in/out pairs are golden files
// (MCPGoldenFileTests.cpp).

#include <gtest/gtest.h>

#include <string>

#include "LumarcCore/MCP/CodexText.hpp"
#include "LumarcCoreTests/MCP/MCPTestSupport.hpp"

namespace lumarc {
namespace {

using Manager = MCPConfigurationManager;
using testing::mcpOutcome;

// The tests pass the configuration text themselves; this target supplies the path that shows up in
// listed servers and in error messages.
const MCPConfigurationTarget kTarget{MCPHost::codex, MCPConfigurationScope::user, "/h/.codex", "config.toml"};

// Builds an expected row for kTarget, so its path must stay equal to the target's folder and file
// name joined. Arguments are given as a count and variables as names, in sorted order, because the
// comparison covers both.
MCPObservedServer server(std::string name, std::string transport, std::string command, int arguments,
                         std::vector<std::string> envKeys = {}, bool managed = false) {
  return MCPObservedServer(MCPHost::codex, MCPConfigurationScope::user, std::move(name), std::move(transport),
                           std::move(command), arguments, std::move(envKeys), "/h/.codex/config.toml",
                           managed);
}

// Sets the flag and the names of the settings behind it together, since a row that differs in
// either one is unequal. For a password inside an address the setting is "url".
MCPObservedServer withPlainTextCredential(MCPObservedServer observed, std::vector<std::string> entries) {
  observed.plainTextCredential = true;
  observed.plainTextEntries = std::move(entries);
  return observed;
}

TEST(CodexConfigurationRead, ListsTheServerTablesItCanRead) {
  // The table dup is defined twice, which TOML forbids, so this text can only be read line by
  // line. That matters for the values spread over several lines: compare multi here with spread in
  // the next test, whose text does parse.
  const std::string text = R"(model = "o3"

[mcp_servers."acme.docs"]   # quoted key
command = "acme"
args = ["serve", "--port", "1"]

[mcp_servers.nospace]
command="x"

[mcp_servers.literal]
command = 'x'

[mcp_servers.commented]
command = "x" # trailing

[mcp_servers.both]
command = "both-cmd"
url = "https://both.example"

[mcp_servers.multi]
command = "multi"
args = [
  "a",
]

[mcp_servers.empty-args]
command = "e"
args = []

[mcp_servers.subenv]
command = "s"
[mcp_servers.subenv.env]
HIDDEN = "x"

[mcp_servers.http]
url = "https://user:pw@mcp.example.com"
bearer_token_env_var = "HTTP_TOKEN"
env = { "QUOTED" = "v", 'single' = "w", HTTP_TOKEN = "${HTTP_TOKEN}" }

[mcp_servers.computer-use]
command = "cu"

  [mcp_servers.node_repl]
command = "nr"

# lumarc:begin mcp name=dup schema=1
[mcp_servers.dup]
command = "first"
# lumarc:end mcp name=dup
[mcp_servers.dup]
command = "second"

[mcp_servers.a.b]
command = "sub"
)";
  // Rows are sorted by name, not by place in the file. The tables nospace, literal, computer-use,
  // node_repl and a.b are absent. In both, the url decides the transport while the command is
  // still what is shown. The second dup lies outside the markers yet counts as managed, because
  // its name has a managed block. HTTP_TOKEN is named twice in its table and listed once, and
  // multi has 0 arguments because its array does not close on its first line.
  const std::vector<MCPObservedServer> expected = {
      server("acme.docs", "stdio", "acme", 3),
      server("both", "streamable-http", "both-cmd", 0),
      // A comment after the command is no part of it.
      server("commented", "stdio", "x", 0),
      server("dup", "stdio", "first", 0, {}, true),
      server("dup", "stdio", "second", 0, {}, true),
      server("empty-args", "stdio", "e", 0),
      withPlainTextCredential(
          server("http", "streamable-http", "https://user:<已隐藏>@mcp.example.com", 0, {"HTTP_TOKEN", "QUOTED", "single"}),
          {"url"}),
      server("multi", "stdio", "multi", 0),
      server("subenv", "stdio", "s", 0),
  };
  EXPECT_EQ(Manager::parseCodex(text, kTarget), expected);
  EXPECT_TRUE(Manager::parseCodex("", kTarget).empty());
}

// Expects text with bare line feeds: "a\n" becomes "a\r\n", but a line that already ended in CRLF
// would get a second carriage return. The write tests use it for the input and the expected output
// alike.
std::string withCrlf(std::string_view text) {
  std::string converted;
  for (const char c : text) {
    if (c == '\n') converted.push_back('\r');
    converted.push_back(c);
  }
  return converted;
}

// Codex forwards a variable of the user's environment only when it is named in `env_vars`; `env` values are
// literal. Entries written with self-references in `env` and those written with `env_vars` name the same
// variables, and both stay the system's own.
TEST(CodexConfigurationRead, EnvironmentNamesFromEveryForm) {
  const std::string text = R"(# lumarc:begin mcp name=old-form schema=1
[mcp_servers.old-form]
command = "uvx"
env = { A_KEY = "${A_KEY}" }
# lumarc:end mcp name=old-form
# lumarc:begin mcp name=new-form schema=1
[mcp_servers.new-form]
command = "uvx"
env_vars = ["A_KEY"]
# lumarc:end mcp name=new-form
[mcp_servers.mixed]
url = "https://mixed.example"
bearer_token_env_var = "TOKEN"
env_vars = ["B", 'C', "TOKEN"]
env = { D = "literal" }
[mcp_servers.spread]
command = "s"
env_vars = [
  "HIDDEN",
]
)";
  // TOKEN appears both as the bearer variable and in env_vars, and is listed once. D is listed by
  // name although its value is a literal. The two managed entries give the same names from
  // different settings.
  const std::vector<MCPObservedServer> expected = {
      server("mixed", "streamable-http", "https://mixed.example", 0, {"B", "C", "D", "TOKEN"}),
      server("new-form", "stdio", "uvx", 0, {"A_KEY"}, true),
      server("old-form", "stdio", "uvx", 0, {"A_KEY"}, true),
      // The file parses, so a list spread over lines is read whole, as Codex reads it.
      server("spread", "stdio", "s", 0, {"HIDDEN"}),
  };
  EXPECT_EQ(Manager::parseCodex(text, kTarget), expected);
}

// A file saved with Windows line ends reads exactly like the same file with line feeds.
TEST(CodexConfigurationRead, ACrlfFileReadsLikeItsLfForm) {
  const std::string text = R"(model = "o3"

# lumarc:begin mcp name=docs schema=1
[mcp_servers.docs]
command = "uvx"
args = ["docs-mcp"]
env_vars = ["DOCS_TOKEN"]
# lumarc:end mcp name=docs

[mcp_servers.github]   # user's own
command = "npx"
args = ["-y", "server-github"]
env = { GITHUB_TOKEN = "x" }

[mcp_servers.remote]
url = "https://remote.example/mcp"
bearer_token_env_var = "REMOTE_TOKEN"
)";
  const std::vector<MCPObservedServer> lf = Manager::parseCodex(text, kTarget);
  // Without this check two empty lists would compare equal, and the test would pass with nothing
  // read.
  ASSERT_EQ(lf.size(), 3u);
  EXPECT_EQ(Manager::parseCodex(withCrlf(text), kTarget), lf);
}

TEST(CodexConfigurationRead, ServerTableHeaders) {
  struct Case {
    std::string line;
    std::optional<std::string> name;
  };
  // This reader knows only the plain header forms. A bare dot starts a nested table, so a.b is
  // refused while the quoted "a.b" is one name, and a name may have 64 characters but not 65.
  // Being refused here does not make a name free: the write test below still finds a server under
  // [mcp_servers.'docs'] or [ mcp_servers . docs ].
  for (const Case& example : {
           Case{"[mcp_servers.docs]", "docs"},
           Case{"[mcp_servers.docs]  # comment", "docs"},
           Case{"[mcp_servers.docs]\r", "docs"},
           Case{"[mcp_servers.docs] # comment\r", "docs"},
           Case{"[mcp_servers.\"a.b\"]", "a.b"},
           Case{"[mcp_servers.\"a b\"]", std::nullopt},
           Case{"[mcp_servers.a.b]", std::nullopt},
           Case{"[mcp_servers.docs.env]", std::nullopt},
           Case{"[mcp_servers._docs]", std::nullopt},
           Case{"[mcp_servers.'docs']", std::nullopt},
           Case{"[ mcp_servers.docs ]", std::nullopt},
           Case{"[[mcp_servers.docs]]", std::nullopt},
           Case{"[mcp_servers.docs] trailing", std::nullopt},
           Case{"[mcp_servers." + std::string(64, 'a') + "]", std::string(64, 'a')},
           Case{"[mcp_servers." + std::string(65, 'a') + "]", std::nullopt},
       }) {
    EXPECT_EQ(codextext::serverHeaderName(example.line), example.name) << example.line;
  }
}

TEST(CodexConfigurationRead, LineReaders) {
  struct Value {
    std::string line;
    std::optional<std::string> value;
  };
  // No value means that the line cannot be read this way, which differs from the empty string that
  // "" gives. Text after the closing quote is accepted only as a comment, and a # inside the
  // quotes belongs to the value. With three quotes on each side only the outermost pair is
  // removed, so two remain on each side of the x.
  for (const Value& example : {
           Value{R"(command = "npx")", "npx"},
           Value{R"(command =   "a \"b\" c\\d"  )", R"(a "b" c\d)"},
           Value{R"(command = """x""")", R"(""x"")"},
           Value{R"(command = "")", ""},
           // A comment after the value is no part of it, whatever it holds.
           Value{R"(command = "x" # c)", "x"},
           Value{R"(command = "npx"  # pinned, see "docs")", "npx"},
           Value{R"(command = "a # b"  # c)", "a # b"},
           Value{R"(command = "x" y)", std::nullopt},
           Value{R"(command = 'x')", std::nullopt},
           Value{R"(command = ")", std::nullopt},
           Value{"command", std::nullopt},
       }) {
    EXPECT_EQ(Manager::tomlQuotedValue(example.line), example.value) << example.line;
  }

  struct Count {
    std::string line;
    int count;
  };
  // The count is of non-empty pieces between commas: ["a",, "b"] gives 2, and so does ["a,b"]. An
  // array that does not close on the line counts 0, even when complete items stand before the
  // break.
  for (const Count& example :
       {Count{R"(args = ["a", "b"])", 2}, Count{"args = []", 0}, Count{"args = [ ]", 0}, Count{"args = [", 0},
        Count{R"(args = ["a,b"])", 2}, Count{"args = ] [", 0}, Count{R"(args = ["a",, "b"])", 2},
        // The array ends where its own bracket closes, outside strings and comments.
        Count{R"(args = ["-y", "src/**/*.[jt]s",)", 0}, Count{R"(args = ["-y", # see [docs])", 0},
        Count{R"(args = ["src/*.[jt]s", 'x]']  # [y])", 2}, Count{R"(args = [["a"], "b"])", 2}}) {
    EXPECT_EQ(Manager::countTOMLArrayItems(example.line), example.count) << example.line;
  }

  using Keys = std::optional<std::vector<std::string>>;
  struct Env {
    std::string line;
    Keys keys;
  };
  // An empty list means a table without names, and no value means that the line is not such a
  // table. The line must begin with "env = {", spaces included, and the closing brace must be on
  // it; a longer key such as environment does not match.
  for (const Env& example : {
           Env{R"(env = { A = "${A}", "B" = "x", 'C'="y" })", Keys({"A", "B", "C"})},
           Env{"env = {}", Keys(std::vector<std::string>{})},
           Env{"env = {=D = 1, 'E'}", Keys({"D", "E"})},
           Env{"env = { =D = 1 }", Keys({""})},
           Env{"env = { A = 1", std::nullopt},
           Env{"env={ A = 1 }", std::nullopt},
           Env{"environment = { A = 1 }", std::nullopt},
       }) {
    EXPECT_EQ(Manager::tomlInlineEnvKeys(example.line), example.keys) << example.line;
  }
}

TEST(CodexConfigurationRead, WhereAValueEnds) {
  struct Case {
    std::string line;
    bool endsOnLine;
  };
  // Brackets count only outside strings and comments. In ['a]', "b\"]" the first ] sits in a
  // literal string and the second follows an escaped quote, so it is still inside the string and
  // the array stays open; one more ] closes it. Nested braces must all be closed, and a lone """
  // leaves the value open. A table header holds no open value and so ends on its line.
  for (const Case& example : {
           Case{R"(args = ["a", "b"])", true},
           Case{R"(args = ["a", "b"]  # [c)", true},
           Case{R"(args = ["-y", "mcp-glob", "src/**/*.[jt]s",)", false},
           Case{R"(args = ["-y", # see [docs])", false},
           Case{R"(args = ['a]', "b\"]")", false},
           Case{R"(args = ['a]', "b\"]"])", true},
           Case{R"(env = {)", false},
           Case{R"(env = { A = "}" })", true},
           Case{R"(env = { A = { B = "1" } })", true},
           Case{R"(env = { A = { B = "1" })", false},
           Case{R"(doc = """)", false},
           Case{R"(doc = """x""")", true},
           Case{R"(command = "npx"  # pinned [1])", true},
           Case{"args = [\"a\"]\r", true},
           Case{"[mcp_servers.a]", true},
       }) {
    EXPECT_EQ(codextext::valueEndsOnLine(example.line), example.endsOnLine) << example.line;
  }
}

TEST(CodexConfigurationWrite, AServerDefinedInAnyTomlFormIsNotOverwritten) {
  const MCPConfigurationDraft draft =
      testing::mcpDraft("docs", MCPHost::codex, MCPConfigurationScope::user, "stdio", "uvx");
  // These texts all define docs, though some do so without a header of their own: a dotted key, an
  // inline table, or a sub-table such as [mcp_servers.docs.env], which brings its parent into
  // being. Looking for the plain header alone would miss them.
  for (const std::string& text : {
           std::string("[mcp_servers]\ndocs.command = \"mine\"\n"),
           std::string("mcp_servers.docs.command = \"mine\"\n"),
           std::string("mcp_servers = { docs = { command = \"mine\" } }\n"),
           std::string("[mcp_servers.'docs']\ncommand = \"mine\"\n"),
           std::string("[ mcp_servers . docs ]\ncommand = \"mine\"\n"),
           std::string("[mcp_servers.docs.env]\nA = \"1\"\n"),
           std::string("[mcp_servers]\ndocs = { command = \"mine\" }\n"),
           std::string("[mcp_servers]\n\"docs\" = {\n  command = \"mine\",\n}\n"),
       }) {
    EXPECT_EQ(mcpOutcome([&] { Manager::updateCodex(text, draft, kTarget); }),
              "MCP_CONFIG_CONFLICT|已有同名 MCP Server 且不属于管理器，拒绝覆盖：docs")
        << text;
    // In a file no TOML reader accepts, its lines are searched for every form instead; a server of that name
    // is never written a second time.
    const std::string unreadable = "broken = \n" + text;
    // Only the text that writes mcp_servers as a single value starts like this. Its server names
    // cannot be told apart line by line, so the write stops with a corrupt-file error instead of
    // guessing that the name is free.
    const std::string whole = "mcp_servers = {";
    EXPECT_EQ(mcpOutcome([&] { Manager::updateCodex(unreadable, draft, kTarget); }),
              text.starts_with(whole)
                  ? "MCP_CONFIG_CORRUPT|MCP 配置无法安全解析：/h/.codex/config.toml：Codex 配置无法按 TOML "
                    "读取，且 mcp_servers 写成一个值，无法确定其中已有哪些 MCP Server；请先在原配置中修正。"
                  : "MCP_CONFIG_CONFLICT|已有同名 MCP Server 且不属于管理器，拒绝覆盖：docs")
        << unreadable;
  }
  // A name in a string, a comment or another table is no server of that name.
  for (const std::string& text : {
           std::string("broken = \nnote = \"\"\"\n[mcp_servers.docs]\n\"\"\"\n"),
           std::string("broken = \n# [mcp_servers.docs]\n[other]\ndocs.command = \"x\"\n"),
           std::string("broken = \n[mcp_servers]\nother = { docs = \"x\" }\n"),
       }) {
    // Here "ok" means only that the write was not refused; the text it produced is not compared.
    EXPECT_EQ(mcpOutcome([&] { Manager::updateCodex(text, draft, kTarget); }), "ok") << text;
  }
}

TEST(CodexConfigurationWrite, RefusesAResultCodexCouldNoLongerLoad) {
  const MCPConfigurationDraft draft =
      testing::mcpDraft("docs", MCPHost::codex, MCPConfigurationScope::user, "stdio", "uvx");
  // Another server in an inline table: a [mcp_servers.docs] header after it would define the table twice.
  EXPECT_EQ(mcpOutcome([&] {
              Manager::updateCodex("mcp_servers = { other = { command = \"x\" } }\n", draft, kTarget);
            }),
            "MCP_CONFIG_CORRUPT|MCP 配置无法安全解析：写入后 Codex 配置不再是有效的 TOML：docs");
  // The managed block's server is also defined outside it: replacing the block would define it twice.
  const std::string twice =
      "# lumarc:begin mcp name=docs schema=1\n# lumarc:end mcp name=docs\n[mcp_servers]\ndocs.command = "
      "\"x\"\n";
  // There is nothing between the markers, so the only docs in the file comes from the dotted key.
  // Filling the block would add a [mcp_servers.docs] header for a table that already exists.
  EXPECT_EQ(mcpOutcome([&] { Manager::updateCodex(twice, draft, kTarget); }),
            "MCP_CONFIG_CORRUPT|MCP 配置无法安全解析：写入后 Codex 配置不再是有效的 TOML：docs");
  // The user set a key after the end marker that the draft writes too: the refusal names that key.
  const std::string after =
      "# lumarc:begin mcp name=docs schema=1\n[mcp_servers.docs]\ncommand = \"old\"\n# lumarc:end mcp "
      "name=docs\ncommand = \"mine\"\n";
  // A marker is only a comment to TOML, so the table runs on to the next header and the command
  // after the end marker still belongs to docs. A key the draft does not write may stay there, as
  // startup_timeout_sec does in a later test.
  EXPECT_EQ(mcpOutcome([&] { Manager::updateCodex(after, draft, kTarget); }),
            "MCP_CONFIG_CORRUPT|MCP 配置无法安全解析：受管块结束标记之后还有该 MCP Server 的 command "
            "设置，与要写入的设置重复；请先在原配置中移除这一行：docs");
}

// A file that is no TOML before the edit is handled line by line alone; nothing of it is lost.
TEST(CodexConfigurationWrite, AFileThatDoesNotParseIsEditedAtTextLevel) {
  const MCPConfigurationDraft draft =
      testing::mcpDraft("docs", MCPHost::codex, MCPConfigurationScope::user, "stdio", "uvx");
  // Both lines are invalid, one for its missing value and one for its open bracket. The output is
  // therefore no valid TOML either, and the write must still go through with these bytes unchanged
  // in front of the new block.
  const std::string broken = "model = \n[unclosed\n";
  EXPECT_EQ(Manager::updateCodex(broken, draft, kTarget),
            broken +
                "\n# lumarc:begin mcp name=docs schema=1\n[mcp_servers.docs]\ncommand = \"uvx\"\n"
                "# lumarc:end mcp name=docs\n");
}

// Lines the system writes end the way the file's lines end; every other byte stays, a byte-order mark and the
// user's own keys after a block included.
TEST(CodexConfigurationWrite, WritesTheFilesOwnLineEnd) {
  const MCPConfigurationDraft draft = testing::mcpDraft("docs", MCPHost::codex, MCPConfigurationScope::user,
                                                        "stdio", "uvx", {"docs-mcp"}, {"DOCS_TOKEN"});
  // Ends with its own line feed, so the expected texts below can put whatever follows straight
  // after it.
  const std::string block =
      "# lumarc:begin mcp name=docs schema=1\n[mcp_servers.docs]\ncommand = \"uvx\"\nargs = [\"docs-mcp\"]\n"
      "env_vars = [\"DOCS_TOKEN\"]\n# lumarc:end mcp name=docs\n";
  struct Case {
    const char* why;
    std::string before;
    std::string after;
  };
  // One blank line separates an appended block from the text before it. In the first case the
  // three line feeds are the end of the model line and two blank lines: the output has the model
  // line, one blank line, the block, then the two blank lines again. The second case needs its a =
  // 1 line, because the CRLF run would otherwise hold no line end to show which kind the file
  // uses.
  for (const Case& example : {
           Case{"appended after the last line, the blank lines the file ends with kept after it",
                "model = \"o3\"\n\n\n", "model = \"o3\"\n\n" + block + "\n\n"},
           Case{"appended after a last line without a line end", "a = 1\nmodel = \"o3\"",
                "a = 1\nmodel = \"o3\"\n\n" + block},
           Case{"a managed block replaced in place",
                "a = 1\n# lumarc:begin mcp name=docs schema=1\n[mcp_servers.docs]\ncommand = \"old\"\n"
                "# lumarc:end mcp name=docs\n[b]\nc = 2\n",
                "a = 1\n" + block + "[b]\nc = 2\n"},
           Case{"a byte-order mark kept in front", "\xEF\xBB\xBFmodel = \"o3\"\n",
                "\xEF\xBB\xBFmodel = \"o3\"\n\n" + block},
           Case{"a key the user wrote after the end marker stays the server's",
                "# lumarc:begin mcp name=docs schema=1\n[mcp_servers.docs]\ncommand = \"old\"\n"
                "# lumarc:end mcp name=docs\nstartup_timeout_sec = 30\n",
                block + "startup_timeout_sec = 30\n"},
       }) {
    EXPECT_EQ(Manager::updateCodex(example.before, draft, kTarget), example.after) << example.why;
    // The expected text is converted too, so a single bare line feed in the block or in the
    // separating blank line would fail the comparison.
    EXPECT_EQ(Manager::updateCodex(withCrlf(example.before), draft, kTarget), withCrlf(example.after))
        << example.why << " (CRLF)";
  }
}

TEST(CodexConfigurationWrite, RenderedBlocks) {
  // The name n.a has a dot on purpose: the table header must quote it to keep it one name, while
  // the markers carry it bare.
  const auto draft = [](std::string transport, std::string command, std::vector<std::string> args,
                        std::vector<std::string> env) {
    return testing::mcpDraft("n.a", MCPHost::codex, MCPConfigurationScope::user, std::move(transport),
                             std::move(command), std::move(args), std::move(env));
  };
  // An HTTP server has no command line, so the arguments are dropped, and its variable is written
  // as the bearer token's name instead of in env_vars.
  EXPECT_EQ(Manager::renderCodexServer(draft("streamable-http", "https://x.example/mcp", {"ignored"}, {"A"})),
            (std::vector<std::string>{"# lumarc:begin mcp name=n.a schema=1", "[mcp_servers.\"n.a\"]",
                                      "url = \"https://x.example/mcp\"", "bearer_token_env_var = \"A\"",
                                      "# lumarc:end mcp name=n.a"}));
  // With no arguments the args line is left out altogether; an empty array is not written.
  EXPECT_EQ(Manager::renderCodexServer(draft("stdio", "uvx", {}, {"A", "B"})),
            (std::vector<std::string>{"# lumarc:begin mcp name=n.a schema=1", "[mcp_servers.\"n.a\"]",
                                      R"(command = "uvx")", R"(env_vars = ["A", "B"])",
                                      "# lumarc:end mcp name=n.a"}));
  // The expected strings are raw, so \n and \r in them are a backslash and a letter. A real line
  // break in the command would split the value over two lines and break the block, and a single
  // backslash has to come out doubled.
  EXPECT_EQ(Manager::renderCodexServer(draft("stdio", "a\nb\rc", {"x\\y"}, {})),
            (std::vector<std::string>{"# lumarc:begin mcp name=n.a schema=1", "[mcp_servers.\"n.a\"]",
                                      R"(command = "a\nb\rc")", R"(args = ["x\\y"])",
                                      "# lumarc:end mcp name=n.a"}));
}

}  // namespace
}  // namespace lumarc
