/*
 * Checks a preset against the catalog, stores it, and carries its contents into a project's draft.
 * Saving and loading both build a PresetDraftPreview and stop before any write when it blocks.
 * Each write goes to its store first and reaches the model's snapshot or project records only once
 * it succeeded, so a failed save leaves the shown state as it was. Planning a referenced plugin
 * and loading a preset both look plugins up through presetPlugins.
 */
#include "LumarcApp/Model/State/AppModel.hpp"

// Presets: saving the editor's preset, the plugins a preset may reference, the plan that installs a
// referenced plugin, and loading a preset into (or taking a component out of) a project's draft. Saving
// changes only presets.json; the draft operations change only the project's stored draft.

#include <algorithm>
#include <exception>
#include <utility>

#include "LumarcApp/Model/State/AgentNames.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcCore/Plugins/PluginLifecycleRecords.hpp"
#include "LumarcCore/Service/PresetStore.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kPresetBlocked = u"预设包含不可用或同名冲突的技能、规则，请核对后重试"_s;

// Gives a position rather than a pointer, since callers both read projects_ at it and hand it to
// replaceProject. An ID that matches no record, such as that of a project since removed, gives
// nullopt.
std::optional<std::size_t> projectIndex(const std::vector<ProjectRecord>& projects, const QString& id) {
  const std::string wanted = id.toStdString();
  const auto found = std::find_if(projects.begin(), projects.end(),
                                  [&](const ProjectRecord& project) { return project.id == wanted; });
  if (found == projects.end()) return std::nullopt;
  return static_cast<std::size_t>(found - projects.begin());
}

}  // namespace

// Returns true only once the preset is stored and selected. Failures go to the preset error, not
// to the action message, and the error of an earlier attempt is cleared first.
bool AppModel::savePreset(const PresetEditorDraft& draft) {
  assertOnModelThread();
  setPresetError(std::nullopt);
  const PresetRecord record = draft.record();
  // The check reads only what depends on the preset and the catalog; the project merely fills the preview's
  // current side.
  const std::optional<std::size_t> selected = projectIndex(projects_, selectedProjectID_);
  const ProjectRecord& project = selected ? projects_[*selected] : ProjectRecord::demo().front();
  // No plugin inventory is passed here, and component issues are not consulted; loadPreset does
  // both, against the project it loads into.
  if (PresetDraftPreview(record, project, snapshot_, std::nullopt).blocksSaving()) {
    setPresetError(kPresetBlocked);
    return false;
  }

  std::vector<PresetRecord> merged;
  try {
    // The store merges into the presets of baseSnapshot_, while the merged list it returns
    // replaces those in snapshot_ below.
    merged = PresetStore(runtimePaths_.applicationSupportRoot()).save(record, baseSnapshot_.presets);
  } catch (const PresetStoreError& error) {
    setPresetError(error.kind() == PresetStoreError::Case::corrupt
                       ? u"本机预设文件无法读取，请检查文件后重试。"_s
                       : QString::fromStdString(error.message()));
    return false;
  } catch (...) {
    setPresetError(UserFacingText::error(std::current_exception()));
    return false;
  }
  setSnapshot(snapshot_.replacingPresets(std::move(merged)));
  setSelectedPresetID(QString::fromStdString(record.id));
  setActionMessage(LocalizedText(u"预设已保存；可随时用于项目草稿。"_s));
  return true;
}

// Without a service the list the model already holds stands in for a project's own inventory.
std::vector<PluginInventoryRecord> AppModel::presetPlugins(const QString& projectID) const {
  assertOnModelThread();
  if (!service_) return plugins_;
  try {
    return service_->plugins(Uuid::parse(projectID.toStdString())).records;
  } catch (const std::exception&) {
    // An inventory that fails offers no plugin; the callers then report the reference as unavailable.
    return {};
  }
}

void AppModel::preparePresetPlugin(const PresetPluginReference& reference, bool acknowledge) {
  assertOnModelThread();
  if (!service_) {
    setActionMessage(LocalizedText(u"服务未初始化，无法生成插件计划"_s));
    return;
  }
  // Cleared before the lookup, so that neither an unavailable plugin nor a failed request leaves
  // an earlier plan in place.
  setPreparedPlan(std::nullopt);
  const std::vector<PluginInventoryRecord> available = presetPlugins(selectedProjectID_);
  const PluginInventoryRecord* plugin = matchingPlugin(reference, available);
  if (!plugin) {
    setActionMessage(LocalizedText(QString::fromUtf8(kPluginUnavailableMessage)));
    return;
  }
  const std::string_view scope = toString(reference.scope);
  PluginLifecycleRequest request;
  request.host = plugin->host;
  request.pluginID = reference.pluginID;
  request.scope = reference.scope;
  // Enabling applies only where the plugin is installed in the very scope the reference names. A
  // plugin installed for the user but referenced with another scope is installed there instead.
  request.action = plugin->installed && plugin->scope == scope ? PluginLifecycleAction::enable
                                                               : PluginLifecycleAction::install;
  // The digest comes from the preset's reference, not from the inventory record found, so the
  // request stays tied to the manifest the preset recorded.
  request.expectedManifestDigest = reference.manifestDigest;
  request.keepData = true;
  request.acknowledgeExecutableComponents = acknowledge;
  const std::optional<Uuid> projectID = reference.scope == PluginLifecycleScope::user
                                            ? std::nullopt
                                            : Uuid::parse(selectedProjectID_.toStdString());
  try {
    StoredDeploymentPlan plan = service_->makePluginLifecyclePlan(projectID, request);
    setPreparedPlan(std::move(plan));
    setPlanPresented(true);
  } catch (...) {
    setActionMessage(LocalizedText(UserFacingText::error(std::current_exception())));
  }
}

