// The hosts' plugins as the real programs install and report them. A local marketplace folder serves two
// plugins (one with only a skill, one with hooks and an MCP server); the real `claude` and `codex` install
// them offline in a scratch home, the program's inventory must list what the hosts hold, and the program's
// plans, applied through the facade with the real program found on PATH, must leave the state the host then
// reports.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "LumarcCore/Plugins/HostCommandRunner.hpp"
#include "LumarcCore/Plugins/PluginInventoryManager.hpp"
#include "LumarcCore/Plugins/PluginLifecycleManager.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Support/Json.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/RealHosts.hpp"
#include "LumarcCoreTests/TestSupport/ScopedEnvironment.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"
#include "LumarcCoreTests/TestSupport/ThrownError.hpp"

namespace lumarc::testing {
namespace {

namespace fs = std::filesystem;
using A = PluginLifecycleAction;

constexpr const char* kMarket = "lumarc-test";

// <market>/.claude-plugin/marketplace.json, which both hosts read, with `alpha` (a skill) and `beta` (hooks
// and an MCP server) at the given version; `gamma` carries both hosts' manifests, which disagree on the
// version.
void writeMarketplace(const fs::path& market, const std::string& betaVersion) {
  writeFile(market / ".claude-plugin/marketplace.json",
            Json{{"name", kMarket},
                 {"owner", {{"name", "Tester"}}},
                 {"plugins", Json::array({
                                 {{"name", "alpha"}, {"source", "./plugins/alpha"}, {"version", "1.0.0"}},
                                 {{"name", "beta"}, {"source", "./plugins/beta"}, {"version", betaVersion}},
                                 {{"name", "gamma"}, {"source", "./plugins/gamma"}},
                             })}}
                .dump(2));
  writeFile(market / "plugins/alpha/.claude-plugin/plugin.json",
            R"({"name": "alpha", "version": "1.0.0", "description": "Says hello"})");
  writeFile(market / "plugins/alpha/skills/hello/SKILL.md",
            "---\nname: hello\ndescription: Says hello\n---\nSay hello.\n");
  writeFile(market / "plugins/beta/.claude-plugin/plugin.json",
            Json{{"name", "beta"},
                 {"version", betaVersion},
                 {"description", "Hooks and a server"},
                 {"mcpServers", {{"beta-server", {{"command", "/bin/true"}, {"args", Json::array()}}}}}}
                .dump(2));
  writeFile(market / "plugins/beta/hooks/hooks.json",
            R"({"hooks": {"SessionStart": [{"hooks": [{"type": "command", "command": "/bin/true"}]}]}})");
  writeFile(market / "plugins/gamma/.codex-plugin/plugin.json", R"({"name": "gamma", "version": "3.0.0"})");
  writeFile(market / "plugins/gamma/.claude-plugin/plugin.json", R"({"name": "gamma", "version": "9.9.9"})");
  writeFile(market / "plugins/gamma/skills/g/SKILL.md", "---\nname: g\ndescription: G\n---\nG.\n");
}

class RealHostsPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LUMARC_REQUIRE_REAL_HOSTS();
    writeMarketplace(market, "2.0.0");
    writeFile(codexRoot() / "config.toml", codexOfflineSettings());
  }

  fs::path codexRoot() const { return codexHome.value_or(home / ".codex"); }
  fs::path claudeRoot() const { return claudeConfigDir.value_or(home / ".claude"); }

  // One run of a real host in the scratch home with the roots of this test; the test fails when it fails.
  std::string host(RealHost which, std::vector<std::string> arguments) const {
    RealHostRun run;
    run.host = which;
    run.arguments = std::move(arguments);
    run.home = home;
    run.codexHome = codexHome;
    run.claudeConfigDir = claudeConfigDir;
    const ProcessResult result = runRealHost(run);
    EXPECT_TRUE(result.succeeded()) << result.standardOutput << result.standardError;
    return result.standardOutput;
  }

