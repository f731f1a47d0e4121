/*
 * Checks how plugin installations are read from the hosts' own files and then tied to manifests
 * found on disk. For Claude Code an index names the install folders and layered settings files
 * supply the enabled flags; for Codex one config file is read line by line. Tests write these
 * files into a temporary home, build a reader over it and compare the records and the issue texts
 * it reports. The last tests take paths instead: a cache path yields marketplace, name and
 * version, and a manifest path is matched against lists of installations built by hand.
 */
#include <gtest/gtest.h>

#include "LumarcCore/Plugins/PluginInstallRecords.hpp"
#include "LumarcCoreTests/Plugins/PluginTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

using testing::PluginHome;
using testing::TemporaryDirectory;
using testing::writeFile;

// Gives each test its own temporary home, so files written by one test cannot leak into another.
class PluginInstallRecordsTest : public ::testing::Test {
 protected:
  // Builds a new reader on every call, so a test can change files between calls. Without a project
  // root, only the home's files count.
  PluginInstallRecords records(std::optional<Path> projectRoot = std::nullopt) const {
    return PluginInstallRecords(temp_.path(), std::move(projectRoot));
  }

  // Must stay declared before home_, whose initializer calls temp_.path(); members are initialized
  // in declaration order.
  TemporaryDirectory temp_;
  PluginHome home_{temp_.path()};
};

