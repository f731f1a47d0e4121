#include <gtest/gtest.h>

#include <filesystem>

#include "LumarcCore/Plugins/PluginInventoryManager.hpp"
#include "LumarcCoreTests/Plugins/PluginTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/ScopedEnvironment.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::PluginHome;
using testing::ScopedEnvironment;
using testing::TemporaryDirectory;
using testing::writeFile;

class PluginInventoryScanTest : public ::testing::Test {
 protected:
  PluginInventorySnapshot scan(std::optional<Path> projectRoot = std::nullopt) const {
    return PluginInventoryManager(std::move(projectRoot), temp_.path()).inspect();
  }
  std::vector<std::string> foundNames(const PluginInventorySnapshot& snapshot) const {
    std::vector<std::string> names;
    for (const auto& record : snapshot.records) names.push_back(record.name);
    return names;
  }

  TemporaryDirectory temp_;
  PluginHome home_{temp_.path()};
};

// The snapshot as stored text, with the home folder written as "<home>" so that it can be compared with a
// checked-in file.
std::string portable(const PluginInventorySnapshot& snapshot, const Path& home) {
  std::string text = json::writePrettySorted(Json(snapshot), true);
  for (std::size_t at = 0; (at = text.find(home.string(), at)) != std::string::npos;) {
    text.replace(at, home.string().size(), "<home>");
  }
  return text;
}

TEST_F(PluginInventoryScanTest, AFixtureHomeGivesTheGoldenSnapshot) {
  // Claude Code: an installed plugin with hooks and commands, enabled by the user's settings and disabled by
  // the local ones; a cached copy with a blank name and three dependencies.
  const Path hooker =
      home_.claudePlugin("market-a", "hooker", "1.0.0",
                         R"({"name": " hooker ", "version": "1.0.0", "description": "Runs hooks",
                                            "license": "MIT", "commands": null})");
  fs::create_directories(hooker / "hooks");
  home_.claudePlugin(
      "market-b", "skills-only", "2.0",
      R"({"name": "  ", "skills": "./skills", "agents": [], "dependencies": ["a", "b", "c"]})");
  home_.installIndex({{"hooker@market-a", Json::array({PluginHome::installRecord(hooker, "user")})}});
  home_.claudeSettings("settings.json", {{"hooker@market-a", true}});
  home_.claudeSettings("settings.local.json", {{"hooker@market-a", false}});
  // Codex: an installed plugin with an MCP server, disabled in its table, and two dependencies declared by
  // the host maker's extension.
  const Path p = home_.codexPlugin("m", "p", "0.1", R"({"name": "p", "version": 3,
      "extensions": {"com.openai": {"dependencies": {"x": "1", "y": "2"}}}})");
  writeFile(p / ".mcp.json", "{}");
  home_.codexConfig("[plugins.\"p@m\"]\nenabled = false\n");

  const std::string golden =
      testing::readFile(fs::path(LUMARC_TEST_FIXTURES_DIR) / "Plugins/inventory-snapshot.json");
  EXPECT_EQ(portable(scan(), temp_.path()), golden);
}

TEST_F(PluginInventoryScanTest, NothingThereGivesAnEmptySnapshotThatNamesBothCaches) {
  const PluginInventorySnapshot snapshot = scan();
  EXPECT_TRUE(snapshot.records.empty());
  EXPECT_TRUE(snapshot.issues.empty());
  EXPECT_EQ(snapshot.scannedRoots,
            (std::vector<std::string>{home_.claudeCache().string(), home_.codexCache().string()}));
}

TEST_F(PluginInventoryScanTest, ManifestFoldersAreFoundDownToEightLevelsBelowACache) {
  // The cache is level 0; folders down to level 7 are listed, so a manifest folder at level 8 is seen.
  writeFile(home_.claudeCache() / "1/2/3/4/5/6/7/.claude-plugin/plugin.json", R"({"name": "deep8"})");
  writeFile(home_.claudeCache() / "1/2/3/4/5/6/7/8/.claude-plugin/plugin.json", R"({"name": "deep9"})");
  for (const char* skipped : {"node_modules", ".git", "artifacts", "dist", "build"}) {
    writeFile(home_.claudeCache() / "m" / skipped / "x/.claude-plugin/plugin.json", R"({"name": "hidden"})");
  }
  EXPECT_EQ(foundNames(scan()), (std::vector<std::string>{"deep8"}));
}

