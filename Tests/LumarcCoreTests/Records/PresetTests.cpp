/*
 * Checks how preset, plugin reference, template and snapshot records move between JSON and C++
 * values. The usual pattern is to decode or build a record, encode it, compare the two, then
 * damage the JSON one key at a time and expect JsonDecodeError. The tests also separate what a
 * constructor fixes from what decoding keeps, and pin how a plugin reference builds its identity.
 */
#include <gtest/gtest.h>

#include "LumarcCore/Records/Kelm.hpp"
#include "LumarcCore/Records/Preset.hpp"
#include "LumarcCore/Plugins/PluginInventory.hpp"

namespace lumarc {
namespace {

// Leaves out plugins and mcpServers and carries one key the record does not know; the tests below
// depend on both.
const char* const kPresetText = R"({
  "schemaVersion": 1,
  "id": "frontend",
  "name": "前端",
  "description": "界面项目",
  "revision": 4,
  "skills": ["a", "b"],
  "instructionFragments": ["base-zh"],
  "mergePolicy": "explicit-selection",
  "status": "builtin",
  "unknown": true
})";

// Drafts differ only by name, so two calls with the same name give equal input.
MCPConfigurationDraft draft(std::string name) {
  return {std::move(name), MCPHost::codex, MCPConfigurationScope::user, "stdio", "npx", {}, {}};
}

TEST(PresetRecord, MissingOrNullPluginAndMCPListsReadAsEmptyAndAreWrittenAsArrays) {
  // The first pass leaves the two keys out, the second sets them to null; both must give the same
  // record.
  for (const bool writtenAsNull : {false, true}) {
    Json text = json::parse(kPresetText);
    if (writtenAsNull) {
      text["plugins"] = nullptr;
      text["mcpServers"] = nullptr;
    }
    const auto preset = json::decode<PresetRecord>(text);
    EXPECT_EQ(preset.schemaVersion, 1);  // kept as read
    EXPECT_EQ(preset.revision, 4);
    EXPECT_TRUE(preset.plugins.empty());
    EXPECT_TRUE(preset.mcpServers.empty());
    const Json encoded = preset;
    EXPECT_EQ(json::writeCompactSorted(encoded["plugins"]), "[]");
    EXPECT_EQ(json::writeCompactSorted(encoded["mcpServers"]), "[]");
    // Unknown keys are tolerated on reading but dropped on writing, so decoding and encoding a
    // preset does not preserve them.
    EXPECT_FALSE(encoded.contains("unknown"));
    EXPECT_EQ(json::decode<PresetRecord>(encoded), preset);
  }
}

TEST(PresetRecord, RequiredKeysHaveNoDefaults) {
  const Json text = json::parse(kPresetText);
  for (const char* key : {"schemaVersion", "id", "name", "description", "revision", "skills",
                          "instructionFragments", "mergePolicy", "status"}) {
    Json broken = text;
    broken.erase(key);
    EXPECT_THROW(json::decode<PresetRecord>(broken), JsonDecodeError) << key;
  }
  Json badDraft = text;
  // The list itself is optional, but a draft inside it is not: one holding just a name makes the
  // whole preset fail.
  badDraft["mcpServers"] = Json::array({{{"name", "x"}}});
  EXPECT_THROW(json::decode<PresetRecord>(badDraft), JsonDecodeError);
}

TEST(PresetRecord, ConstructorFixesSchemaVersionAndMergePolicyAndCountsComponents) {
  // The constructor takes neither a schema version nor a merge policy. It sets version 2, whereas
  // decoding the fixture keeps its 1.
  const PresetRecord preset("p", "name", "d", 7, {"a", "a"}, {"base-zh"}, {},
                            {draft("one"), draft("two"), draft("two")}, "local");
  EXPECT_EQ(preset.schemaVersion, 2);
  EXPECT_EQ(preset.mergePolicy, "explicit-selection");
  EXPECT_EQ(preset.revision, 7);
  EXPECT_EQ(preset.status, "local");
  // Duplicates count: two skills, one fragment, no plugins and three drafts make 2 + 1 + 0 + 3 =
  // 6.
  EXPECT_EQ(preset.componentCount(), 6);
}