// Leading @ signs are skipped, then the key splits at the first @ after some text, and whatever
// follows is the marketplace, further @ signs included. So "@@tool@market" gives "market" and
// "tool@@" gives "@", while an empty rest, as in "tool@", gives no marketplace.
TEST(PluginKeyMarketplace, SplitsOnceAfterTheFirstText) {
  const struct {
    const char* key;
    std::optional<std::string> marketplace;
  } cases[] = {
      {"tool@market", "market"},
      {"tool@market@eu", "market@eu"},
      {"tool@", std::nullopt},
      {"tool", std::nullopt},
      {"@@tool@market", "market"},
      {"@tool", std::nullopt},
      {"tool@@", "@"},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(pluginKeyMarketplace(c.key), c.marketplace) << c.key;
}

// Three sources decide the enabled flag: the record's own value, then the settings, then false.
// Entries of the wrong shape drop out without an issue.
TEST_F(PluginInstallRecordsTest, ClaudeRecordsTakeTheirOwnFlagThenTheSettingsThenFalse) {
  const Path own = home_.claudePlugin("m", "own", "1", "{}");
  const Path settings = home_.claudePlugin("m", "settings", "1", "{}");
  const Path neither = home_.claudePlugin("m", "neither", "1", "{}");
  // One bad element spoils its whole key: the 3 in wrong@m also discards the valid record beside
  // it. In neither@m the second element is still an object, so only that element is lost.
  home_.installIndex({
      {"own@m", Json::array({PluginHome::installRecord(own, "user", false)})},
      {"settings@m", Json::array({PluginHome::installRecord(settings, "project")})},
      {"neither@m", Json::array({PluginHome::installRecord(neither, "local"), Json{{"scope", "user"}}})},
      {"wrong@m", Json::array({PluginHome::installRecord(own, "user"), 3})},
      {"notalist@m", Json{{"installPath", own.string()}}},
  });
  // own@m is true here but false in its record, and the record wins. The text "yes" is not a
  // boolean, so neither@m falls through to false.
  home_.claudeSettings("settings.json", {{"own@m", true}, {"settings@m", true}, {"neither@m", "yes"}});

  std::vector<std::string> issues;
  const std::vector<PluginInstallation> installations = records().loadClaudeInstallations(issues);
  EXPECT_TRUE(issues.empty());
  ASSERT_EQ(installations.size(), 3u);  // keys in name order; the record without installPath is skipped
  EXPECT_EQ(installations[0].pluginID, "neither@m");
  EXPECT_EQ(installations[0].enabled, false);
  EXPECT_EQ(installations[0].scope, "local");
  EXPECT_EQ(installations[1].pluginID, "own@m");
  EXPECT_EQ(installations[1].enabled, false);
  EXPECT_EQ(installations[1].installationPath, own.string());
  EXPECT_EQ(installations[1].marketplaceID, "m");
  EXPECT_EQ(installations[1].revision, "abc123");
  EXPECT_EQ(installations[2].pluginID, "settings@m");
  EXPECT_EQ(installations[2].enabled, true);
}

// Within the home and within the project, settings.local.json overrides settings.json. For a@m the
// project's two files say false and then true, so the result is true; b@m turns false through the
// home's local file.
TEST_F(PluginInstallRecordsTest, SettingsPrecedenceEndsWithTheProjectsLocalFile) {
  const Path project = temp_ / "project";
  home_.installIndex(Json::object());
  home_.claudeSettings("settings.json", {{"a@m", true}, {"b@m", true}});
  home_.claudeSettings("settings.local.json", {{"b@m", false}});
  writeFile(project / ".claude/settings.json", R"({"enabledPlugins": {"a@m": false, "c@m": true}})");
  writeFile(project / ".claude/settings.local.json", R"({"enabledPlugins": {"a@m": true}})");

  std::vector<std::string> issues;
  EXPECT_EQ(records(project).loadClaudeEnabledPlugins(issues),
            (std::map<std::string, bool>{{"a@m", true}, {"b@m", false}, {"c@m", true}}));
  // Without a project root c@m disappears, because only the project's settings.json names it.
  EXPECT_EQ(records().loadClaudeEnabledPlugins(issues),
            (std::map<std::string, bool>{{"a@m", true}, {"b@m", false}}));
  EXPECT_TRUE(issues.empty());
}

// Separates files that cannot be parsed from an index that parses but has the wrong shape, since
// each gets its own message. Settings whose top level is a list count as unreadable, yet a list
// under enabledPlugins is passed over silently.
TEST_F(PluginInstallRecordsTest, BrokenClaudeFilesBecomeIssuesAndNothingElse) {
  const std::string index = (temp_ / ".claude/plugins/installed_plugins.json").string();
  const std::string settings = (temp_ / ".claude/settings.json").string();
  const struct {
    const char* indexText;  // nullptr: no index at all
    const char* settingsText;
    std::vector<std::string> issues;
  } cases[] = {
      {nullptr, "{broken", {}},  // without an index the settings are not read
      {"{broken", "{}", {"Claude 插件安装索引无法读取：" + index}},
      {R"({"plugins": []})", "{}", {"Claude 插件安装索引格式无法识别：" + index}},
      {"{}", "{}", {"Claude 插件安装索引格式无法识别：" + index}},
      {R"({"plugins": {}})", "[1]", {"Claude 插件启用设置无法读取：" + settings}},
      {R"({"plugins": {}})", R"({"enabledPlugins": []})", {}},
  };
  for (const auto& c : cases) {
    // Clears both files, so a case without an index cannot pick up one left by an earlier case.
    std::filesystem::remove_all(temp_ / ".claude");
    if (c.indexText) writeFile(index, c.indexText);
    writeFile(settings, c.settingsText);
    std::vector<std::string> issues;
    EXPECT_TRUE(records().loadClaudeInstallations(issues).empty());
    EXPECT_EQ(issues, c.issues) << (c.indexText ? c.indexText : "(none)") << " / " << c.settingsText;
  }
}

// The header must match as a whole line: [plugins." in front, "] at the end and a key between
// them. The eleven-character header fails because its single quote would have to serve both ends.
// Spacing around the equals sign and indentation before enabled do not matter.
TEST_F(PluginInstallRecordsTest, CodexTablesAndTheirEnabledLines) {
  home_.codexConfig(
      "enabled = true\n"  // before any table: ignored
      "[plugins.\"on@m\"]\n"
      "  enabled = true\n"
      "[plugins.\"quoted@m\"]\n"
      "enabled = \"true\"\n"  // a quoted value is no flag
      "[plugins.\"later@m\"]\n"
      "enabled = true\n"
      "enabled=false\n"                // a later line wins
      "[plugins.\"sub@m\".options]\n"  // a sub-table closes the plugin table
      "enabled = true\n"
      "[plugins.\"]\n"  // eleven characters: an ordinary header
      "[plugins.\"none\"]\n"
      "[plugins.\"crlf@m\"]\r\n"  // a carriage return keeps it from being a plugin table
      "[ plugins.\"spaced@m\" ]\n"
      "[plugins.bare]\n");
  // Codex entries keep the order of the file, unlike the Claude records, which come in key order.
  const std::vector<PluginInstallation> installations = records().loadCodexInstallations();
  std::vector<std::string> seen;
  for (const auto& installation : installations) {
    seen.push_back(installation.pluginID + "=" +
                   (installation.enabled ? (*installation.enabled ? "true" : "false") : "absent"));
    // The config names no folder, so a Codex installation has no path and is later matched through
    // its place in the cache.
    EXPECT_EQ(installation.scope, "host");
    EXPECT_FALSE(installation.installationPath);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"on@m=true", "quoted@m=absent", "later@m=false", "none=absent"}));
  EXPECT_EQ(installations[0].marketplaceID, "m");
  EXPECT_EQ(installations[3].marketplaceID, std::nullopt);
}

