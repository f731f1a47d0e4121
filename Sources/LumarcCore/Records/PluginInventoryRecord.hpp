#pragma once

// One plugin manifest as found, joined with what the host's own install and enable records say about it.
// A shared record: presets keep references built from it, the plugin inventory scan fills it.
//
// The constructor stores components and risks de-duplicated and sorted by code point. JSON keys are the
// field names; the host is its raw value; optional fields are left out when absent and may be missing or
// null when read; every other key is required (JsonDecodeError). `id` is not encoded.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Records/MCP.hpp"
#include "LumarcCore/Support/Json.hpp"

namespace lumarc {

struct PluginInventoryRecord {
  MCPHost host = MCPHost::codex;
  std::string pluginID;  // what the host's own commands take for the plugin
  std::string name;      // display name
  std::optional<std::string> marketplaceID;
  std::optional<std::string> version;
  std::optional<std::string> sourceRevision;  // the commit the host recorded at install time
  std::optional<std::string> scope;           // the install scope as the host records it
  bool installed = false;
  std::optional<bool> enabled;
  std::string description;
  std::string manifestPath;             // absolute, standardised path of plugin.json
  std::string sourcePath;               // the plugin folder
  std::string manifestDigest;           // lower-case hex SHA-256 of the manifest's bytes
  std::vector<std::string> components;  // "LSP", "MCP", "agents", "commands", "hooks", "skills", "userConfig"
  std::int64_t dependencyCount = 0;
  std::optional<std::string> license;
  std::vector<std::string> risks;
  std::string state;  // one of the four state texts shown to the user

  PluginInventoryRecord() = default;
  // Stores components and risks without duplicates, sorted ascending; every other field unchanged.
  PluginInventoryRecord(MCPHost host, std::string pluginID, std::string name,
                        std::optional<std::string> marketplaceID, std::optional<std::string> version,
                        std::optional<std::string> sourceRevision, std::optional<std::string> scope,
                        bool installed, std::optional<bool> enabled, std::string description,
                        std::string manifestPath, std::string sourcePath, std::string manifestDigest,
                        std::vector<std::string> components, std::int64_t dependencyCount,
                        std::optional<std::string> license, std::vector<std::string> risks,
                        std::string state);

  // "<host>:<pluginID>:<scope or "project">:<manifestPath>".
  std::string id() const;

  bool operator==(const PluginInventoryRecord&) const = default;
};

void to_json(Json& json, const PluginInventoryRecord& record);
void from_json(const Json& json, PluginInventoryRecord& record);

}  // namespace lumarc