TEST(PresetPluginReference, IdentityAndInventoryConstructor) {
  const PluginInventoryRecord plugin(MCPHost::claudeCode, "ui@market", "UI", "market", "1.0", "rev1", "user",
                                     true, true, "", "/p/plugin.json", "/p", std::string(64, 'f'), {}, 0,
                                     std::nullopt, {}, "已安装 · 已启用");
  const PresetPluginReference project(plugin, PluginLifecycleScope::project);
  // The identity is host, scope and plugin ID joined by colons.
  EXPECT_EQ(project.id(), "claude-code:project:ui@market");
  EXPECT_EQ(project.manifestDigest, std::string(64, 'f'));
  EXPECT_EQ(project.sourceRevision, "rev1");
  EXPECT_EQ(project.name, "UI");
  EXPECT_EQ(project.scope, PluginLifecycleScope::project);  // not the record's "user"
  // The same plugin in another scope needs another identity, or the two references would collide.
  const PresetPluginReference local(plugin, PluginLifecycleScope::local);
  EXPECT_NE(local.id(), project.id());

  // Colons in the plugin ID are not escaped. As the ID comes last, everything after the second
  // colon belongs to it.
  const PresetPluginReference colons(MCPHost::codex, "a:b:c", "n", "d", std::nullopt,
                                     PluginLifecycleScope::user);
  EXPECT_EQ(colons.id(), "codex:user:a:b:c");
}

TEST(PresetPluginReference, JsonOmitsAbsentRevisionAndRejectsUnknownHost) {
  const Json text = json::parse(
      R"({"host":"codex","pluginID":"tools@m","name":"Tools","manifestDigest":"ab","scope":"local"})");
  const auto reference = json::decode<PresetPluginReference>(text);
  EXPECT_EQ(reference.sourceRevision, std::nullopt);
  EXPECT_EQ(reference.scope, PluginLifecycleScope::local);
  // Equality with the input shows that an absent sourceRevision is left out, not written as null.
  EXPECT_EQ(Json(reference), text);

  // One wrong case, one unknown scope text and one wrong JSON type, each tried on an otherwise
  // valid reference.
  for (const auto& [key, value] : std::vector<std::pair<std::string, Json>>{
           {"host", "Codex"}, {"scope", "host"}, {"manifestDigest", 1}}) {
    Json broken = text;
    broken[key] = value;
    EXPECT_THROW(json::decode<PresetPluginReference>(broken), JsonDecodeError) << key;
  }
  for (const char* key : {"host", "pluginID", "name", "manifestDigest", "scope"}) {
    Json broken = text;
    broken.erase(key);
    EXPECT_THROW(json::decode<PresetPluginReference>(broken), JsonDecodeError) << key;
  }
}

TEST(TemplateRecord, EveryKeyRequired) {
  const TemplateRecord record{"base-zh", "中文协作", "# 规则\n", "目的", true};
  const Json encoded = record;
  EXPECT_EQ(json::decode<TemplateRecord>(encoded), record);
  for (const char* key : {"id", "title", "body", "purpose", "isLocal"}) {
    Json broken = encoded;
    broken.erase(key);
    EXPECT_THROW(json::decode<TemplateRecord>(broken), JsonDecodeError) << key;
  }
}

TEST(KelmSnapshot, InProgressKeyAndRequiredFields) {
  const char* text = R"({
    "url": "https://example.com/collection.git", "commit": "abc", "version": "2", "license": "MIT",
    "capturedOn": "2026-01-01", "network": false,
    "candidates": [{"name": "n", "category": "c", "path": "skills/n"}],
    "excluded": {"misc": 1, "in-progress": 2, "deprecated": 3}
  })";
  const auto snapshot = json::decode<KelmSnapshot>(json::parse(text));
  // Three different counts, so that swapped fields would show: misc is 1, in-progress 2 and
  // deprecated 3.
  EXPECT_EQ(snapshot.excluded, (KelmExcluded{1, 2, 3}));
  EXPECT_EQ(snapshot.candidates.at(0).id(), "skills/n");
  const Json encoded = snapshot;
  EXPECT_EQ(json::writeCompactSorted(encoded["excluded"]), R"({"deprecated":3,"in-progress":2,"misc":1})");
  EXPECT_EQ(json::decode<KelmSnapshot>(encoded), snapshot);

  Json camel = encoded;
  // The hyphenated spelling is the one accepted; the camel-case key does not stand in for it, so
  // the required field counts as missing.
  camel["excluded"] = {{"misc", 1}, {"inProgress", 2}, {"deprecated", 3}};
  EXPECT_THROW(json::decode<KelmSnapshot>(camel), JsonDecodeError);
  for (const char* key :
       {"url", "commit", "version", "license", "capturedOn", "network", "candidates", "excluded"}) {
    Json broken = encoded;
    broken.erase(key);
    EXPECT_THROW(json::decode<KelmSnapshot>(broken), JsonDecodeError) << key;
  }
}

}  // namespace
}  // namespace lumarc
