#pragma once

// Presets and rule-fragment templates.
//
//   PresetRecord           a named combination of skills, rule fragments, host plugins and MCP connections
//                          that a project gets in one step.
//   PresetPluginReference  a host plugin inside a preset or project draft; id() "<host>:<scope>:<pluginID>".
//   TemplateRecord         one rule fragment: a titled piece of Markdown written into a managed rule block.
//
// Built-in presets and templates are read by the snapshot loader; the user's presets.json and
// templates.json belong to the preset and template stores, which write these records (with sorted keys).
//
// JSON: keys equal the field names; unknown keys are ignored; a missing required key, a wrong type or an
// unknown host or scope text throws JsonDecodeError. A preset's "plugins" and "mcpServers" read as empty
// lists when missing or null and are always written; a reference's "sourceRevision" is absent when missing
// or null and is not written when absent. No other key has a default.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Records/MCP.hpp"
#include "LumarcCore/Records/PluginLifecycle.hpp"
#include "LumarcCore/Support/Json.hpp"

namespace lumarc {

struct PluginInventoryRecord;

struct PresetPluginReference {
  MCPHost host = MCPHost::codex;
  std::string pluginID;
  std::string name;
  std::string manifestDigest;  // of the plugin's manifest when it was chosen
  std::optional<std::string> sourceRevision;
  PluginLifecycleScope scope = PluginLifecycleScope::user;

  PresetPluginReference() = default;
  PresetPluginReference(MCPHost host, std::string pluginID, std::string name, std::string manifestDigest,
                        std::optional<std::string> sourceRevision, PluginLifecycleScope scope);
  // Copies host, pluginID, name, manifestDigest and sourceRevision from the inventory record; the scope is
  // the given one (the record's own scope text is not used).
  PresetPluginReference(const PluginInventoryRecord& plugin, PluginLifecycleScope scope);

  // "<host raw value>:<scope raw value>:<pluginID>"; the plugin id is everything after the second colon.
  std::string id() const;

  bool operator==(const PresetPluginReference&) const = default;
};

void to_json(Json& json, const PresetPluginReference& reference);
void from_json(const Json& json, PresetPluginReference& reference);

struct PresetRecord {
  std::int64_t schemaVersion = 2;
  std::string id;
  std::string name;
  std::string description;
  std::int64_t revision = 1;
  std::vector<std::string> skills;                // SkillEntry ids
  std::vector<std::string> instructionFragments;  // TemplateRecord ids
  std::vector<PresetPluginReference> plugins;
  std::vector<MCPConfigurationDraft> mcpServers;
  std::string mergePolicy = "explicit-selection";
  std::string status;  // "local" for presets the user saved; built-in presets carry their file's value

  PresetRecord() = default;
  // Always schema version 2 and merge policy "explicit-selection".
  PresetRecord(std::string id, std::string name, std::string description, std::int64_t revision,
               std::vector<std::string> skills, std::vector<std::string> instructionFragments,
               std::vector<PresetPluginReference> plugins, std::vector<MCPConfigurationDraft> mcpServers,
               std::string status);

  // Skills + fragments + plugins + MCP connections, duplicates counted as often as they occur.
  std::int64_t componentCount() const;

  bool operator==(const PresetRecord&) const = default;
};

void to_json(Json& json, const PresetRecord& preset);
void from_json(const Json& json, PresetRecord& preset);

struct TemplateRecord {
  std::string id;
  std::string title;
  std::string body;  // Markdown written into the managed rule block
  std::string purpose;
  bool isLocal = false;  // false for built-in fragments, true for those the user stored

  bool operator==(const TemplateRecord&) const = default;
};

void to_json(Json& json, const TemplateRecord& record);
void from_json(const Json& json, TemplateRecord& record);

}  // namespace lumarc