  void installWithClaude(const std::vector<std::string>& plugins) const {
    host(RealHost::claude, {"plugin", "marketplace", "add", market.string()});
    for (const std::string& plugin : plugins)
      host(RealHost::claude, {"plugin", "install", plugin + "@" + kMarket});
  }
  void installWithCodex(const std::vector<std::string>& plugins) const {
    host(RealHost::codex, {"plugin", "marketplace", "add", market.string()});
    for (const std::string& plugin : plugins)
      host(RealHost::codex, {"plugin", "add", plugin + "@" + kMarket, "--json"});
  }

  // What `claude plugin list --json` reports: "<id> <version> <enabled>" per installed plugin.
  std::vector<std::string> claudeList() const {
    std::vector<std::string> listed;
    for (const Json& plugin : json::parse(host(RealHost::claude, {"plugin", "list", "--json"}))) {
      listed.push_back(plugin.at("id").get<std::string>() + " " + plugin.value("version", "-") + " " +
                       (plugin.value("enabled", false) ? "enabled" : "disabled"));
    }
    return listed;
  }
  // The installed plugins `codex plugin list --json` reports: "<id> <version> <enabled>".
  std::vector<std::string> codexList() const {
    std::vector<std::string> listed;
    // Held by name: a range over a member of a temporary would outlive the temporary.
    const Json reported = json::parse(host(RealHost::codex, {"plugin", "list", "--json"}));
    for (const Json& plugin : reported.at("installed")) {
      listed.push_back(plugin.at("pluginId").get<std::string>() + " " + plugin.value("version", "-") + " " +
                       (plugin.value("enabled", false) ? "enabled" : "disabled"));
    }
    return listed;
  }

  // The program's inventory, one line per record: host, identifier, version, state, components, risks.
  std::vector<std::string> inventory() const {
    const PluginHostRoots roots{home, codexRoot(), claudeRoot()};
    std::vector<std::string> listed;
    for (const PluginInventoryRecord& record :
         PluginInventoryManager(std::nullopt, roots).inspect().records) {
      std::string line = std::string(toString(record.host)) + " " + record.pluginID + " " +
                         record.version.value_or("-") + " " + record.state + " [";
      for (const std::string& component : record.components) line += " " + component;
      line += " ] [";
      for (const std::string& risk : record.risks) line += " " + risk;
      listed.push_back(line + " ]");
    }
    return listed;
  }

  // A facade whose plugin plans run the real programs, found on PATH, offline, with this test's roots.
  LumarcService facade() const {
    std::map<std::string, std::string> environment = realHostOfflineEnvironment();
    environment["PATH"] = realHostProgram(RealHost::claude)->parent_path().string() + ":/usr/bin:/bin";
    environment["CODEX_HOME"] = codexRoot().string();
    if (claudeConfigDir) environment["CLAUDE_CONFIG_DIR"] = claudeConfigDir->string();
    const PluginCommandRunner offline = [](const Path& program, const std::vector<std::string>& arguments,
                                           const Path& workingDirectory,
                                           const std::map<std::string, std::string>& childEnvironment) {
      const OfflineInvocation invocation = offlineInvocation(program, arguments);
      HostCommandRunner runner;
      runner.timeLimit = std::chrono::seconds(60);
      return runner.run(invocation.program, invocation.arguments, workingDirectory, childEnvironment);
    };
    LumarcService::Components components;
    components.pluginLifecycleManager = PluginLifecycleManager(
        DeploymentPlanStore(dataRoot / "plans"), dataRoot / "staging", dataRoot / "operations", home, {},
        environment, FileManager(), systemNow, Uuid::random, offline, std::vector<Path>{});
    components.planStore = DeploymentPlanStore(dataRoot / "plans");
    return LumarcService(LumarcRuntimePaths(dataRoot), std::move(components));
  }

  // Plans, approves and applies one action through the facade; the apply's message.
  std::string apply(const LumarcService& service, MCPHost which, const std::string& plugin, A action) const {
    PluginLifecycleRequest request;
    request.host = which;
    request.pluginID = plugin + "@" + kMarket;
    request.action = action;
    request.acknowledgeExecutableComponents = action == A::install || action == A::update;
    const StoredDeploymentPlan stored = service.makePluginLifecyclePlan(std::nullopt, request);
    const StoredDeploymentPlan approved = service.approve(stored.id(), stored.plan.digest);
    return service.apply(approved.id(), approved.plan.digest).message.value_or("");
  }

