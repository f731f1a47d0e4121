#include "LumarcApp/Model/State/AppModel.hpp"

// Registering a project folder and editing the selected project's draft. Every change of a draft is saved at
// once through the draft store; nothing reaches the project until a plan is approved.

#include <algorithm>
#include <exception>
#include <utility>

#include "LumarcApp/Model/State/AgentNames.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcCore/Projects/ProjectLockStore.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

bool AppModel::registerProject(const Path& folder, const std::optional<std::string>& name) {
  assertOnModelThread();
  const WorkingScope working(*this);
  try {
    const ProjectRegistration registration =
        projectStore_.registerProject(folder, name, {std::string(kDefaultAgent)});
    const Path projectURL(registration.canonicalPath);
    std::optional<ProjectInspection> inspection;
    try {
      inspection = ProjectInspector::inspect(projectURL, snapshot_.catalog, std::string(kRuleBlockID),
                                             runtimePaths_.operationsRoot(), std::nullopt, FileManager());
    } catch (const std::exception&) {
      // Without an inspection the first draft simply starts without skills.
    }
    if (!draftStore_.load(registration.id)) {
      saveInitialDraft(registration, inspection,
                       ProjectLockStore(projectURL, runtimePaths_.applicationSupportRoot()).inspect());
    }
    reloadProjects(registration.id);
    setSelectedProjectID(QString::fromStdString(registration.id.string()));
    setActionMessage(
        LocalizedText(u"已添加 %@；未修改项目文件"_s, {QString::fromStdString(registration.name)}));
    return true;
  } catch (...) {
    setActionMessage(LocalizedText(UserFacingText::error(std::current_exception())));
    return false;
  }
}

void AppModel::toggleSkill(const SkillEntry& skill) {
  assertOnModelThread();
  const std::optional<std::size_t> index = selectedProjectIndex();
  if (index && projects_[*index].draftSkillIDs.contains(skill.id)) {
    ProjectRecord record = projects_[*index];
    record.draftSkillIDs.erase(skill.id);
    persistDraft(*index, std::move(record));
    return;
  }
  if (skill.integrity == kBlockedIntegrity) {
    setActionMessage(LocalizedText(u"%@ 含阻塞问题，未加入草稿"_s, {QString::fromStdString(skill.slug)}));
    return;
  }
  if (!index) return;
  ProjectRecord record = projects_[*index];
  const auto& entries = snapshot_.catalog.entries;
  const bool slugTaken =
      std::any_of(record.draftSkillIDs.begin(), record.draftSkillIDs.end(), [&](const std::string& id) {
        const auto drafted = std::find_if(entries.begin(), entries.end(),
                                          [&](const SkillEntry& entry) { return entry.id == id; });
        return drafted != entries.end() && drafted->slug == skill.slug;
      });
  if (slugTaken) {
    setActionMessage(
        LocalizedText(u"%@ 已有另一个来源，先移除同名条目"_s, {QString::fromStdString(skill.slug)}));
    return;
  }
  record.draftSkillIDs.insert(skill.id);
  persistDraft(*index, std::move(record));
}

void AppModel::toggleInstructionID(const std::string& id) {
  assertOnModelThread();
  const std::optional<std::size_t> index = selectedProjectIndex();
  if (!index) return;
  ProjectRecord record = projects_[*index];
  if (std::find(record.fragments.begin(), record.fragments.end(), id) != record.fragments.end()) {
    std::erase(record.fragments, id);
  } else {
    const auto& templates = snapshot_.templates;
    const bool known = std::any_of(templates.begin(), templates.end(),
                                   [&](const TemplateRecord& candidate) { return candidate.id == id; });
    if (!known) return;
    record.fragments.push_back(id);
    std::sort(record.fragments.begin(), record.fragments.end());
  }
  persistDraft(*index, std::move(record));
}

void AppModel::toggleAgent(AgentHost host) {
  assertOnModelThread();
  const std::optional<std::size_t> index = selectedProjectIndex();
  if (!index) return;
  ProjectRecord record = projects_[*index];
  const std::string name(toString(host));
  if (!record.agents.erase(name)) record.agents.insert(name);
  // The row and the badge name the hosts of the draft as soon as it changes, not at the next reading.
  record.adapter = projectAdapterLabel(displayAgentNames(canonicalAgentIDs(record.agents)));
  persistDraft(*index, std::move(record));
}

ProjectDraft AppModel::saveDraft(const Uuid& projectID, const ProjectRecord& record) const {
  return draftStore_.save(projectID, {record.draftSkillIDs.begin(), record.draftSkillIDs.end()},
                          record.fragments, canonicalAgentIDs(record.agents), record.draftPlugins,
                          record.draftMCPServers);
}

void AppModel::persistDraft(std::size_t index, ProjectRecord record) {
  // One in-place replacement per edit: the edited record, with its pending count once the draft is saved.
  // A failed save keeps the user's edit in memory; the stored draft keeps its previous content until the
  // next reload of the projects replaces the record.
  const std::optional<Uuid> projectID = Uuid::parse(record.id);
  if (!projectID) {
    replaceProject(index, std::move(record));
    return;
  }
  try {
    saveDraft(*projectID, record);
  } catch (...) {
    replaceProject(index, std::move(record));
    setActionMessage(LocalizedText(UserFacingText::error(std::current_exception())));
    return;
  }
  record.pendingChanges = pendingChangeCount(record);
  replaceProject(index, std::move(record));
  setActionMessage(LocalizedText(u"草稿已保存；尚未写入项目"_s));
}

}  // namespace lumarc
