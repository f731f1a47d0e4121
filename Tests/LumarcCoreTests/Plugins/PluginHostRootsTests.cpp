// Each host keeps its plugins under its own root: Claude Code under CLAUDE_CONFIG_DIR, Codex under CODEX_HOME
// where they are set. The inventory, the plans, the read-back after a command and the command itself must all
// work in that root, or a plugin the host installed there is never seen.

#include <gtest/gtest.h>

#include <filesystem>

#include "LumarcCore/Plugins/PluginInventoryManager.hpp"
#include "LumarcCore/Plugins/PluginLifecycleManager.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCoreTests/Plugins/PluginLifecycleTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/ScopedEnvironment.hpp"
#include "LumarcCoreTests/TestSupport/ThrownError.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using A = PluginLifecycleAction;
using testing::PluginHome;

TEST(PluginHostRoots, AreTakenLikeEveryOtherHostRoot) {
  const Path home = "/home/me";
  const struct {
    const char* value;
    Path codexRoot;
    Path claudeRoot;
  } cases[] = {
      {"/roots/x", "/roots/x", "/roots/x"},
      {"/roots/./x/", "/roots/x", "/roots/x"},
      {"", "/home/me/.codex", "/home/me/.claude"},
      {"  \n", "/home/me/.codex", "/home/me/.claude"},
      {"relative/x", "/home/me/.codex", "/home/me/.claude"},
  };
  for (const auto& c : cases) {
    const PluginHostRoots roots =
        PluginHostRoots::inEnvironment(home, {{"CODEX_HOME", c.value}, {"CLAUDE_CONFIG_DIR", c.value}});
    EXPECT_EQ(roots, (PluginHostRoots{home, c.codexRoot, c.claudeRoot})) << "[" << c.value << "]";
  }
  EXPECT_EQ(PluginHostRoots::inEnvironment(home, {}), PluginHostRoots::underHome(home));
}

// The fixture's plugins sit under the home's default roots; a second set sits under roots of their own.
class PluginHostRootsTest : public testing::PluginLifecycleTest {
 protected:
  PluginHostRootsTest() {
    const Path rooted = roots.claudePlugin("m", "rooted", "1", R"({"name": "rooted", "hooks": {}})");
    indexOfRoot(rooted, false);
    fs::copy_file(roots.path() / ".claude/plugins/installed_plugins.json", temp / "disabled-index.json");
    indexOfRoot(rooted, true);
    roots.codexPlugin("m", "cx", "1", R"({"name": "cx"})");
    roots.codexConfig("[plugins.\"cx@m\"]\nenabled = true\n");
  }

  void indexOfRoot(const Path& folder, bool enabled) const {
    roots.installIndex({{"rooted@m", Json::array({PluginHome::installRecord(folder, "user", enabled)})}});
  }

  std::map<std::string, std::string> rootVariables() const {
    return {{"CODEX_HOME", (roots.path() / ".codex").string()},
            {"CLAUDE_CONFIG_DIR", (roots.path() / ".claude").string()}};
  }

  PluginHome roots{temp / "roots"};
};

TEST_F(PluginHostRootsTest, PluginsUnderTheHostsRootsAreTheOnesPlanned) {
  const PluginLifecycleManager rooted = manager({}, {}, rootVariables());
  EXPECT_EQ(
      rooted.makePlan(request(MCPHost::claudeCode, "rooted@m", A::disable)).plan.metadata->at("pluginScope"),
      "user");
  EXPECT_EQ(
      rooted.makePlan(request(MCPHost::codex, "cx@m", A::uninstall)).plan.metadata->at("pluginArguments"),
      R"(["plugin","remove","cx@m","--json"])");
  // What lies under the home's own folders is not what the hosts read while their roots are set elsewhere.
  EXPECT_EQ(
      testing::codeThrownBy([&] { rooted.makePlan(request(MCPHost::claudeCode, "org/tool@m", A::disable)); }),
      "PLUGIN_NOT_FOUND");
  EXPECT_EQ(testing::codeThrownBy([&] { rooted.makePlan(request(MCPHost::codex, "p@m", A::uninstall)); }),
            "PLUGIN_NOT_FOUND");

  // A blank or relative root counts as unset: the home's folders again.
  for (const char* unset : {"  ", "relative/root"}) {
    const PluginLifecycleManager fallback =
        manager({}, {}, {{"CODEX_HOME", unset}, {"CLAUDE_CONFIG_DIR", unset}});
    EXPECT_NO_THROW(fallback.makePlan(request(MCPHost::claudeCode, "org/tool@m", A::disable))) << unset;
    EXPECT_EQ(
        testing::codeThrownBy([&] { fallback.makePlan(request(MCPHost::codex, "cx@m", A::uninstall)); }),
        "PLUGIN_NOT_FOUND")
        << unset;
  }
}

