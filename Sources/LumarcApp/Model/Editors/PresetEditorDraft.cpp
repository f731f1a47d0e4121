/*
 * Turns a preset into an editable draft and the draft back into a record. The constructor fills
 * the texts through the displayed-name helpers, which translate them unless the preset is local,
 * and record() writes the draft's texts as they then stand with local status.
 */
#include "LumarcApp/Model/Editors/PresetEditorDraft.hpp"

#include <algorithm>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcCore/Support/Text.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

namespace {

constexpr std::string_view kLocalStatus = "local";

// The set iterates in byte order, so the values are sorted again by text order.
std::vector<std::string> sortedTexts(const std::set<std::string>& values) {
  std::vector<std::string> sorted(values.begin(), values.end());
  std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) { return text::less(a, b); });
  return sorted;
}

}  // namespace

bool isLocalPreset(const PresetRecord& preset) {
  return preset.status == kLocalStatus;
}

QString displayedPresetName(const PresetRecord& preset) {
  const QString stored = QString::fromStdString(preset.name);
  return isLocalPreset(preset) ? stored : L10n::text(stored);
}

QString displayedPresetDescription(const PresetRecord& preset) {
  const QString stored = QString::fromStdString(preset.description);
  return isLocalPreset(preset) ? stored : L10n::text(stored);
}

PresetEditorDraft::PresetEditorDraft(const std::optional<PresetRecord>& preset, bool copy) {
  // Without a preset the copy flag makes no difference: the draft gets a new identifier either
  // way.
  if (!preset || copy) {
    id = Uuid::random().string();
  } else {
    id = preset->id;
  }
  if (!preset) return;
  if (!copy) name = displayedPresetName(*preset).toStdString();
  description = displayedPresetDescription(*preset).toStdString();
  skills = {preset->skills.begin(), preset->skills.end()};
  instructions = {preset->instructionFragments.begin(), preset->instructionFragments.end()};
  plugins = preset->plugins;
  mcpServers = preset->mcpServers;
}

// The source's status and revision are not kept in the draft, so editing a built-in preset yields
// its identifier together with local status.
PresetRecord PresetEditorDraft::record() const {
  return PresetRecord(id, name, description, 1, sortedTexts(skills), sortedTexts(instructions), plugins,
                      mcpServers, std::string(kLocalStatus));
}

}  // namespace lumarc