  // The facade's own listing reads the process environment: HOME and both roots as this test has them.
  void useRootsInProcessEnvironment() {
    environment.set("HOME", home.string()).set("LUMARC_HOME", home.string());
    environment.set("CODEX_HOME", codexRoot().string()).set("CLAUDE_CONFIG_DIR", claudeRoot().string());
  }

  TemporaryDirectory temp;
  fs::path home = temp / "home";
  fs::path market = temp / "market";
  fs::path dataRoot = temp / "data";
  std::optional<fs::path> codexHome;
  std::optional<fs::path> claudeConfigDir;
  ScopedEnvironment environment;
};

const std::string kApplied = "宿主命令成功，回读已观察到目标状态。";

TEST_F(RealHostsPluginTest, ClaudeCodeLifecycleThroughThePlansReadsBackAsClaudeReportsIt) {
  installWithClaude({"alpha", "beta"});
  EXPECT_EQ(inventory(),
            (std::vector<std::string>{
                "claude-code alpha@lumarc-test 1.0.0 已安装 · 已启用 [ skills ] [ 未发现可执行副作用 ]",
                "claude-code beta@lumarc-test 2.0.0 已安装 · 已启用 [ MCP hooks ] [ 含 MCP 含 hook ]",
            }));
  useRootsInProcessEnvironment();
  const LumarcService service = facade();

  EXPECT_EQ(apply(service, MCPHost::claudeCode, "beta", A::disable), kApplied);
  EXPECT_EQ(claudeList(),
            (std::vector<std::string>{"alpha@lumarc-test 1.0.0 enabled", "beta@lumarc-test 2.0.0 disabled"}));
  EXPECT_EQ(apply(service, MCPHost::claudeCode, "beta", A::enable), kApplied);
  EXPECT_EQ(claudeList(),
            (std::vector<std::string>{"alpha@lumarc-test 1.0.0 enabled", "beta@lumarc-test 2.0.0 enabled"}));

  writeMarketplace(market, "2.1.0");
  EXPECT_EQ(apply(service, MCPHost::claudeCode, "beta", A::update), kApplied);
  EXPECT_EQ(claudeList(),
            (std::vector<std::string>{"alpha@lumarc-test 1.0.0 enabled", "beta@lumarc-test 2.1.0 enabled"}));

  EXPECT_EQ(apply(service, MCPHost::claudeCode, "alpha", A::uninstall), kApplied);
  EXPECT_EQ(claudeList(), (std::vector<std::string>{"beta@lumarc-test 2.1.0 enabled"}));
  // Claude Code keeps the uninstalled copy in its cache: the install is planned from it.
  EXPECT_EQ(apply(service, MCPHost::claudeCode, "alpha", A::install), kApplied);
  EXPECT_EQ(claudeList(),
            (std::vector<std::string>{"alpha@lumarc-test 1.0.0 enabled", "beta@lumarc-test 2.1.0 enabled"}));
  // The update left the older copy cached; the facade's listing shows it as such.
  std::vector<std::string> listed;
  for (const PluginInventoryRecord& record : service.plugins(std::nullopt).records) {
    listed.push_back(record.pluginID + " " + record.version.value_or("-") + " " + record.state);
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"alpha@lumarc-test 1.0.0 已安装 · 已启用",
                                              "beta@lumarc-test 2.0.0 仅缓存 · 未确认安装",
                                              "beta@lumarc-test 2.1.0 已安装 · 已启用"}));
}

