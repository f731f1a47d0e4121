#include "LumarcApp/Model/State/AppModel.hpp"

// Reloading the registered projects: each one inspected, its lock state read and its draft loaded (the initial
// drafts of projects without one saved together), turned into the record the projects page shows.

#include <algorithm>
#include <exception>
#include <map>
#include <utility>

#include "LumarcApp/Model/State/AgentNames.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcCore/Projects/ProjectLockStore.hpp"

namespace lumarc {
namespace {

struct ProjectReading {
  ProjectRecord record;
  std::vector<std::string> issues;
  std::vector<ProjectSkillObservation> observations;
};

// What the projects page shows of one registered project, its pending count aside. `failure` is the
// sentence of the failed inspection when there is none.
ProjectReading projectReading(const ProjectRegistration& registration,
                              const std::optional<ProjectInspection>& inspection,
                              const std::optional<QString>& failure, const ProjectStateSnapshot& lockState,
                              const ProjectDraft& draft) {
  const std::vector<std::string> agentNames = displayAgentNames(draft.agents);
  ProjectReading reading;
  ProjectRecord& record = reading.record;
  record.id = registration.id.string();
  record.name = registration.name;
  record.path = registration.canonicalPath;
  record.adapter = projectAdapterLabel(agentNames);
  record.inherited = inspection ? "已读取项目清单和所选 AI 工具的技能目录；未扫描全局或父目录。"
                                : "项目观察失败：" + failure.value_or(QString()).toStdString();
  record.draftSkillIDs = {draft.skillIDs.begin(), draft.skillIDs.end()};
  if (inspection) {
    record.appliedSkillIDs = {inspection->observedSkillIDs.begin(), inspection->observedSkillIDs.end()};
  }
  record.agents = {agentNames.begin(), agentNames.end()};
  record.fragments = draft.instructionIDs;
  record.draftPlugins = draft.plugins;
  record.draftMCPServers = draft.mcpServers;
  record.lockStatus = lockState.status;

  if (!inspection) {
    reading.issues.emplace_back("检查项目目录权限后重新选择项目。");
    return reading;
  }
  reading.observations = inspection->skillObservations;
  reading.issues = inspection->issues;
  for (const std::string& slug : inspection->ambiguousSlugs) {
    reading.issues.push_back(slug + "：多个来源内容相同，请在草稿中明确选择来源。");
  }
  for (const std::string& slug : inspection->driftedSlugs) {
    reading.issues.push_back(slug + "：本机内容与技能库记录不一致，请检查文件改动。");
  }
  return reading;
}

// The first draft of a registered project without one: the manifest's selection when the project has one,
// else the skills found in the folder (none without an inspection) for the registration's hosts ("codex"
// when it names none).
ProjectDraftStore::InitialDraft initialDraftOf(const ProjectRegistration& registration,
                                               const std::optional<ProjectInspection>& inspection,
                                               const ProjectStateSnapshot& lockState) {
  if (lockState.manifest) {
    return {registration.id, lockState.manifest->skills, lockState.manifest->instructions,
            lockState.manifest->agents};
  }
  std::vector<std::string> agents = registration.agents;
  if (agents.empty()) agents.emplace_back(AppModel::kDefaultAgent);
  return {registration.id, inspection ? inspection->observedSkillIDs : std::vector<std::string>{}, {}, agents};
}

}  // namespace

void AppModel::reloadProjects(const std::optional<Uuid>& preferredID) {
  assertOnModelThread();
  const Path dataRoot = runtimePaths_.applicationSupportRoot();
  struct Observed {
    ProjectRegistration registration;
    std::optional<ProjectInspection> inspection;
    std::optional<QString> inspectionFailure;
    ProjectStateSnapshot lockState;
  };
  std::vector<Observed> observed;
  for (const ProjectRegistration& registration : projectStore_.list()) {
    const Path projectURL(registration.canonicalPath);
    Observed project{registration, std::nullopt, std::nullopt, {}};
    try {
      project.inspection = ProjectInspector::inspect(projectURL, snapshot_.catalog, std::string(kRuleBlockID),
                                                     runtimePaths_.operationsRoot(), runtimePaths_.versionsRoot(),
                                                     FileManager());
    } catch (...) {
      project.inspectionFailure = UserFacingText::error(std::current_exception());
    }
    project.lockState = ProjectLockStore(projectURL, dataRoot).inspect();
    observed.push_back(std::move(project));
  }

  // The drafts read once, and every missing one saved in a single write: a data root of an older build, or
  // one that lost its drafts, starts with one sync of the document, not one per project.
  std::map<std::string, ProjectDraft> drafts;
  if (!observed.empty()) {
    for (ProjectDraft& draft : draftStore_.loadAll()) drafts.try_emplace(draft.projectID.string(), std::move(draft));
  }
  std::vector<ProjectDraftStore::InitialDraft> missing;
  for (const Observed& project : observed) {
    if (!drafts.contains(project.registration.id.string()))
      missing.push_back(initialDraftOf(project.registration, project.inspection, project.lockState));
  }
  for (ProjectDraft& draft : draftStore_.saveMissing(missing)) {
    drafts.insert_or_assign(draft.projectID.string(), std::move(draft));
  }

  std::vector<ProjectReading> readings;
  for (const Observed& project : observed) {
    const ProjectDraft& draft = drafts.at(project.registration.id.string());
    ProjectReading reading =
        projectReading(project.registration, project.inspection, project.inspectionFailure, project.lockState, draft);
    // The inspection above serves the rule-block check too, unless it failed (then the check tries again).
    reading.record.pendingChanges =
        pendingChangeCount(reading.record, project.inspection ? &*project.inspection : nullptr);
    readings.push_back(std::move(reading));
  }

  std::vector<ProjectRecord> records;
  ProjectIssueMap issues;
  ProjectSkillObservationMap observations;
  for (ProjectReading& reading : readings) {
    issues[reading.record.id] = std::move(reading.issues);
    observations[reading.record.id] = std::move(reading.observations);
    records.push_back(std::move(reading.record));
  }
  setProjects(std::move(records));
  setProjectIssues(std::move(issues));
  setProjectSkillObservations(std::move(observations));
  refreshPendingPlans();

  const auto hasID = [&](const std::string& id) {
    return std::any_of(projects_.begin(), projects_.end(),
                       [&](const ProjectRecord& record) { return record.id == id; });
  };
  if (preferredID && hasID(preferredID->string())) {
    setSelectedProjectID(QString::fromStdString(preferredID->string()));
  } else if (!hasID(selectedProjectID_.toStdString())) {
    setSelectedProjectID(projects_.empty() ? QString() : QString::fromStdString(projects_.front().id));
  }
}

ProjectDraft AppModel::saveInitialDraft(const ProjectRegistration& registration,
                                        const std::optional<ProjectInspection>& inspection,
                                        const ProjectStateSnapshot& lockState) const {
  return draftStore_.saveMissing({initialDraftOf(registration, inspection, lockState)}).front();
}

std::optional<std::size_t> AppModel::selectedProjectIndex() const {
  const std::string selected = selectedProjectID_.toStdString();
  for (std::size_t index = 0; index < projects_.size(); ++index) {
    if (projects_[index].id == selected) return index;
  }
  return std::nullopt;
}

}  // namespace lumarc