// A single invalid byte discards the whole file, including the valid table header before it. The
// call takes no issue list, so the caller sees the same empty result as for a missing file.
TEST_F(PluginInstallRecordsTest, AnUnreadableCodexFileGivesNothing) {
  EXPECT_TRUE(records().loadCodexInstallations().empty());  // missing
  home_.codexConfig(std::string("[plugins.\"a@m\"]\n\xff\n"));
  EXPECT_TRUE(records().loadCodexInstallations().empty());  // not UTF-8
}

// The first three segments below a cache are marketplace, name and version; deeper ones are
// ignored, and doubled slashes and "." are normalized away first. Comparison goes by whole
// segments, so the sibling folder cache-other is not mistaken for the cache.
TEST_F(PluginInstallRecordsTest, CacheIdentityNeedsThreeSegmentsBelowACache) {
  EXPECT_EQ(records().cacheIdentity(home_.claudeCache() / "m/name"), std::nullopt);
  EXPECT_EQ(records().cacheIdentity(home_.claudeCache() / "m/name/1.0/nested/deeper"),
            (PluginCacheIdentity{"m", "name", "1.0"}));
  EXPECT_EQ(records().cacheIdentity(home_.codexCache() / "m//name/./2"),
            (PluginCacheIdentity{"m", "name", "2"}));
  EXPECT_EQ(records().cacheIdentity(temp_ / ".claude/plugins/cache-other/m/name/1"), std::nullopt);
}

// The two hosts match differently. A Claude manifest must lie inside a recorded install folder, at
// any depth, and m/tool/10 is not inside m/tool/1 although the text begins alike. A Codex manifest
// is matched by the name and marketplace in its cache path.
TEST_F(PluginInstallRecordsTest, AManifestBelongsToTheInstallFolderThatHoldsIt) {
  const Path installed = home_.claudeCache() / "m/tool/1";
  const std::vector<PluginInstallation> claude = {
      {"tool@m", installed.string(), "m", "user", std::nullopt, true, true}};
  const std::vector<PluginInstallation> codex = {
      {"other@m", std::nullopt, "m", "host", std::nullopt, true, std::nullopt},
      {"tool@m", std::nullopt, "m", "host", std::nullopt, true, false}};
  // Takes the host from the manifest's folder name, which decides whether the Claude or the Codex
  // list is searched.
  const auto installationOf = [&](const Path& manifest) {
    const bool codexManifest = manifest.parent_path().filename() == ".codex-plugin";
    return records().installation(manifest, codexManifest ? MCPHost::codex : MCPHost::claudeCode, claude,
                                  codex);
  };

  EXPECT_EQ(installationOf(installed / ".claude-plugin/plugin.json"), claude[0]);
  EXPECT_EQ(installationOf(installed / "sub/.claude-plugin/plugin.json"), claude[0]);
  EXPECT_EQ(installationOf(home_.claudeCache() / "m/tool/10/.claude-plugin/plugin.json"), std::nullopt);
  // The path m/tool/9 leads to the key tool@m, which picks the second entry; other@m shares only
  // the marketplace.
  EXPECT_EQ(installationOf(home_.codexCache() / "m/tool/9/.codex-plugin/plugin.json"), codex[1]);
  EXPECT_EQ(installationOf(installed / ".codex-plugin/plugin.json"),
            std::nullopt);  // outside the Codex cache
  EXPECT_EQ(installationOf(temp_ / "project/.codex-plugin/plugin.json"), std::nullopt);
}

}  // namespace
}  // namespace lumarc