TEST_F(PluginInventoryScanTest, LinksAreNeverFollowed) {
  const Path elsewhere = temp_ / "elsewhere";
  writeFile(elsewhere / "linked/.claude-plugin/plugin.json", R"({"name": "linked"})");
  fs::create_directories(home_.claudeCache() / "m");
  fs::create_directory_symlink(elsewhere, home_.claudeCache() / "m/through-link");
  // A manifest that is itself a link is an issue, not a record.
  writeFile(elsewhere / "plugin.json", R"({"name": "target"})");
  fs::create_directories(home_.claudeCache() / "m/ln/1/.claude-plugin");
  fs::create_symlink(elsewhere / "plugin.json", home_.claudeCache() / "m/ln/1/.claude-plugin/plugin.json");
  // A cache folder that is a link is reported and not walked; the other cache still is.
  fs::create_directories(home_.codexCache().parent_path());
  fs::create_directory_symlink(elsewhere, home_.codexCache());

  const PluginInventorySnapshot snapshot = scan();
  EXPECT_TRUE(snapshot.records.empty());
  EXPECT_EQ(snapshot.issues, (std::vector<std::string>{
                                 "插件 manifest 无法读取：" +
                                     (home_.claudeCache() / "m/ln/1/.claude-plugin/plugin.json").string(),
                                 "插件扫描根是软链，已跳过：" + home_.codexCache().string()}));
}

TEST_F(PluginInventoryScanTest, UnreadableManifestsBecomeIssuesWithoutHarmingTheRest) {
  const std::size_t cap = PluginInventoryManager::maxManifestBytes;
  const auto manifestOfSize = [](const std::string& name, std::size_t size) {
    const std::string head = R"({"name": ")" + name + R"(", "description": ")";
    return head + std::string(size - head.size() - 2, 'x') + "\"}";
  };
  const std::string fits = manifestOfSize("fits", cap);  // exactly the cap: read
  const std::string over = manifestOfSize("over", cap + 1);
  // 2 MiB of nested arrays: refused by the reader's depth limit, never a stack overflow.
  const std::string nested = std::string(cap / 2, '[') + std::string(cap / 2, ']');
  const struct {
    const char* name;
    std::string manifest;
  } broken[] = {{"over", over}, {"nested", nested}, {"list", "[1, 2]"}, {"text", "not json"}};

  home_.claudePlugin("m", "fits", "1", fits);
  std::vector<std::string> expectedIssues;
  for (const auto& b : broken) {
    const Path folder = home_.claudePlugin("m", b.name, "1", b.manifest);
    expectedIssues.push_back("插件 manifest 无法读取：" + (folder / ".claude-plugin/plugin.json").string());
  }
  std::sort(expectedIssues.begin(), expectedIssues.end());

  const PluginInventorySnapshot snapshot = scan();
  EXPECT_EQ(foundNames(snapshot), (std::vector<std::string>{"fits"}));
  EXPECT_EQ(snapshot.issues, expectedIssues);
}

TEST_F(PluginInventoryScanTest, TheDirectoryBudgetIsSharedByBothCaches) {
  // Five listings: the Codex plugin needs four (cache, marketplace, name, version), so a Claude cache that
  // uses up the budget leaves the Codex cache unwalked.
  const auto scanWithBudget = [&] {
    return PluginInventoryManager(std::nullopt, temp_.path(), {}, 5, 7).inspect();
  };
  for (int index = 0; index < 10; ++index)
    fs::create_directories(home_.claudeCache() / "m" / std::to_string(index));
  home_.codexPlugin("m", "never-reached", "1", "{}");
  const PluginInventorySnapshot starved = scanWithBudget();
  EXPECT_TRUE(starved.records.empty());
  EXPECT_TRUE(starved.issues.empty());  // running out of budget is silent

  fs::remove_all(home_.claudeCache());
  EXPECT_EQ(foundNames(scanWithBudget()), (std::vector<std::string>{"never-reached"}));
}

TEST_F(PluginInventoryScanTest, AProjectsManifestsAreReadWithoutWalkingIt) {
  const Path project = temp_ / "project";
  writeFile(project / ".claude-plugin/plugin.json", R"({"hooks": {}})");
  writeFile(project / ".codex-plugin/plugin.json", R"({"name": "codex-side"})");
  writeFile(project / "sub/.claude-plugin/plugin.json", R"({"name": "not-walked"})");

  const PluginInventorySnapshot snapshot = scan(project);
  ASSERT_EQ(snapshot.records.size(), 2u);
  const PluginInventoryRecord& claude = snapshot.records[0];
  EXPECT_EQ(claude.host, MCPHost::claudeCode);
  EXPECT_EQ(claude.pluginID, "project");  // the folder's name: no cache place tells a marketplace
  EXPECT_EQ(claude.id(), "claude-code:project:project:" + (project / ".claude-plugin/plugin.json").string());
  EXPECT_EQ(claude.risks, (std::vector<std::string>{"含 hook", "缓存不等于启用"}));
  EXPECT_EQ(snapshot.records[1].host, MCPHost::codex);
  EXPECT_EQ(snapshot.records[1].pluginID, "codex-side");
  EXPECT_EQ(snapshot.scannedRoots.back(), project.string());
}

