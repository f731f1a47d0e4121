#pragma once

// What loading a preset into a project's draft would change, and what stands in the way. A pure value:
// computed from its inputs, reads no file, cannot fail. Loading replaces the draft's lists by the preset's,
// so `removed` names what the draft would lose.
//
// Keys: plugin references by PresetPluginReference::id(), MCP drafts by MCPConfigurationDraft::presetID(),
// skills and rule fragments by identifier. Every list is sorted by plain text order (text::less: Unicode
// scalar values, canonically equivalent texts equal) and names a key once.
//
// Gates: saving a preset is refused while one of the three identifier lists is non-empty; loading one also
// while `componentIssues` is non-empty (AppModel::savePreset, AppModel::loadPreset).
//
// PresetSelectionRequest asks the window to open the preset selection sheet; each request has an identity of
// its own, so a repeated request is a new sheet.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "LumarcCore/Records/DisplayRecords.hpp"
#include "LumarcCore/Records/PluginInventoryRecord.hpp"
#include "LumarcCore/Records/Preset.hpp"
#include "LumarcCore/Records/Snapshot.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

struct PresetSelectionRequest {
  Uuid id = Uuid::random();
  std::optional<std::string> projectID;  // the target project's record id
  std::optional<std::string> presetID;   // the preset to preselect
};

struct PresetDraftPreview {
  struct Changes {
    std::vector<std::string> added;     // in the preset, not in the draft
    std::vector<std::string> retained;  // in both, unchanged
    std::vector<std::string> updated;   // in both, with another content
    std::vector<std::string> removed;   // in the draft, not in the preset

    Changes() = default;
    // Keys of `updated` outside current ∩ proposed are ignored.
    Changes(const std::set<std::string>& current, const std::set<std::string>& proposed,
            const std::set<std::string>& updated);
  };

  Changes plugins;
  Changes mcpServers;
  // The store's first validation message (only for a preset with components), then the plugin availability
  // message once, when `availablePlugins` was given and a reference has no matching plugin.
  std::vector<std::string> componentIssues;
  Changes skills;
  Changes instructions;
  std::vector<std::string> unavailableSkillIDs;        // missing from the catalog, or blocked
  std::vector<std::string> unavailableInstructionIDs;  // no template of the snapshot
  std::vector<std::string> conflictingSkillIDs;        // usable skills of the preset sharing a slug

  // `availablePlugins` absent: plugin availability is not checked.
  PresetDraftPreview(const PresetRecord& preset, const ProjectRecord& project, const AppSnapshot& snapshot,
                     const std::optional<std::vector<PluginInventoryRecord>>& availablePlugins);

  // Any of the three identifier lists non-empty.
  bool blocksSaving() const;
};

// The availability message of a plugin reference without a matching plugin (same host, plugin and manifest).
inline constexpr std::string_view kPluginUnavailableMessage = "插件版本不可用，请重新扫描并更新预设。";

// The first plugin of `available` with the reference's host, plugin identifier and manifest digest.
const PluginInventoryRecord* matchingPlugin(const PresetPluginReference& reference,
                                            const std::vector<PluginInventoryRecord>& available);

}  // namespace lumarc
