#pragma once

// Plain display rows with built-in demonstration lists, and the older MCP server draft.
//
//   MCPServerRecord  a row of the MCP servers page.
//   PluginRecord     a plugin row of the same kind (the plugins page shows the plugin inventory instead).
//   ProjectRecord    a registered project as the window shows it, with the editable part of its draft.
//   MCPConfigDraft   an older, simpler MCP server draft with its own checks; other components use
//                    MCPConfigurationDraft.
//
// Each demo() list holds three rows, is built once on first use (thread-safe) and never changes. The
// application compares a preset being saved with ProjectRecord::demo()[0] when no project is selected.
// Nothing here reads or writes files or throws.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "LumarcCore/Records/MCP.hpp"
#include "LumarcCore/Records/Preset.hpp"

namespace lumarc {

struct MCPServerRecord {
  std::string id;
  std::string name;
  std::string host;       // host display text
  std::string transport;  // "stdio" or "streamable-http"
  std::string scope;      // scope display text
  std::string command;    // command or address as shown; may be empty
  std::vector<std::string> args;
  std::vector<std::string> envKeys;
  std::string state;
  std::string note;

  static const std::vector<MCPServerRecord>& demo();

  bool operator==(const MCPServerRecord&) const = default;
};

struct PluginRecord {
  std::string id;
  std::string name;
  std::string host;
  std::string source;
  std::string revision;
  std::string version;
  std::vector<std::string> components;
  std::string dependencySummary;
  std::string risk;
  std::string state;

  static const std::vector<PluginRecord>& demo();

  bool operator==(const PluginRecord&) const = default;
};

struct ProjectRecord {
  std::string id;  // the UUID text of a registered project
  std::string name;
  std::string path;
  std::string adapter;    // the project's target AI tools, as shown
  std::string inherited;  // what the project inherits from outside its folder, as shown
  std::set<std::string> draftSkillIDs;
  std::set<std::string> appliedSkillIDs;
  std::set<std::string> agents;
  std::vector<std::string> fragments;
  std::vector<PresetPluginReference> draftPlugins;
  std::vector<MCPConfigurationDraft> draftMCPServers;
  std::int64_t pendingChanges = 0;
  std::string lockStatus;

  ProjectRecord() = default;
  // The arguments come in another order than the fields: the counters before the plugin and MCP drafts.
  ProjectRecord(std::string id, std::string name, std::string path, std::string adapter,
                std::string inherited, std::set<std::string> draftSkillIDs,
                std::set<std::string> appliedSkillIDs, std::set<std::string> agents,
                std::vector<std::string> fragments, std::int64_t pendingChanges, std::string lockStatus,
                std::vector<PresetPluginReference> draftPlugins = {},
                std::vector<MCPConfigurationDraft> draftMCPServers = {});

  static const std::vector<ProjectRecord>& demo();

  bool operator==(const ProjectRecord&) const = default;
};

struct MCPConfigDraft {
  std::string name;
  std::string transport;
  std::string command;
  std::vector<std::string> args;
  std::vector<std::string> envKeys;
  std::string scope;

  // User-facing messages in the order of the checks (not sorted); empty means acceptable. The draft is
  // checked as it stands: only the name and the stdio command are trimmed for their emptiness checks.
  std::vector<std::string> validationIssues() const;

  bool operator==(const MCPConfigDraft&) const = default;
};

}  // namespace lumarc