// The host program is run with the root this program read; a root that counts as unset here is not handed on,
// where the host would take it relative to its working folder.
TEST_F(PluginHostRootsTest, TheHostProgramRunsInTheSameRoot) {
  const Path claudeRoot = roots.path() / ".claude";
  const auto childEnvironment = [&](const std::map<std::string, std::string>& variables) {
    return manager({}, {}, variables).processEnvironment(claude);
  };
  const auto set = childEnvironment(rootVariables());
  EXPECT_EQ(set.at("CLAUDE_CONFIG_DIR"), claudeRoot.string());
  EXPECT_EQ(set.at("CODEX_HOME"), (roots.path() / ".codex").string());
  for (const char* unset : {"", " ", "relative/root"}) {
    const auto dropped = childEnvironment({{"CODEX_HOME", unset}, {"CLAUDE_CONFIG_DIR", unset}});
    EXPECT_EQ(dropped.count("CLAUDE_CONFIG_DIR"), 0u) << "[" << unset << "]";
    EXPECT_EQ(dropped.count("CODEX_HOME"), 0u) << "[" << unset << "]";
  }

  // The apply path end to end: the stand-in disables the plugin in the root it is given, and the read-back
  // finds it there.
  HostCommandRunner runner;
  runner.timeLimit = std::chrono::seconds(10);
  const PluginLifecycleManager rooted = manager(runner.runner(), {}, rootVariables());
  testing::writeProgram(claude, "/bin/cp '" + (temp / "disabled-index.json").string() +
                                    "' \"$CLAUDE_CONFIG_DIR/plugins/installed_plugins.json\"");
  const StoredDeploymentPlan stored = rooted.makePlan(request(MCPHost::claudeCode, "rooted@m", A::disable));
  const PluginLifecycleExecution execution = rooted.execute(stored);
  EXPECT_EQ(execution.state, "applied") << execution.message;
  const PluginLifecycleOperation journal = rooted.loadOperation(execution.operationID);
  ASSERT_TRUE(journal.after);
  EXPECT_EQ(journal.after->enabled, std::optional<bool>(false));
}

// The facade lists what the hosts read, under the roots of the process environment.
TEST_F(PluginHostRootsTest, TheListingFollowsBothVariables) {
  testing::ScopedEnvironment environment;
  environment.set("HOME", home.path().string()).set("LUMARC_HOME", home.path().string());
  for (const auto& [name, value] : rootVariables()) environment.set(name, value);
  const LumarcService service{LumarcRuntimePaths(dataRoot)};

  const PluginInventorySnapshot snapshot = service.plugins(std::nullopt);
  std::vector<std::string> listed;
  for (const PluginInventoryRecord& record : snapshot.records) {
    listed.push_back(std::string(toString(record.host)) + " " + record.pluginID + " " + record.state);
  }
  EXPECT_EQ(listed,
            (std::vector<std::string>{"claude-code rooted@m 已安装 · 已启用", "codex cx@m 已安装 · 已启用"}));
  EXPECT_EQ(snapshot.scannedRoots,
            (std::vector<std::string>{(roots.path() / ".claude/plugins/cache").string(),
                                      (roots.path() / ".codex/plugins/cache").string()}));
}

}  // namespace
}  // namespace lumarc
