// The real Codex judges what the program writes into config.toml: for every golden input file, a table of
// drafts (a program with awkward arguments and two environment names, an HTTP server with a token variable,
// edits with and without replacing the arguments, removals, also of the file's own servers) is applied as an
// approved plan writes it, and after each `codex mcp list --json` must succeed and show the drafted server
// exactly and every other server as before. Adding and removing the program's own server gives the file's
// bytes back. The same table runs on a config.toml in TOML 1.1. A new user's first server, in a CODEX_HOME the
// approved plan creates, is listed by Codex too.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
#include "LumarcCoreTests/MCP/MCPTestSupport.hpp"
#include "LumarcCoreTests/RealHosts/GoldenMCPCases.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/RealHosts.hpp"

namespace lumarc::testing {
namespace {

namespace fs = std::filesystem;
using Servers = std::map<std::string, Json>;
using Strings = std::vector<std::string>;

const Strings kAwkwardArguments = {"two words", "a \"quote\"", "back\\slash", "tab\there", "ünïcödé 中文"};

// The servers as Codex lists them, by name; none when Codex refuses the configuration (`error` says why).
std::optional<Servers> codexServers(const fs::path& home, std::string* error) {
  RealHostRun list;
  list.host = RealHost::codex;
  list.arguments = {"mcp", "list", "--json"};
  list.home = home;
  const ProcessResult run = runRealHost(list);
  if (!run.succeeded()) {
    *error = run.standardError;
    return std::nullopt;
  }
  Servers servers;
  for (const Json& server : Json::parse(run.standardOutput)) servers[server.at("name").get<std::string>()] = server;
  return servers;
}

// A Codex home whose config.toml starts as `input`, and the drafts applied to it as approved plans write them.
class CodexMCPDrafts : public ::testing::Test {
 protected:
  void start(const std::string& input) {
    fs::create_directories(codexHome);
    // Codex's own switches go in front as keys of the root table; a byte-order mark stays first.
    const std::string mark = input.starts_with("\xEF\xBB\xBF") ? "\xEF\xBB\xBF" : "";
    original = mark + codexOfflineRootKeys() + input.substr(mark.size());
    writeFile(config(), original);
  }

  fs::path config() const { return codexHome / "config.toml"; }
  MCPConfigurationManager manager() const {
    return MCPConfigurationManager(std::nullopt, temp / "data", {{"CODEX_HOME", codexHome.string()}}, home);
  }
  MCPConfigurationTarget target() const { return manager().targets().front(); }

  // Writes what the edit makes, as an applied plan does; false when the program refuses it (nothing written).
  template <class Edit>
  bool apply(Edit&& edit) {
    try {
      const MCPConfigEditResult result = edit();
      writeFile(config(), result.content);
      notes = result.notes;
      return true;
    } catch (const MCPConfigurationError& refusal) {
      refusals.push_back(refusal.what());
      return false;
    }
  }
  bool add(const MCPConfigurationDraft& draft) {
    return apply([&] { return manager().makeEdit(target(), draft); });
  }
  bool change(const std::string& name, const std::optional<MCPConfigurationDraft>& draft,
              bool replaceArguments) {
    const std::vector<MCPObservedServer> servers = manager().inspect(target()).servers;
    const auto seen = std::find_if(servers.begin(), servers.end(),
                                   [&](const MCPObservedServer& server) { return server.name == name; });
    if (seen == servers.end()) {
      ADD_FAILURE() << name << " is not listed by the program";
      return false;
    }
    return apply([&] { return manager().makeExistingEdit(target(), *seen, draft, replaceArguments); });
  }

  // What Codex lists now: `changed` as `expected` (absent: not listed), every other server as `before`.
  void expectListed(const std::string& changed, const std::optional<Json>& expected) {
    std::string error;
    const std::optional<Servers> after = codexServers(home, &error);
    ASSERT_TRUE(after.has_value()) << "Codex refuses the configuration:\n"
                                   << error << "\n"
                                   << readFile(config());
    Servers others = *after;
    const auto found = others.find(changed);
    if (expected) {
      ASSERT_NE(found, others.end()) << changed << " is not listed\n" << readFile(config());
      EXPECT_EQ(found->second, *expected) << readFile(config());
      others.erase(found);
    } else {
      EXPECT_EQ(found, others.end()) << changed << " is still listed\n" << readFile(config());
    }
    Servers unchanged = before;
    unchanged.erase(changed);
    EXPECT_EQ(others, unchanged) << readFile(config());
  }

