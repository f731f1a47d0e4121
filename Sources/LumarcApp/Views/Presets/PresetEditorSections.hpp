#pragma once

// The four component sections of the preset editor, each built afresh from the editor's draft and the
// model's fields: skills (check boxes over the matching library skills; a blocked skill can be unticked but
// not ticked), plugins (the inventory with a scope picker per chosen plugin, and an orange row with "移除"
// per reference that no longer matches a plugin), MCP connections (a row per draft with "编辑" and "移除")
// and rule fragments (check boxes with the body behind "查看正文", and a red row per fragment that is gone).
// Every change goes through the callbacks into the editor's draft; nothing is stored here.

#include <QString>
#include <functional>

#include "LumarcApp/Model/Editors/PresetEditorDraft.hpp"

class QWidget;

namespace lumarc {

class AppModel;

struct PresetEditorSectionActions {
  using Edit = std::function<void(PresetEditorDraft&)>;
  // Applies `edit` to the editor's current draft; with `rebuild` the section is made again afterwards (a
  // check box that only flips its own state needs no new section).
  std::function<void(const Edit& edit, bool rebuild)> change;
  // Opens the MCP connection form for the entry at this position.
  std::function<void(std::size_t index)> editMCP;
};

QWidget* presetSkillsSection(const AppModel& model, const PresetEditorDraft& draft, const QString& search,
                             const PresetEditorSectionActions& actions);
QWidget* presetPluginsSection(const AppModel& model, const PresetEditorDraft& draft,
                              const PresetEditorSectionActions& actions);
// Without an entry of its own the section says the preset has none, and how many the MCP page lists: those
// are configured in the hosts, not part of the preset.
QWidget* presetMCPSection(const AppModel& model, const PresetEditorDraft& draft,
                          const PresetEditorSectionActions& actions);
QWidget* presetRulesSection(const AppModel& model, const PresetEditorDraft& draft,
                            const PresetEditorSectionActions& actions);

// The plugin reference a chosen inventory record becomes: Codex at user scope; Claude Code at the record's
// scope ("user", "local"; anything else, or none, project).
PresetPluginReference presetPluginReference(const PluginInventoryRecord& record);

}  // namespace lumarc
