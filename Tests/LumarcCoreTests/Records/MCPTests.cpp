#include <gtest/gtest.h>

#include "LumarcCore/Records/MCP.hpp"

namespace lumarc {
namespace {

// The messages, named for readability of the tables below.
const std::string kName = "名称只能包含字母、数字、点、下划线或连字符。";
const std::string kTransport = "请选择 stdio 或 streamable-http 连接方式。";
const std::string kCommand = "请填写启动命令。";
const std::string kAddress = "请填写服务地址。";
const std::string kNotURL = "请填写本机启动命令，而不是网址。";
const std::string kScheme = "请填写以 http:// 或 https:// 开头的服务地址。";
const std::string kCredentials = "请移除服务地址中的用户名和密码。";
const std::string kArgument = "启动参数中有换行或空字符，请删除后重试。";
const std::string kEnvironment =
    "请只填环境变量名称，不要填密钥值；名称使用字母、数字和下划线，且不能以数字开头。";
const std::string kOneToken = "Codex 的 HTTP 连接只能指定一个令牌环境变量。";
const std::string kNoncharacter = "命令、地址或参数中有 Unicode 非字符，请删除后重试。";

MCPConfigurationDraft stdioDraft() {
  return {"files",          MCPHost::codex, MCPConfigurationScope::user, "stdio", "npx",
          {"-y", "server"}, {"API_TOKEN"}};
}

MCPConfigurationDraft httpDraft(std::string address) {
  return {"remote",
          MCPHost::claudeCode,
          MCPConfigurationScope::project,
          "streamable-http",
          std::move(address),
          {},
          {}};
}

TEST(MCPHost, CasesRawValuesAndDisplayNames) {
  ASSERT_EQ(kAllMCPHosts.size(), 2u);
  EXPECT_EQ(kAllMCPHosts[0], MCPHost::codex);
  EXPECT_EQ(kAllMCPHosts[1], MCPHost::claudeCode);
  EXPECT_EQ(toString(MCPHost::codex), "codex");
  EXPECT_EQ(toString(MCPHost::claudeCode), "claude-code");
  EXPECT_EQ(displayName(MCPHost::codex), "Codex");
  EXPECT_EQ(displayName(MCPHost::claudeCode), "Claude Code");
  EXPECT_EQ(parseMCPHost("claude-code"), MCPHost::claudeCode);
  for (const char* text : {"Codex", "claude_code", " codex", "claudeCode", ""}) {
    EXPECT_EQ(parseMCPHost(text), std::nullopt) << text;
    EXPECT_THROW(json::decode<MCPHost>(Json(text)), JsonDecodeError) << text;
  }
}

TEST(MCPConfigurationScope, CasesRawValuesAndDisplayNames) {
  EXPECT_EQ(kAllMCPConfigurationScopes[0], MCPConfigurationScope::project);
  EXPECT_EQ(kAllMCPConfigurationScopes[1], MCPConfigurationScope::user);
  EXPECT_EQ(displayName(MCPConfigurationScope::project), "项目");
  EXPECT_EQ(displayName(MCPConfigurationScope::user), "用户");
  EXPECT_EQ(parseMCPConfigurationScope("user"), MCPConfigurationScope::user);
  EXPECT_EQ(parseMCPConfigurationScope("User"), std::nullopt);
  EXPECT_EQ(parseMCPConfigurationScope("local"), std::nullopt);
}

TEST(MCPConfigurationTarget, ConfigPathIsStandardised) {
  struct Case {
    std::string root, relative, expected;
  };
  const std::vector<Case> cases = {
      {"/work/project", ".mcp.json", "/work/project/.mcp.json"},
      {"/work/project/", ".mcp.json", "/work/project/.mcp.json"},
      {"/work/project", "./sub/../.mcp.json", "/work/project/.mcp.json"},
      {"/home/u/.codex", "config.toml", "/home/u/.codex/config.toml"},
      {"/work/project", "../other/.mcp.json", "/work/other/.mcp.json"},
      {"/work/project", "/.mcp.json", "/work/project/.mcp.json"},
  };
  for (const auto& c : cases) {
    const MCPConfigurationTarget target{MCPHost::claudeCode, MCPConfigurationScope::project, c.root,
                                        c.relative};
    EXPECT_EQ(target.configPath(), c.expected) << c.root << " + " << c.relative;
  }
}

TEST(MCPConfigurationTarget, JsonRoundTripAndRequiredKeys) {
  const MCPConfigurationTarget target{MCPHost::claudeCode, MCPConfigurationScope::user, "/home/u",
                                      ".claude.json"};
  const Json encoded = target;
  EXPECT_EQ(json::writeCompactSorted(encoded),
            R"({"host":"claude-code","relativePath":".claude.json","rootPath":"/home/u","scope":"user"})");
  EXPECT_EQ(json::decode<MCPConfigurationTarget>(encoded), target);
  for (const char* key : {"host", "scope", "rootPath", "relativePath"}) {
    Json missing = encoded;
    missing.erase(key);
    EXPECT_THROW(json::decode<MCPConfigurationTarget>(missing), JsonDecodeError) << key;
  }
}

TEST(MCPConfigurationDraft, NormalisationTrimsDropsEmptiesAndSortsEnvironmentNames) {
  const MCPConfigurationDraft draft{" \n name\t",
                                    MCPHost::codex,
                                    MCPConfigurationScope::user,
                                    " stdio ",
                                    "  npx \n",
                                    {" -y ", "   ", "b", "b", "\n"},
                                    {" ZETA", "ALPHA", "", "ZETA ", "  ", "BETA"}};
  const MCPConfigurationDraft normalized = draft.normalized();
  EXPECT_EQ(normalized.name, "name");
  EXPECT_EQ(normalized.transport, " stdio ");  // never trimmed
  EXPECT_EQ(normalized.commandOrURL, "npx");
  EXPECT_EQ(normalized.args, (std::vector<std::string>{"-y", "b", "b"}));
  EXPECT_EQ(normalized.envKeys, (std::vector<std::string>{"ALPHA", "BETA", "ZETA"}));
  EXPECT_EQ(draft.name, " \n name\t");  // the receiver is unchanged
}

TEST(MCPConfigurationDraft, ValidationMessagesSortedOrEndingAtTheAddress) {
  struct Case {
    std::string label;
    MCPConfigurationDraft draft;
    std::vector<std::string> expected;
  };
  auto with = [](MCPConfigurationDraft draft, auto change) {
    change(draft);
    return draft;
  };
  const std::vector<Case> cases = {
      {"valid stdio", stdioDraft(), {}},
      {"valid http", httpDraft("https://mcp.example.com/v1"), {}},
      {"upper-case scheme passes", httpDraft("HTTPS://mcp.example.com"), {}},
      {"http with port and IPv6 host", httpDraft("http://[::1]:8080/mcp"), {}},
      {"trimmed name passes", with(stdioDraft(), [](auto& d) { d.name = "  files\n"; }), {}},
      {"64 characters", with(stdioDraft(), [](auto& d) { d.name = "a" + std::string(63, 'b'); }), {}},
      {"65 characters", with(stdioDraft(), [](auto& d) { d.name = "a" + std::string(64, 'b'); }), {kName}},
      {"leading dot", with(stdioDraft(), [](auto& d) { d.name = ".files"; }), {kName}},
      {"leading underscore", with(stdioDraft(), [](auto& d) { d.name = "_files"; }), {kName}},
      {"leading hyphen", with(stdioDraft(), [](auto& d) { d.name = "-files"; }), {kName}},
      {"inner space", with(stdioDraft(), [](auto& d) { d.name = "my files"; }), {kName}},
      {"non-ASCII letter", with(stdioDraft(), [](auto& d) { d.name = "fïles"; }), {kName}},
      {"name of spaces", with(stdioDraft(), [](auto& d) { d.name = "   "; }), {kName}},
      {"unknown transport", with(stdioDraft(), [](auto& d) { d.transport = "sse"; }), {kTransport}},
      {"spaced transport, empty command",
       with(stdioDraft(),
            [](auto& d) {
              d.transport = " stdio";
              d.commandOrURL = " ";
            }),
       {kAddress, kTransport}},
      {"stdio without command", with(stdioDraft(), [](auto& d) { d.commandOrURL = " \n"; }), {kCommand}},
      {"stdio with web address",
       with(stdioDraft(), [](auto& d) { d.commandOrURL = "https://x.example"; }),
       {kNotURL}},
      {"http without address, bad name",
       with(httpDraft(""),
            [](auto& d) {
              d.name = "bad name";
              d.args = {"a\nb"};
            }),
       {kName, kAddress, kScheme}},
      {"ftp scheme ends the checks",
       with(httpDraft("ftp://files.example"), [](auto& d) { d.envKeys = {"1BAD"}; }),
       {kScheme}},
      {"no host", httpDraft("http:///path"), {kScheme}},
      {"no scheme", httpDraft("mcp.example.com/v1"), {kScheme}},
      {"not a URL", httpDraft("http://exa mple.com"), {kScheme}},
      {"user name", httpDraft("https://alice@mcp.example.com"), {kCredentials}},
      {"user and password, later checks still run",
       with(httpDraft("https://alice:secret@mcp.example.com"), [](auto& d) { d.envKeys = {"bad-name"}; }),
       {kEnvironment, kCredentials}},
      {"line feeds reported once",
       with(stdioDraft(),
            [](auto& d) {
              d.args = {"a\nb", "c\nd", "ok"};
            }),
       {kArgument}},
      {"NUL in argument",
       with(stdioDraft(), [](auto& d) { d.args = {std::string("a\0b", 3)}; }),
       {kArgument}},
      {"carriage return alone is fine", with(stdioDraft(), [](auto& d) { d.args = {"a\rb"}; }), {}},
      {"spaces-only argument removed",
       with(stdioDraft(),
            [](auto& d) {
              d.args = {"  ", "\n"};
            }),
       {}},
      {"good environment names",
       with(stdioDraft(),
            [](auto& d) {
              d.envKeys = {"_X", "a1", "API_TOKEN", "API_TOKEN", ""};
            }),
       {}},
      {"environment name starting with digit",
       with(stdioDraft(), [](auto& d) { d.envKeys = {"1X"}; }),
       {kEnvironment}},
      {"environment name with hyphen",
       with(stdioDraft(),
            [](auto& d) {
              d.envKeys = {"A-B", "C=D"};
            }),
       {kEnvironment}},
      {"environment name of 128",
       with(stdioDraft(), [](auto& d) { d.envKeys = {std::string(128, 'A')}; }),
       {}},
      {"environment name of 129",
       with(stdioDraft(), [](auto& d) { d.envKeys = {std::string(129, 'A')}; }),
       {kEnvironment}},
      {"steps 1 and 4 sorted",
       with(stdioDraft(),
            [](auto& d) {
              d.name = "";
              d.commandOrURL = "http://x";
            }),
       {kName, kNotURL}},
      {"everything wrong, sorted",
       with(stdioDraft(),
            [](auto& d) {
              d.name = "?";
              d.commandOrURL = "";
              d.args = {"\n\n", "x\ny"};
              d.envKeys = {"9"};
            }),
       {kName, kArgument, kEnvironment, kCommand}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.draft.validationIssues(), c.expected) << c.label;
  }
}

// Codex sends one variable as an HTTP server's bearer token, so a second name would be dropped without the
// user knowing; and a noncharacter would not reach a host file as drafted (a JSON writer escapes it, a TOML
// reader may refuse it).
TEST(MCPConfigurationDraft, TokenVariablesOfCodexHTTPAndNoncharactersAreRefused) {
  struct Case {
    std::string label;
    MCPConfigurationDraft draft;
    std::vector<std::string> expected;
  };
  auto codexHTTP = [](std::vector<std::string> envKeys) {
    MCPConfigurationDraft draft = httpDraft("https://mcp.example.com");
    draft.host = MCPHost::codex;
    draft.scope = MCPConfigurationScope::user;
    draft.envKeys = std::move(envKeys);
    return draft;
  };
  auto withArgs = [](MCPConfigurationDraft draft, std::vector<std::string> args) {
    draft.args = std::move(args);
    return draft;
  };
  auto withCommand = [](MCPConfigurationDraft draft, std::string command) {
    draft.commandOrURL = std::move(command);
    return draft;
  };
  auto withNames = [](MCPConfigurationDraft draft, std::vector<std::string> envKeys) {
    draft.envKeys = std::move(envKeys);
    return draft;
  };
  MCPConfigurationDraft claudeStdio = stdioDraft();
  claudeStdio.host = MCPHost::claudeCode;
  const std::vector<Case> cases = {
      {"Codex http, no token variable", codexHTTP({}), {}},
      {"Codex http, one token variable", codexHTTP({"GH_TOKEN"}), {}},
      {"Codex http, one name twice", codexHTTP({"GH_TOKEN", " GH_TOKEN"}), {}},
      {"Codex http, two names", codexHTTP({"B_TOKEN", "A_TOKEN"}), {kOneToken}},
      {"Codex http, two names, one bad", codexHTTP({"A_TOKEN", "1BAD"}), {kOneToken, kEnvironment}},
      {"Codex stdio keeps several names", withNames(stdioDraft(), {"A", "B", "C"}), {}},
      {"Claude Code http, one token variable", withNames(httpDraft("https://mcp.example.com"), {"A"}), {}},
      {"Claude Code http, two names: one bearer token only",
       withNames(httpDraft("https://mcp.example.com"), {"A", "B"}),
       {"Claude Code 的 HTTP 连接只能指定一个令牌环境变量。"}},
      {"U+FDD0 and hex digits in an argument",
       withArgs(claudeStdio, {"\xEF\xB7\x90"
                              "d83d"}),
       {kNoncharacter}},
      {"U+FDEF in the command", withCommand(stdioDraft(), "node\xEF\xB7\xAF"), {kNoncharacter}},
      {"U+FFFE in an argument", withArgs(stdioDraft(), {"a\xEF\xBF\xBE"}), {kNoncharacter}},
      {"U+FFFF in an argument", withArgs(claudeStdio, {"\xEF\xBF\xBF"}), {kNoncharacter}},
      {"U+1FFFE in an argument", withArgs(stdioDraft(), {"\xF0\x9F\xBF\xBE"}), {kNoncharacter}},
      {"U+10FFFF in an argument", withArgs(stdioDraft(), {"\xF4\x8F\xBF\xBF"}), {kNoncharacter}},
      {"U+FDCF and U+FDF0 are characters", withArgs(stdioDraft(), {"\xEF\xB7\x8F\xEF\xB7\xB0"}), {}},
      {"U+FFFD is a character", withArgs(stdioDraft(), {"\xEF\xBF\xBD"}), {}},
      {"noncharacters reported once beside other issues",
       withArgs(withCommand(stdioDraft(), "x\xEF\xB7\x90"), {"\xEF\xBF\xBF", "a\nb"}),
       {kArgument, kNoncharacter}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.draft.validationIssues(), c.expected) << c.label;
  }
}

TEST(MCPConfigurationDraft, JsonRequiresEverySevenKeys) {
  const MCPConfigurationDraft draft = stdioDraft();
  const Json encoded = draft;
  EXPECT_EQ(json::writeCompactSorted(encoded),
            R"({"args":["-y","server"],"commandOrURL":"npx","envKeys":["API_TOKEN"],"host":"codex",)"
            R"("name":"files","scope":"user","transport":"stdio"})");
  EXPECT_EQ(json::decode<MCPConfigurationDraft>(encoded), draft);
  for (const char* key : {"name", "host", "scope", "transport", "commandOrURL", "args", "envKeys"}) {
    Json missing = encoded;
    missing.erase(key);
    EXPECT_THROW(json::decode<MCPConfigurationDraft>(missing), JsonDecodeError) << key;
  }
  Json capitalHost = encoded;
  capitalHost["host"] = "Codex";
  EXPECT_THROW(json::decode<MCPConfigurationDraft>(capitalHost), JsonDecodeError);
}

TEST(MCPConfigurationDraft, PresetIDJoinsHostScopeAndUntrimmedName) {
  MCPConfigurationDraft draft = stdioDraft();
  draft.name = " files ";
  EXPECT_EQ(draft.presetID(), "codex:user: files ");
  draft.host = MCPHost::claudeCode;
  draft.scope = MCPConfigurationScope::project;
  draft.name = "a:b";
  EXPECT_EQ(draft.presetID(), "claude-code:project:a:b");
}

TEST(MCPConfigurationError, CodesAndMessages) {
  struct Case {
    MCPConfigurationError error;
    MCPConfigurationError::Case kind;
    std::string code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {MCPConfigurationError::unsupportedTarget("codex/project"),
       MCPConfigurationError::Case::unsupportedTarget, "MCP_CONFIG_TARGET_UNSUPPORTED",
       "不支持的 MCP 配置目标：codex/project"},
      {MCPConfigurationError::invalidDraft("x"), MCPConfigurationError::Case::invalidDraft,
       "MCP_CONFIG_DRAFT_INVALID", "MCP 配置草稿无效：x"},
      {MCPConfigurationError::configConflict("files"), MCPConfigurationError::Case::configConflict,
       "MCP_CONFIG_CONFLICT", "已有同名 MCP Server 且不属于管理器，拒绝覆盖：files"},
      {MCPConfigurationError::configCorrupt("/a"), MCPConfigurationError::Case::configCorrupt,
       "MCP_CONFIG_CORRUPT", "MCP 配置无法安全解析：/a"},
      {MCPConfigurationError::rootMissing("/r"), MCPConfigurationError::Case::rootMissing,
       "MCP_CONFIG_ROOT_MISSING", "MCP 配置根目录不存在：/r"},
      {MCPConfigurationError::unsafePath("/p"), MCPConfigurationError::Case::unsafePath, "PATH_OUTSIDE_ROOT",
       "MCP 配置路径不安全：/p"},
      {MCPConfigurationError::notOwned("s"), MCPConfigurationError::Case::notOwned, "MCP_CONFIG_NOT_OWNED",
       "MCP Server 不由当前管理器拥有，不能修改：s"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.kind(), c.kind);
    EXPECT_EQ(c.error.code(), c.code);
    EXPECT_EQ(c.error.errorDescription(), c.message);
    EXPECT_STREQ(c.error.what(), c.message.c_str());
  }
  EXPECT_EQ(MCPConfigurationError::configConflict("a"), MCPConfigurationError::configConflict("a"));
  EXPECT_FALSE(MCPConfigurationError::configConflict("a") == MCPConfigurationError::configConflict("b"));
  EXPECT_FALSE(MCPConfigurationError::configConflict("a") == MCPConfigurationError::configCorrupt("a"));
}

}  // namespace
}  // namespace lumarc