  // The drafted server as Codex lists it: the listing of a server of the same transport with the drafted
  // values in place.
  static Json drafted(Json listed, const MCPConfigurationDraft& draft) {
    Json& transport = listed.at("transport");
    listed["name"] = draft.name;
    if (draft.transport == "stdio") {
      transport["command"] = draft.commandOrURL;
      transport["args"] = draft.args;
      transport["env_vars"] = draft.envKeys;
    } else {
      transport["url"] = draft.commandOrURL;
      transport["bearer_token_env_var"] = draft.envKeys.empty() ? Json() : Json(draft.envKeys.front());
    }
    return listed;
  }

  void checkOwnServer(const MCPConfigurationDraft& draft, const MCPConfigurationDraft& edited);
  void checkTheFilesOwnServer(const std::string& name);
  // The draft table: the program's own servers added, edited and removed, then each of the file's own.
  void checkEveryDraft();

  TemporaryDirectory temp;
  fs::path home = temp / "home";
  fs::path codexHome = home / ".codex";
  std::string original;
  Servers before;
  std::vector<std::string> refusals;
  std::vector<std::string> notes;  // of the last edit applied
};

// The program's own server: added, edited with and then without replacing its arguments, removed.
void CodexMCPDrafts::checkOwnServer(const MCPConfigurationDraft& draft,
                                       const MCPConfigurationDraft& edited) {
  SCOPED_TRACE(draft.transport);
  if (!add(draft)) return;  // a file the program refuses to change stays as it was
  std::string error;
  const std::optional<Servers> added = codexServers(home, &error);
  ASSERT_TRUE(added.has_value()) << "Codex refuses the configuration:\n"
                                 << error << "\n"
                                 << readFile(config());
  ASSERT_TRUE(added->contains(draft.name)) << readFile(config());
  const Json shape = added->at(draft.name);
  expectListed(draft.name, drafted(shape, draft));

  ASSERT_TRUE(change(draft.name, edited, /*replaceArguments=*/true)) << refusals.back();
  MCPConfigurationDraft expected = edited;
  if (draft.transport != "stdio") expected.args = {};  // an address takes no arguments
  expectListed(draft.name, drafted(shape, expected));

  MCPConfigurationDraft commandOnly = edited;
  commandOnly.commandOrURL += draft.transport == "stdio" ? "-2" : "/2";
  commandOnly.args = {"never written"};
  ASSERT_TRUE(change(draft.name, commandOnly, /*replaceArguments=*/false)) << refusals.back();
  expected.commandOrURL = commandOnly.commandOrURL;
  expectListed(draft.name, drafted(shape, expected));

  ASSERT_TRUE(change(draft.name, std::nullopt, false)) << refusals.back();
  expectListed(draft.name, std::nullopt);
  EXPECT_EQ(readFile(config()), original) << "adding and removing the program's server gives the bytes back";
}

// One of the file's own servers: edited (the arguments replaced, or for an address with the box ticked),
// then, from the original file, removed.
void CodexMCPDrafts::checkTheFilesOwnServer(const std::string& name) {
  SCOPED_TRACE(name);
  const Json& listed = before.at(name);
  const bool stdio = listed.at("transport").at("type") == "stdio";
  MCPConfigurationDraft draft =
      mcpDraft(name, MCPHost::codex, MCPConfigurationScope::user, stdio ? "stdio" : "streamable-http",
               stdio ? "/opt/edited/run tool" : "https://edited.example.test/mcp", {"--edited", "ünï"});
  if (change(name, draft, /*replaceArguments=*/true)) {
    Json expected = listed;
    expected["transport"][stdio ? "command" : "url"] = draft.commandOrURL;
    if (stdio) expected["transport"]["args"] = draft.args;
    if (!notes.empty()) {
      // The edit also moved the environment form earlier versions wrote (the plan says so): Codex now
      // forwards those names.
      expected["transport"]["env"] = nullptr;
      expected["transport"]["env_vars"] = listed.at("transport").at("env").is_object()
                                              ? Json(Strings{})
                                              : listed.at("transport").at("env_vars");
      for (const auto& [variable, value] : listed.at("transport").at("env").items())
        expected["transport"]["env_vars"].push_back(variable);
    }
    expectListed(name, expected);
  }
  writeFile(config(), original);
  if (change(name, std::nullopt, false)) expectListed(name, std::nullopt);
  writeFile(config(), original);
}

void CodexMCPDrafts::checkEveryDraft() {
  checkOwnServer(mcpDraft("lumarc-probe", MCPHost::codex, MCPConfigurationScope::user, "stdio",
                          "/opt/probe dir/probe \"tool\"", kAwkwardArguments, {"PROBE_A", "PROBE_B"}),
                 mcpDraft("lumarc-probe", MCPHost::codex, MCPConfigurationScope::user, "stdio",
                          "/opt/probe/edited", {"--x", "y z\\"}, {"PROBE_A", "PROBE_B"}));
  checkOwnServer(mcpDraft("lumarc-http", MCPHost::codex, MCPConfigurationScope::user, "streamable-http",
                          "https://probe.example.test/mcp", {}, {"PROBE_TOKEN"}),
                 mcpDraft("lumarc-http", MCPHost::codex, MCPConfigurationScope::user, "streamable-http",
                          "https://probe.example.test/edited", {}, {"PROBE_TOKEN"}));
  for (const std::string& name : std::set<std::string>{"lumarc-probe", "lumarc-http"}) {
    EXPECT_FALSE(before.contains(name)) << "the probes' names must be new to the file";
  }
  for (const auto& [name, server] : before) {
    const std::vector<MCPObservedServer> ours = manager().inspect(target()).servers;
    const bool readByProgram = std::any_of(ours.begin(), ours.end(),
                                           [&](const MCPObservedServer& seen) { return seen.name == name; });
    if (readByProgram) checkTheFilesOwnServer(name);
  }
}

class RealHostsCodexMCP : public CodexMCPDrafts, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override { start(goldenMCPInput("codex", GetParam(), "in.toml")); }
};

TEST_P(RealHostsCodexMCP, EveryDraftReadsBackExactlyAndEveryOtherServerAsBefore) {
  LUMARC_REQUIRE_REAL_HOSTS();
  std::string error;
  const std::optional<Servers> listed = codexServers(home, &error);
  if (!listed) GTEST_SKIP() << "Codex itself refuses this case's input: " << error;
  before = *listed;
  checkEveryDraft();
}

INSTANTIATE_TEST_SUITE_P(Golden, RealHostsCodexMCP, ::testing::ValuesIn(goldenMCPCases("codex")),
                         goldenMCPTestName);

// A config.toml in TOML 1.1, as Codex reads it: inline tables over several lines with trailing commas, a "]"
// inside an argument and a "[" in a comment within arrays spread over lines, a server written inline.
class RealHostsCodexTomlOneOne : public CodexMCPDrafts {
 protected:
  void SetUp() override {
    start("[mcp_servers]\nb = { command = \"npx\", args = [\"b\"] }\n\n"
          "[mcp_servers.glob]\ncommand = \"npx\"\nargs = [\"-y\", \"mcp-glob\", \"src/**/*.[jt]s\",\n  \"--watch\",\n]\n"
          "env = {\n  GLOB_MODE = \"fast\",\n  GLOB_ROOT = \"/srv/code\",\n}\n\n"
          "[mcp_servers.docs]\ncommand = \"uvx\"\nargs = [\"-y\", # see [docs]\n  \"docs-mcp\",\n]\n");
  }