TEST_F(PluginInventoryScanTest, AManifestReachedTwiceIsOneRecord) {
  const Path project = home_.claudeCache() / "m/kept/1";
  writeFile(project / ".claude-plugin/plugin.json", R"({"name": "kept"})");
  EXPECT_EQ(foundNames(scan(project)), (std::vector<std::string>{"kept"}));
}

// A folder a host installed into its own cache is that host's plugin, whatever manifests it carries: Codex
// installs plugins that hold both manifests (or only Claude Code's), and Claude Code knows nothing of them.
TEST_F(PluginInventoryScanTest, AManifestUnderAHostsCacheBelongsToThatHostOnly) {
  const Path both = home_.codexPlugin("m", "both", "3.0.0", R"({"name": "both", "version": "3.0.0"})");
  writeFile(both / ".claude-plugin/plugin.json", R"({"name": "both", "version": "9.9.9", "hooks": {}})");
  const Path claudeOnly = home_.codexCache() / "m/claude-only/1.0.0";
  writeFile(claudeOnly / ".claude-plugin/plugin.json", R"({"name": "claude-only", "version": "1.0.0"})");
  home_.codexConfig("[plugins.\"both@m\"]\nenabled = true\n[plugins.\"claude-only@m\"]\nenabled = false\n");
  const Path claudeSide = home_.claudePlugin("k", "mixed", "1", R"({"name": "mixed", "version": "1"})");
  writeFile(claudeSide / ".codex-plugin/plugin.json", R"({"name": "mixed", "version": "2"})");

  std::vector<std::string> listed;
  for (const PluginInventoryRecord& record : scan().records) {
    listed.push_back(std::string(toString(record.host)) + " " + record.pluginID + " " +
                     record.version.value_or("-") + " " + record.state + " " +
                     Path(record.manifestPath).parent_path().filename().string());
  }
  EXPECT_EQ(listed, (std::vector<std::string>{
                        "claude-code mixed@k 1 仅缓存 · 未确认安装 .claude-plugin",
                        "codex both@m 3.0.0 已安装 · 已启用 .codex-plugin",
                        "codex claude-only@m 1.0.0 已安装 · 已停用 .claude-plugin",
                    }));
}

TEST(PluginInventoryDefaultHome, ABlankOrRelativeLumarcHomeMeansTheUsersHome) {
  TemporaryDirectory temp;
  ScopedEnvironment environment;
  environment.set("HOME", temp.path().string());
  for (const char* blank : {"   ", "", "relative/home"}) {
    environment.set("LUMARC_HOME", blank);
    EXPECT_EQ(PluginInventoryManager::defaultHomeDirectory(), temp.path()) << "[" << blank << "]";
  }
  environment.set("LUMARC_HOME", (temp / "lumarc").string());
  EXPECT_EQ(PluginInventoryManager::defaultHomeDirectory(), temp / "lumarc");
}

// Claude Code records install folders under the home as the user reaches it; the inventory must look there
// too, not through the link, or every installed plugin would count as not installed.
TEST(PluginInventoryDefaultHome, AHomeReachedThroughALinkKeepsInstalledPluginsInstalled) {
  TemporaryDirectory temp;
  fs::create_directories(temp / "real");
  fs::create_directory_symlink(temp / "real", temp / "linked");
  const Path home = temp / "linked";
  ScopedEnvironment environment;
  environment.set("HOME", home.string());
  environment.unset("LUMARC_HOME");

  const PluginHome plugins(home);
  const Path folder = plugins.claudePlugin("market", "demo", "1.0.0", R"({"name": "demo"})");
  plugins.installIndex({{"demo@market", Json::array({PluginHome::installRecord(folder, "user", true)})}});

  EXPECT_EQ(PluginInventoryManager::defaultHomeDirectory(), home);
  const PluginInventorySnapshot snapshot =
      PluginInventoryManager(std::nullopt, PluginInventoryManager::defaultHomeDirectory()).inspect();
  ASSERT_EQ(snapshot.records.size(), 1u);
  EXPECT_TRUE(snapshot.records[0].installed);
  EXPECT_EQ(snapshot.records[0].enabled, std::optional<bool>(true));
}

}  // namespace
}  // namespace lumarc