// Either ID may be absent, and each one given removes every draft entry that carries it. An ID
// that matches nothing still saves the draft and reports success.
void AppModel::removePresetComponent(const std::optional<std::string>& pluginID,
                                     const std::optional<std::string>& mcpID) {
  assertOnModelThread();
  const std::optional<std::size_t> index = projectIndex(projects_, selectedProjectID_);
  if (!index) return;
  const std::optional<Uuid> projectID = Uuid::parse(selectedProjectID_.toStdString());
  if (!projectID) return;
  // The edits go to a copy, so projects_ keeps its record when saveDraft throws.
  ProjectRecord record = projects_[*index];
  if (pluginID) {
    std::erase_if(record.draftPlugins,
                  [&](const PresetPluginReference& reference) { return reference.id() == *pluginID; });
  }
  if (mcpID) {
    std::erase_if(record.draftMCPServers,
                  [&](const MCPConfigurationDraft& draft) { return draft.presetID() == *mcpID; });
  }
  try {
    saveDraft(*projectID, record);
  } catch (...) {
    setActionMessage(LocalizedText(UserFacingText::error(std::current_exception())));
    return;
  }
  // Plugins and MCP drafts take no part in the pending count, which therefore stays as it is.
  replaceProject(*index, std::move(record));
  setActionMessage(LocalizedText(u"草稿已保存；尚未写入项目"_s));
}

// Without a project ID the selected project is the target. False means that neither the draft nor
// the selection changed, and the action message says why.
bool AppModel::loadPreset(const PresetRecord& preset, const std::optional<QString>& projectID) {
  assertOnModelThread();
  const QString target = projectID.value_or(selectedProjectID_);
  const std::optional<std::size_t> index = projectIndex(projects_, target);
  const std::optional<Uuid> targetID = Uuid::parse(target.toStdString());
  if (!index || !targetID) {
    setActionMessage(LocalizedText(u"请先添加并选择一个项目"_s));
    return false;
  }
  const PresetDraftPreview preview(preset, projects_[*index], snapshot_, presetPlugins(target));
  // Component issues come before the general block because they name the actual problem; only the
  // first is shown.
  if (!preview.componentIssues.empty()) {
    setActionMessage(LocalizedText(QString::fromStdString(preview.componentIssues.front())));
    return false;
  }
  if (preview.blocksSaving()) {
    setActionMessage(LocalizedText(kPresetBlocked));
    return false;
  }

  ProjectRecord record = projects_[*index];
  try {
    // The preset replaces the skills, instructions, plugins and MCP servers of the draft, while
    // the agents stay those of the project, turned back from the record's names into IDs. The
    // record is then filled from what the store returned, not from the preset.
    const ProjectDraft saved = draftStore_.save(*targetID, preset.skills, preset.instructionFragments,
                                                canonicalAgentIDs(record.agents), preset.plugins,
                                                preset.mcpServers);
    record.draftSkillIDs = {saved.skillIDs.begin(), saved.skillIDs.end()};
    record.fragments = saved.instructionIDs;
    record.draftPlugins = saved.plugins;
    record.draftMCPServers = saved.mcpServers;
  } catch (...) {
    setActionMessage(LocalizedText(UserFacingText::error(std::current_exception())));
    return false;
  }
  // Counted after the new skills and fragments are in the record, since both enter the count. With
  // two agents, draft skills {a, b} against applied {b, c} give 2 differences × 2 = 4, plus 2 if
  // the rule block differs and 1 if the lock is not valid.
  record.pendingChanges = pendingChangeCount(record);
  replaceProject(*index, std::move(record));

  // The selection moves only now, so a load that fails leaves the user on the project they had
  // open.
  setSelectedProjectID(target);
  setSelectedPresetID(QString::fromStdString(preset.id));
  setSection(NavigationItem::projects);
  const QString name = QString::fromStdString(preset.name);
  // A local preset's name is passed as plain text; the name of any other preset goes in as a
  // LocalizedText of its own.
  setActionMessage(isLocalPreset(preset)
                       ? LocalizedText(u"已载入「%@」草稿，尚未写入项目"_s, {name})
                       : LocalizedText(u"已载入「%@」草稿，尚未写入项目"_s, {LocalizedText(name)}));
  return true;
}

}  // namespace lumarc
