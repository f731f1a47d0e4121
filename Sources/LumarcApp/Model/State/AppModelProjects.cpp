#include "LumarcApp/Model/State/AppModel.hpp"

// Reloading the registered projects: each one inspected, its lock state read and its draft loaded (an initial
// draft saved for a project without one), turned into the record the projects page shows.

#include <algorithm>
#include <exception>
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

}  // namespace

void AppModel::reloadProjects(const std::optional<Uuid>& preferredID) {
  assertOnModelThread();
  const Path dataRoot = runtimePaths_.applicationSupportRoot();
  std::vector<ProjectReading> readings;
  for (const ProjectRegistration& registration : projectStore_.list()) {
    const Path projectURL(registration.canonicalPath);
    std::optional<ProjectInspection> inspection;
    std::optional<QString> inspectionFailure;
    try {
      inspection = ProjectInspector::inspect(projectURL, snapshot_.catalog, std::string(kRuleBlockID),
                                             runtimePaths_.operationsRoot(), runtimePaths_.versionsRoot(),
                                             FileManager());
    } catch (...) {
      inspectionFailure = UserFacingText::error(std::current_exception());
    }
    const ProjectStateSnapshot lockState = ProjectLockStore(projectURL, dataRoot).inspect();

    std::optional<ProjectDraft> draft = draftStore_.load(registration.id);
    if (!draft) draft = saveInitialDraft(registration, inspection, lockState);
    ProjectReading reading = projectReading(registration, inspection, inspectionFailure, lockState, *draft);
    // The inspection above serves the rule-block check too, unless it failed (then the check tries again).
    reading.record.pendingChanges = pendingChangeCount(reading.record, inspection ? &*inspection : nullptr);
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
  if (lockState.manifest) {
    return draftStore_.save(registration.id, lockState.manifest->skills, lockState.manifest->instructions,
                            lockState.manifest->agents, std::nullopt, std::nullopt);
  }
  std::vector<std::string> agents = registration.agents;
  if (agents.empty()) agents.emplace_back(kDefaultAgent);
  return draftStore_.save(registration.id,
                          inspection ? inspection->observedSkillIDs : std::vector<std::string>{}, {}, agents,
                          std::nullopt, std::nullopt);
}

std::optional<std::size_t> AppModel::selectedProjectIndex() const {
  const std::string selected = selectedProjectID_.toStdString();
  for (std::size_t index = 0; index < projects_.size(); ++index) {
    if (projects_[index].id == selected) return index;
  }
  return std::nullopt;
}

}  // namespace lumarc