// Both hosts' roots elsewhere than the home: what the hosts installed there is what the program lists and
// plans, and nothing is looked for under the home's own folders.
TEST_F(RealHostsPluginTest, TheInventoryFollowsClaudeConfigDirAndCodexHome) {
  codexHome = temp / "codex-root";
  claudeConfigDir = temp / "claude-root";
  writeFile(*codexHome / "config.toml", codexOfflineSettings());
  installWithClaude({"alpha", "beta"});
  installWithCodex({"beta"});
  ASSERT_FALSE(fs::exists(home / ".claude/plugins"));
  ASSERT_FALSE(fs::exists(home / ".codex/plugins"));

  const std::vector<std::string> expected = {
      "claude-code alpha@lumarc-test 1.0.0 已安装 · 已启用 [ skills ] [ 未发现可执行副作用 ]",
      "claude-code beta@lumarc-test 2.0.0 已安装 · 已启用 [ MCP hooks ] [ 含 MCP 含 hook ]",
      "codex beta@lumarc-test 2.0.0 已安装 · 已启用 [ MCP hooks ] [ 含 MCP 含 hook ]",
  };
  EXPECT_EQ(inventory(), expected);
  useRootsInProcessEnvironment();
  const LumarcService service = facade();
  EXPECT_EQ(service.plugins(std::nullopt).records.size(), expected.size());

  EXPECT_EQ(apply(service, MCPHost::claudeCode, "beta", A::disable), kApplied);
  EXPECT_EQ(claudeList(),
            (std::vector<std::string>{"alpha@lumarc-test 1.0.0 enabled", "beta@lumarc-test 2.0.0 disabled"}));
  EXPECT_EQ(apply(service, MCPHost::codex, "beta", A::uninstall), kApplied);
  EXPECT_TRUE(codexList().empty());
}

// Codex installs a plugin whose folder holds both hosts' manifests (and reads its own), or only Claude
// Code's: each is a Codex plugin, never also a Claude Code one. After the program uninstalls it, Codex has
// deleted the cache an install plan is made from; the uninstall plan says so.
TEST_F(RealHostsPluginTest, CodexPluginsAreCodexsOnlyAndItsUninstallSaysWhatItRemoves) {
  installWithCodex({"alpha", "gamma"});
  EXPECT_EQ(codexList(),
            (std::vector<std::string>{"alpha@lumarc-test 1.0.0 enabled", "gamma@lumarc-test 3.0.0 enabled"}));
  EXPECT_EQ(inventory(),
            (std::vector<std::string>{
                "codex alpha@lumarc-test 1.0.0 已安装 · 已启用 [ skills ] [ 未发现可执行副作用 ]",
                "codex gamma@lumarc-test 3.0.0 已安装 · 已启用 [ skills ] [ 未发现可执行副作用 ]",
            }));

  useRootsInProcessEnvironment();
  const LumarcService service = facade();
  PluginLifecycleRequest uninstall;
  uninstall.host = MCPHost::codex;
  uninstall.pluginID = "gamma@lumarc-test";
  uninstall.action = A::uninstall;
  const StoredDeploymentPlan stored = service.makePluginLifecyclePlan(std::nullopt, uninstall);
  const std::string note =
      std::string(kCodexUninstallNoteHead) + "gamma@lumarc-test" + std::string(kCodexUninstallNoteTail);
  EXPECT_NE(std::find(stored.plan.warnings.begin(), stored.plan.warnings.end(), note),
            stored.plan.warnings.end());
  const StoredDeploymentPlan approved = service.approve(stored.id(), stored.plan.digest);
  EXPECT_EQ(service.apply(approved.id(), approved.plan.digest).message, std::optional(kApplied));
  EXPECT_EQ(codexList(), (std::vector<std::string>{"alpha@lumarc-test 1.0.0 enabled"}));

  // As the note says: nothing is left to plan an install from, while Codex still offers the plugin.
  PluginLifecycleRequest install = uninstall;
  install.action = A::install;
  install.acknowledgeExecutableComponents = true;
  EXPECT_EQ(codeThrownBy([&] { service.makePluginLifecyclePlan(std::nullopt, install); }),
            "PLUGIN_NOT_FOUND");
  const Json offered = json::parse(host(RealHost::codex, {"plugin", "list", "--available", "--json"}));
  ASSERT_EQ(offered.at("available").size(), 2u);  // beta and gamma
  host(RealHost::codex, {"plugin", "add", "gamma@lumarc-test", "--json"});
}

}  // namespace
}  // namespace lumarc::testing
