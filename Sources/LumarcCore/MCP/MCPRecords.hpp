#pragma once

// What the MCP configuration manager reports and produces.
//
//   MCPObservedServer           one server entry as found in a host configuration file: its command already
//                               redacted, its arguments only counted, its environment variables only named.
//   MCPConfigurationInspection  one configuration file as read: whether it exists, its servers sorted by
//   name,
//                               and the texts the user should see about it.
//   MCPConfigEditResult         the complete new content of one configuration file for one server change,
//   with
//                               the hashes from which the facade builds a plan; never persisted.
//
// JSON (observed servers and inspections only): keys equal the field names, every key required when decoding
// except `plainTextCredential`, `unreadByHost` and `readOnly` (false when absent, as written before they
// existed; the last two are written only when true) and `plainTextEntries` (written only when not empty), `envKeys` kept in
// the order
// given. `id` is computed and not encoded. Decoding throws JsonDecodeError.

#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Records/MCP.hpp"
#include "LumarcCore/Support/Json.hpp"

namespace lumarc {

struct MCPObservedServer {
  MCPHost host = MCPHost::codex;
  MCPConfigurationScope scope = MCPConfigurationScope::user;
  std::string name;
  std::string transport;  // "stdio" or "streamable-http"
  std::string command;    // redacted: never the text a reader found when it holds credentials
  int argumentCount = 0;
  std::vector<std::string> envKeys;  // names only, sorted by code point when made through the constructor
  std::string configPath;
  bool managed = false;
  // The command, the address, an argument, an environment variable or a header keeps what looks like a
  // credential as plain text in the file (MCPStoredCredentials.hpp); set by the readers, not by the
  // constructor. The entries that keep one, by their keys in the file ("args", "env.GH_TOKEN",
  // "headers.Authorization").
  bool plainTextCredential = false;
  std::vector<std::string> plainTextEntries;
  // The system wrote the entry into a file its host no longer reads (Claude Code's user file at the home
  // while CLAUDE_CONFIG_DIR names another folder): listed so that it can be removed; set by the inspection.
  bool unreadByHost = false;
  // Codex reads the entry from a form the line-level editor cannot change in place (an inline table, dotted
  // keys, a table header spelled another way): listed so that the user sees it, never edited or removed by
  // the system; set by the reader.
  bool readOnly = false;

  MCPObservedServer() = default;
  // Sorts `envKeys`.
  MCPObservedServer(MCPHost host, MCPConfigurationScope scope, std::string name, std::string transport,
                    std::string command, int argumentCount, std::vector<std::string> envKeys,
                    std::string configPath, bool managed);

  // "<host>:<scope>:<name>:<configPath>": two files may hold servers of one name.
  std::string id() const;

  bool operator==(const MCPObservedServer&) const = default;
};

struct MCPConfigurationInspection {
  MCPHost host = MCPHost::codex;
  MCPConfigurationScope scope = MCPConfigurationScope::user;
  std::string configPath;
  bool exists = false;
  std::vector<MCPObservedServer> servers;  // sorted by name
  std::vector<std::string> issues;

  // "<host>:<scope>:<configPath>"
  std::string id() const;

  bool operator==(const MCPConfigurationInspection&) const = default;
};

struct MCPConfigEditResult {
  // The file as the plan's transaction reaches it: the target edited, or for a host folder still to be made
  // the nearest existing folder above it with the path from there (the same file).
  MCPConfigurationTarget target;
  std::string serverName;
  std::string content;                    // the whole new file
  std::optional<std::string> beforeHash;  // absent when the file did not exist
  std::string afterHash;
  std::string action;              // "add" (no file before), "noop" (same bytes) or "update"
  std::vector<std::string> notes;  // for the plan: what the edit changes beyond the drafted values

  bool operator==(const MCPConfigEditResult&) const = default;
};

inline constexpr const char* kMCPEditAdd = "add";
inline constexpr const char* kMCPEditUpdate = "update";
inline constexpr const char* kMCPEditNoop = "noop";

void to_json(Json& json, const MCPObservedServer& server);
void from_json(const Json& json, MCPObservedServer& server);
void to_json(Json& json, const MCPConfigurationInspection& inspection);
void from_json(const Json& json, MCPConfigurationInspection& inspection);

}  // namespace lumarc
