/*
 * Checks the inventory's value types without touching the disk: the paths here are plain text.
 * Constructing a record or snapshot puts its lists in a fixed order, whereas decoding a record
 * from JSON keeps its lists as they were stored. The label functions turn components and install
 * facts into the risk and state texts that records carry, and the error type pairs a stable code
 * with a message naming the path.
 */
#include <gtest/gtest.h>

#include "LumarcCore/Plugins/PluginInventory.hpp"

namespace lumarc {
namespace {

// Builds a cached, not installed record in which the tests vary only host, name, manifest path and
// scope; the plugin ID is derived as name@market.
PluginInventoryRecord record(MCPHost host, std::string name, std::string manifestPath,
                             std::optional<std::string> scope = std::nullopt) {
  return PluginInventoryRecord(host, name + "@market", name, "market", "1.0", std::nullopt, std::move(scope),
                               false, std::nullopt, "", std::move(manifestPath), "/plugins/" + name,
                               std::string(64, 'd'), {"skills"}, 0, std::nullopt, {"缓存不等于启用"},
                               "仅缓存 · 未确认安装");
}

// Sorting goes by bytes, not by alphabet: capitals come before small letters, so "MCP" precedes
// "agents" and "含 MCP" precedes "含 hook". Repeated entries collapse into one.
TEST(PluginInventoryRecord, ConstructorSortsAndDeduplicatesComponentsAndRisks) {
  const PluginInventoryRecord plugin(
      MCPHost::claudeCode, "ui@market", "UI", "market", "0.1", "abc123", "user", true, true, "d",
      "/p/.claude-plugin/plugin.json", "/p", std::string(64, 'a'),
      {"skills", "MCP", "skills", "LSP", "agents"}, 2, "MIT",
      {"缓存不等于启用", "含 hook", "包含用户配置项", "含 MCP", "含 hook", "启动 LSP"}, "已安装 · 已启用");
  EXPECT_EQ(plugin.components, (std::vector<std::string>{"LSP", "MCP", "agents", "skills"}));
  EXPECT_EQ(plugin.risks,
            (std::vector<std::string>{"包含用户配置项", "含 MCP", "含 hook", "启动 LSP", "缓存不等于启用"}));
}

// The id joins host, plugin ID, scope and manifest path with colons. The word "project" fills the
// scope's place when there is none, so the id keeps its four parts.
TEST(PluginInventoryRecord, IdUsesProjectWhenScopeIsAbsent) {
  EXPECT_EQ(record(MCPHost::claudeCode, "ui", "/cache/ui/.claude-plugin/plugin.json").id(),
            "claude-code:ui@market:project:/cache/ui/.claude-plugin/plugin.json");
  EXPECT_EQ(record(MCPHost::codex, "ui", "/c/.codex-plugin/plugin.json", "host").id(),
            "codex:ui@market:host:/c/.codex-plugin/plugin.json");
}

// Decoding must not sort or deduplicate as the constructor does, or stored data would change
// merely by being read. The id is computed from other fields and is therefore not written.
TEST(PluginInventoryRecord, JsonKeepsListsAsStoredAndOptionalsMayBeMissing) {
  Json encoded = record(MCPHost::codex, "tools", "/m/plugin.json", "host");
  EXPECT_FALSE(encoded.contains("enabled"));
  EXPECT_FALSE(encoded.contains("license"));
  EXPECT_FALSE(encoded.contains("id"));
  EXPECT_EQ(encoded["host"], "codex");
  encoded["components"] = Json::array({"skills", "MCP", "skills"});
  // An explicit null reads the same as a missing key.
  encoded["enabled"] = nullptr;
  const auto decoded = json::decode<PluginInventoryRecord>(encoded);
  EXPECT_EQ(decoded.components, (std::vector<std::string>{"skills", "MCP", "skills"}));
  EXPECT_EQ(decoded.enabled, std::nullopt);
  EXPECT_EQ(decoded.scope, "host");

  for (const char* key : {"scope", "enabled", "license", "marketplaceID", "version", "sourceRevision"}) {
    Json without = encoded;
    without.erase(key);
    EXPECT_NO_THROW(json::decode<PluginInventoryRecord>(without)) << key;
  }
  // Each of these keys is removed on its own from an otherwise complete record, so a throw can
  // only come from that one key being required.
  for (const char* key :
       {"host", "pluginID", "name", "installed", "description", "manifestPath", "sourcePath",
        "manifestDigest", "components", "dependencyCount", "risks", "state"}) {
    Json without = encoded;
    without.erase(key);
    EXPECT_THROW(json::decode<PluginInventoryRecord>(without), JsonDecodeError) << key;
  }
}

// Host outranks name and name outranks manifest path: "claude-code z" comes before "codex a", and
// the two records named a are then ordered /1, /2. Issues are sorted too but not deduplicated, so
// "second" stays twice.
TEST(PluginInventorySnapshot, SortsRecordsByHostNameAndManifestPathAndKeepsDuplicates) {
  const PluginInventorySnapshot snapshot(
      {record(MCPHost::codex, "b", "/z"), record(MCPHost::codex, "a", "/2"),
       record(MCPHost::claudeCode, "z", "/1"), record(MCPHost::codex, "a", "/1")},
      {"second", "first", "second"}, {"/roots/b", "/roots/a"});
  std::vector<std::string> order;
  for (const auto& r : snapshot.records)
    order.push_back(std::string(toString(r.host)) + " " + r.name + " " + r.manifestPath);
  EXPECT_EQ(order, (std::vector<std::string>{"claude-code z /1", "codex a /1", "codex a /2", "codex b /z"}));
  EXPECT_EQ(snapshot.issues, (std::vector<std::string>{"first", "second", "second"}));
  EXPECT_EQ(snapshot.scannedRoots, (std::vector<std::string>{"/roots/a", "/roots/b"}));
  // The lists are already in order here, so encoding and decoding must give back an equal
  // snapshot.
  EXPECT_EQ(json::decode<PluginInventorySnapshot>(Json(snapshot)), snapshot);
}

// The two records tie on host, name and manifest path and differ only in plugin ID, so they must
// keep the order in which they were passed.
TEST(PluginInventorySnapshot, StableForRecordsEqualInEveryKey) {
  PluginInventoryRecord first = record(MCPHost::codex, "a", "/1");
  PluginInventoryRecord second = first;
  second.pluginID = "other";
  const PluginInventorySnapshot snapshot({first, second}, {}, {});
  EXPECT_EQ(snapshot.records[0].pluginID, "a@market");
  EXPECT_EQ(snapshot.records[1].pluginID, "other");
}

// The text for no executable side effects is a fallback, used only when no other risk applies. A
// plugin with just skills gets it when installed, but when merely cached the cache warning takes
// its place. Risks come out sorted, whatever the order of the components.
TEST(PluginInventoryLabels, RisksAndStateFollowComponentsAndInstallFacts) {
  const struct {
    std::vector<std::string> components;
    bool installed;
    std::vector<std::string> risks;
  } cases[] = {
      {{"skills", "agents"}, true, {"未发现可执行副作用"}},
      {{"skills"}, false, {"缓存不等于启用"}},
      {{"hooks", "skills"}, false, {"含 hook", "缓存不等于启用"}},
      {{"userConfig", "LSP", "MCP", "commands", "hooks"},
       true,
       {"包含用户配置项", "含 MCP", "含 command", "含 hook", "启动 LSP"}},
  };
  for (const auto& c : cases) EXPECT_EQ(pluginRisks(c.components, c.installed), c.risks);
  EXPECT_EQ(pluginState(true, true), "已安装 · 已启用");
  EXPECT_EQ(pluginState(true, false), "已安装 · 已停用");
  // An unknown flag is reported as awaiting confirmation, not as disabled.
  EXPECT_EQ(pluginState(true, std::nullopt), "已安装 · 启用状态待确认");
  // Being installed is decided first: without it the enabled flag has no effect on the text.
  EXPECT_EQ(pluginState(false, true), "仅缓存 · 未确认安装");
}

TEST(PluginInventoryError, CodesAndMessages) {
  const auto unreadable = PluginInventoryError::manifestUnreadable("/p/plugin.json");
  EXPECT_EQ(unreadable.code(), "PLUGIN_MANIFEST_UNREADABLE");
  EXPECT_EQ(unreadable.errorDescription(), "插件 manifest 无法读取：/p/plugin.json");
  const auto unsafe = PluginInventoryError::unsafeRoot("/r");
  EXPECT_EQ(unsafe.code(), "PLUGIN_INVENTORY_UNSAFE");
  EXPECT_EQ(unsafe.errorDescription(), "插件扫描根目录不安全：/r");
  EXPECT_EQ(unsafe, PluginInventoryError::unsafeRoot("/r"));
  // The path alone does not make two errors equal; both name /r here, but their kinds differ.
  EXPECT_FALSE(unsafe == PluginInventoryError::manifestUnreadable("/r"));
}

}  // namespace
}  // namespace lumarc
