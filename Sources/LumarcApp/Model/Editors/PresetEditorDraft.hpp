#pragma once

// What the preset editor works on: the texts and choices of one preset as the user sees them, made from the
// preset being edited (or from nothing, for a new one) and turned back into a record when the user saves. The
// editor keeps the draft it started from; any difference by this type's equality is an unsaved change.
//
// Built-in presets (status other than "local") carry translation keys: their name and description are shown
// in the user's language, so making a draft reads the language preference (main thread). A duplicate gets a
// new identifier and an empty name, since two presets may not share one.
//
// Equality: every field; the skill and fragment choices as sets, plugins and MCP drafts element by element in
// order.

#include <QString>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "LumarcCore/Records/MCP.hpp"
#include "LumarcCore/Records/Preset.hpp"

namespace lumarc {

struct PresetEditorDraft {
  std::string id;  // fixed: the edited preset's, or a new upper-case UUID text
  std::string name;
  std::string description;
  std::set<std::string> skills;
  std::set<std::string> instructions;
  std::vector<PresetPluginReference> plugins;
  std::vector<MCPConfigurationDraft> mcpServers;

  // No preset: a new, empty draft. A preset and `copy` false: that preset, to edit. A preset and `copy` true:
  // a duplicate with a new identifier and an empty name.
  explicit PresetEditorDraft(const std::optional<PresetRecord>& preset = std::nullopt, bool copy = false);

  // The record handed to the preset store: schema version 2, revision 1, skills and fragments sorted, merge
  // policy "explicit-selection", status "local"; the texts as they stand (the store trims and checks).
  PresetRecord record() const;

  bool operator==(const PresetEditorDraft&) const = default;
};

// True for a preset the user saved; its texts are shown exactly as stored.
bool isLocalPreset(const PresetRecord& preset);
// The name and description a preset is shown with: as stored for the user's own, translated for a built-in one.
QString displayedPresetName(const PresetRecord& preset);
QString displayedPresetDescription(const PresetRecord& preset);

}  // namespace lumarc