  // Codex lists what it listed before.
  void expectUnchanged() {
    std::string error;
    const std::optional<Servers> after = codexServers(home, &error);
    ASSERT_TRUE(after.has_value()) << error;
    EXPECT_EQ(*after, before);
    EXPECT_EQ(readFile(config()), original);
  }
};

TEST_F(RealHostsCodexTomlOneOne, EveryDraftReadsBackExactlyOrIsRefusedWithTheFileUnchanged) {
  LUMARC_REQUIRE_REAL_HOSTS();
  std::string error;
  const std::optional<Servers> listed = codexServers(home, &error);
  ASSERT_TRUE(listed.has_value()) << "Codex refuses the TOML 1.1 input: " << error;
  before = *listed;
  ASSERT_EQ(before.size(), 3u);

  // Arguments whose end only their brackets show are not replaced line by line.
  for (const std::string name : {"glob", "docs"}) {
    const MCPConfigurationDraft draft =
        mcpDraft(name, MCPHost::codex, MCPConfigurationScope::user, "stdio", "/opt/edited", {"--new"});
    EXPECT_FALSE(change(name, draft, /*replaceArguments=*/true)) << readFile(config());
    EXPECT_TRUE(refusals.back().starts_with("MCP 配置草稿无效：多行参数")) << refusals.back();
    expectUnchanged();
    // The command alone is replaced; the arguments and the multi-line table stay as Codex read them.
    ASSERT_TRUE(change(name, draft, /*replaceArguments=*/false)) << refusals.back();
    Json expected = before.at(name);
    expected["transport"]["command"] = "/opt/edited";
    expectListed(name, expected);
    writeFile(config(), original);
  }

  // The server written inline is listed, and its name is taken.
  const std::vector<MCPObservedServer> ours = manager().inspect(target()).servers;
  ASSERT_EQ(ours.size(), 3u);
  EXPECT_EQ(ours[0].name, "b");
  EXPECT_TRUE(ours[0].readOnly);
  EXPECT_FALSE(add(mcpDraft("b", MCPHost::codex, MCPConfigurationScope::user, "stdio", "uvx")));
  EXPECT_TRUE(refusals.back().starts_with("已有同名 MCP Server")) << refusals.back();
  expectUnchanged();

  checkEveryDraft();
}

// A server's `env` as published configurations write it, in a `[mcp_servers.<name>.env]` sub-table, or as an
// inline table over several lines: a name added is the only one forwarded, the values stay as Codex read
// them, and leaving a valued name out is refused naming it, the file unchanged.
class RealHostsCodexEnvForms : public CodexMCPDrafts {
 protected:
  void SetUp() override {
    start("[mcp_servers.pub]\ncommand = \"npx\"\nargs = [\"-y\", \"pub-mcp\"]\n\n"
          "[mcp_servers.pub.env]\nPUB_API_KEY = \"k-123\"\nPUB_REGION = \"eu\"\n\n"
          "[mcp_servers.glob]\ncommand = \"npx\"\n"
          "env = {\n  GLOB_MODE = \"fast\",\n  GLOB_ROOT = \"/srv/code\",\n}\n");
  }
};

TEST_F(RealHostsCodexEnvForms, ANameAddedIsForwardedAndTheValuedNamesStayInEnv) {
  LUMARC_REQUIRE_REAL_HOSTS();
  std::string error;
  const std::optional<Servers> listed = codexServers(home, &error);
  ASSERT_TRUE(listed.has_value()) << "Codex refuses the input: " << error;
  before = *listed;
  const std::map<std::string, Strings> valued = {{"pub", {"PUB_API_KEY", "PUB_REGION"}},
                                                 {"glob", {"GLOB_MODE", "GLOB_ROOT"}}};
  for (const auto& [name, names] : valued) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(before.at(name).at("transport").at("env").is_object());
    Strings wanted = names;
    wanted.push_back("ADDED_NAME");
    MCPConfigurationDraft draft = mcpDraft(name, MCPHost::codex, MCPConfigurationScope::user, "stdio", "npx",
                                           {}, wanted);
    ASSERT_TRUE(change(name, draft, /*replaceArguments=*/false)) << refusals.back();
    Json expected = before.at(name);
    expected["transport"]["env_vars"] = Strings{"ADDED_NAME"};
    expectListed(name, expected);
    writeFile(config(), original);

    draft.envKeys = {names.back(), "ADDED_NAME"};
    EXPECT_FALSE(change(name, draft, /*replaceArguments=*/false)) << readFile(config());
    EXPECT_EQ(refusals.back(),
              "MCP 配置草稿无效：这个环境变量的值写在 Codex 配置的 env 中，请在原配置中修改，或保留这个名称：" +
                  names.front());
    EXPECT_EQ(readFile(config()), original);
  }
}

