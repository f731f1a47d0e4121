/*
 * Compares a preset with a project's current draft and collects the reasons that stand against
 * using it. Plugins and MCP drafts go through keyedChanges(), which also detects changed content
 * under an unchanged key, while skills and instructions are bare identifiers and can only be
 * added, retained or removed. Both routes end in the Changes constructor, which splits the key
 * sets into four sorted lists. The preview's constructor then checks the preset's identifiers
 * against the snapshot's catalog and templates, and blocksSaving() reads those results.
 */
#include "LumarcApp/Model/Editors/PresetDraftPreview.hpp"

#include <algorithm>
#include <map>

#include "LumarcCore/Service/PresetStore.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

namespace {

// The sort must come first and use the same text order as the comparison below, because
// std::unique drops only neighbouring equals.
std::vector<std::string> sorted(std::vector<std::string> keys) {
  std::sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) { return text::less(a, b); });
  // Canonically equivalent spellings are one key.
  keys.erase(std::unique(keys.begin(), keys.end(),
                         [](const std::string& a, const std::string& b) { return text::compare(a, b) == 0; }),
             keys.end());
  return keys;
}

// Keys of left that are not in right: {a, b} against {b, c} gives {a}. std::set_difference needs
// both inputs in the same order, which the two sets provide; the result keeps that byte order, so
// callers pass it through sorted().
std::vector<std::string> difference(const std::set<std::string>& left, const std::set<std::string>& right) {
  std::vector<std::string> result;
  std::set_difference(left.begin(), left.end(), right.begin(), right.end(), std::back_inserter(result));
  return result;
}

// Keys of current and proposed items, and the proposed keys whose current item of that key differs.
template <class Item, class KeyOf>
PresetDraftPreview::Changes keyedChanges(const std::vector<Item>& current, const std::vector<Item>& proposed,
                                         KeyOf keyOf) {
  // Points into current, so the pointers hold only while that vector is unchanged; none of them
  // leaves this function.
  std::map<std::string, const Item*> currentByKey;
  std::set<std::string> currentKeys;
  for (const Item& item : current) {
    currentKeys.insert(keyOf(item));
    // With duplicate keys the first item is kept, and proposed items are compared with that one.
    currentByKey.try_emplace(keyOf(item), &item);
  }
  std::set<std::string> proposedKeys;
  std::set<std::string> updated;
  for (const Item& item : proposed) {
    const std::string key = keyOf(item);
    proposedKeys.insert(key);
    const auto found = currentByKey.find(key);
    // A key without a current item is an addition, not an update. If proposed repeats a key, one
    // differing item is enough to mark it.
    if (found != currentByKey.end() && !(*found->second == item)) updated.insert(key);
  }
  return {currentKeys, proposedKeys, updated};
}

std::vector<std::string> componentIssues(const PresetRecord& preset,
                                         const std::optional<std::vector<PluginInventoryRecord>>& available) {
  std::vector<std::string> issues;
  if (preset.componentCount() > 0) {
    if (std::optional<std::string> issue = PresetStore::validationIssue(preset)) issues.push_back(std::move(*issue));
  }
  // An absent list skips the check, but a list that is present and empty makes every plugin
  // reference count as missing.
  if (available) {
    const bool missing = std::any_of(preset.plugins.begin(), preset.plugins.end(),
                                     [&](const PresetPluginReference& reference) {
                                       return matchingPlugin(reference, *available) == nullptr;
                                     });
    if (missing) issues.emplace_back(kPluginUnavailableMessage);
  }
  return issues;
}

}  // namespace

// All three fields must agree, so the same plugin with another manifest digest is no match. The
// result points into available and is valid only while that vector is unchanged; it is null when
// nothing matches.
const PluginInventoryRecord* matchingPlugin(const PresetPluginReference& reference,
                                            const std::vector<PluginInventoryRecord>& available) {
  const auto found = std::find_if(available.begin(), available.end(), [&](const PluginInventoryRecord& plugin) {
    return plugin.host == reference.host && plugin.pluginID == reference.pluginID &&
           plugin.manifestDigest == reference.manifestDigest;
  });
  return found == available.end() ? nullptr : &*found;
}

// With current {a, b, c}, proposed {b, c, d} and updatedKeys {c, x}, both is {b, c} and changed is
// {c}: d is added, b retained, c updated and a removed, while x drops out.
PresetDraftPreview::Changes::Changes(const std::set<std::string>& current, const std::set<std::string>& proposed,
                                     const std::set<std::string>& updatedKeys) {
  std::set<std::string> both;
  std::set_intersection(current.begin(), current.end(), proposed.begin(), proposed.end(),
                        std::inserter(both, both.end()));
  std::set<std::string> changed;
  std::set_intersection(both.begin(), both.end(), updatedKeys.begin(), updatedKeys.end(),
                        std::inserter(changed, changed.end()));
  added = sorted(difference(proposed, current));
  retained = sorted(difference(both, changed));
  updated = sorted({changed.begin(), changed.end()});
  removed = sorted(difference(current, proposed));
}

PresetDraftPreview::PresetDraftPreview(const PresetRecord& preset, const ProjectRecord& project,
                                       const AppSnapshot& snapshot,
                                       const std::optional<std::vector<PluginInventoryRecord>>& availablePlugins)
    : plugins(keyedChanges(project.draftPlugins, preset.plugins,
                           [](const PresetPluginReference& reference) { return reference.id(); })),
      mcpServers(keyedChanges(project.draftMCPServers, preset.mcpServers,
                              [](const MCPConfigurationDraft& draft) { return draft.presetID(); })),
      componentIssues(lumarc::componentIssues(preset, availablePlugins)),
      skills(project.draftSkillIDs, {preset.skills.begin(), preset.skills.end()}, {}),
      instructions({project.fragments.begin(), project.fragments.end()},
                   {preset.instructionFragments.begin(), preset.instructionFragments.end()}, {}) {
  const std::set<std::string> presetSkills(preset.skills.begin(), preset.skills.end());
  std::set<std::string> usableIDs;
  std::map<std::string, std::vector<std::string>> chosenBySlug;
  for (const SkillEntry& entry : snapshot.catalog.entries) {
    // A blocked entry counts neither as usable nor towards a slug conflict. If two chosen skills
    // share a slug and one is blocked, that one is listed as unavailable and the other has no
    // conflict.
    if (entry.integrity == "blocked") continue;
    usableIDs.insert(entry.id);
    if (presetSkills.contains(entry.id)) chosenBySlug[entry.slug].push_back(entry.id);
  }
  unavailableSkillIDs = sorted(difference(presetSkills, usableIDs));

  std::set<std::string> templateIDs;
  for (const TemplateRecord& fragment : snapshot.templates) templateIDs.insert(fragment.id);
  unavailableInstructionIDs = sorted(
      difference({preset.instructionFragments.begin(), preset.instructionFragments.end()}, templateIDs));

  std::vector<std::string> conflicting;
  for (const auto& [slug, ids] : chosenBySlug) {
    // Every skill sharing the slug is listed, not just the later ones, since the user may drop
    // either.
    if (ids.size() > 1) conflicting.insert(conflicting.end(), ids.begin(), ids.end());
  }
  conflictingSkillIDs = sorted(std::move(conflicting));
}

// componentIssues is left out on purpose of this test; a caller that must respect it has to check
// it separately.
bool PresetDraftPreview::blocksSaving() const {
  return !unavailableSkillIDs.empty() || !unavailableInstructionIDs.empty() || !conflictingSkillIDs.empty();
}

}  // namespace lumarc
