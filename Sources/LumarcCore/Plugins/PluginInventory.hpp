#pragma once

// The records the plugin inventory is made of (the scan that fills them lives elsewhere):
//
//   PluginInventoryRecord    one plugin manifest as found, joined with what the host's own install and
//                            enable records say about it.
//   PluginInventorySnapshot  the result of one scan: records, problems met, folders scanned.
//   PluginInventoryError     a manifest that cannot be read (or an unsafe scan root).
//
// The constructors normalise: a record stores its components and risks de-duplicated and sorted by code
// point; a snapshot stores its records sorted by host raw value, name, manifest path (stable) and its issues
// and scanned roots sorted (duplicates kept). JSON decoding keeps every list exactly as stored. JSON keys are
// the field names; the host is its raw value; a record's optional fields are left out when absent and may be
// missing or null when read; every other key is required (JsonDecodeError). `id` is not encoded.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Records/LumarcCodedError.hpp"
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

struct PluginInventorySnapshot {
  std::vector<PluginInventoryRecord> records;
  std::vector<std::string> issues;
  std::vector<std::string> scannedRoots;

  PluginInventorySnapshot() = default;
  // Sorts as described above; removes nothing.
  PluginInventorySnapshot(std::vector<PluginInventoryRecord> records, std::vector<std::string> issues,
                          std::vector<std::string> scannedRoots);

  bool operator==(const PluginInventorySnapshot&) const = default;
};

void to_json(Json& json, const PluginInventorySnapshot& snapshot);
void from_json(const Json& json, PluginInventorySnapshot& snapshot);

// Message: the case's prefix directly followed by the path.
class PluginInventoryError : public LumarcCodedError {
 public:
  enum class Case { unsafeRoot, manifestUnreadable };

  PluginInventoryError(Case kind, std::string path);
  static PluginInventoryError unsafeRoot(std::string path) { return {Case::unsafeRoot, std::move(path)}; }
  static PluginInventoryError manifestUnreadable(std::string path) {
    return {Case::manifestUnreadable, std::move(path)};
  }

  Case kind() const noexcept { return kind_; }
  const std::string& path() const noexcept { return path_; }
  const std::string& errorDescription() const noexcept { return message(); }

  bool operator==(const PluginInventoryError& other) const {
    return kind_ == other.kind_ && path_ == other.path_;
  }

 private:
  Case kind_;
  std::string path_;
};

}  // namespace lumarc