// A new Codex user: CODEX_HOME names a folder that does not exist yet. The approved plan creates it with
// config.toml, and Codex lists the server from there.
class RealHostsCodexNewHome : public ServiceWorld {};

TEST_F(RealHostsCodexNewHome, TheFirstServerIsListedFromTheFolderThePlanCreated) {
  LUMARC_REQUIRE_REAL_HOSTS();
  const fs::path codexHome = temp / "new-user/codex";
  environment.set("CODEX_HOME", codexHome.string());
  const LumarcService facade = service();
  const MCPConfigurationDraft draft = mcpDraft("first", MCPHost::codex, MCPConfigurationScope::user, "stdio",
                                               "/opt/first/run", {"--serve"}, {"FIRST_TOKEN"});
  const StoredDeploymentPlan stored = facade.makeMCPConfigPlan(std::nullopt, draft, std::nullopt, false, false);
  ASSERT_FALSE(fs::exists(codexHome));
  facade.approve(stored.id(), stored.plan.digest);
  facade.apply(stored.id(), stored.plan.digest);

  RealHostRun list;
  list.arguments = {"mcp", "list", "--json"};
  list.home = home;
  list.codexHome = codexHome;
  const ProcessResult run = runRealHost(list);
  ASSERT_TRUE(run.succeeded()) << run.standardError << "\n" << readFile(codexHome / "config.toml");
  const Json servers = Json::parse(run.standardOutput);
  ASSERT_EQ(servers.size(), 1u) << run.standardOutput;
  EXPECT_EQ(servers[0].at("name"), "first");
  EXPECT_EQ(servers[0].at("transport").at("command"), "/opt/first/run");
  EXPECT_EQ(servers[0].at("transport").at("args"), Json(Strings{"--serve"}));
  EXPECT_EQ(servers[0].at("transport").at("env_vars"), Json(Strings{"FIRST_TOKEN"}));
}

}  // namespace
}  // namespace lumarc::testing
