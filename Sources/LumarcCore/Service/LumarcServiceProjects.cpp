// Project plans and the queries of the project side: projects, skills, plans, previews, a project's recorded
// state and the object store against project locks.

#include <algorithm>
#include <set>

#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/Projects/Deployment.hpp"
#include "LumarcCore/Projects/ProjectInspection.hpp"
#include "LumarcCore/Records/LumarcServiceError.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/SkillSources/SourcePreviewStore.hpp"
#include "LumarcCore/Support/DataRootFolders.hpp"
#include "LumarcCore/Support/PathRemovalGuard.hpp"

namespace lumarc {
namespace {

constexpr const char* kProjectRuleBlock = "project-rules";

template <class Read>
auto orNone(Read read) -> decltype(read()) {
  try {
    return read();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::map<std::string, Path> LumarcService::resolvedSkillSources() const {
  std::map<std::string, Path> sources = SkillLibraryStore(paths_.libraryRoot()).sourceURLs();
  sources.insert(injectedSkillSourceURLs_.begin(), injectedSkillSourceURLs_.end());  // the library's win
  return sources;
}

std::map<std::string, std::string> LumarcService::fragmentBodies() const {
  std::map<std::string, std::string> bodies;
  for (const TemplateRecord& record : snapshot_.templates) bodies.emplace(record.id, record.body);
  return bodies;
}

ProjectLockStore LumarcService::lockStore(const ProjectRegistration& project) const {
  return ProjectLockStore(Path(project.canonicalPath), dataRoot());
}

StoredDeploymentPlan LumarcService::storePending(const DeploymentPlan& plan) const {
  const FileManager fileManager;
  PathRemovalGuard staging(fileManager, paths_.stagingRoot() / plan.id.string());
  StoredDeploymentPlan stored = planStore_.save(plan, staging.path().string());
  staging.dismiss();
  return stored;
}

StoredDeploymentPlan LumarcService::makePlan(const Uuid& projectID, const std::vector<std::string>& skillIDs,
                                             const std::vector<std::string>& instructionIDs,
                                             const std::optional<std::vector<std::string>>& agents,
                                             const std::string& ruleBlockID, SkillInstallMethod installMethod) const {
  sweepBeforePlanning();
  ensureDataRoot(FileManager(), dataRoot());
  if (skillIDs.size() > kSelectionLimit) throw LumarcServiceError::tooManySelections(skillIDs.size());
  const std::map<std::string, std::string> fragments = fragmentBodies();
  for (const std::string& id : instructionIDs) {
    if (!fragments.contains(id)) throw LumarcServiceError::unknownInstruction(id);
  }
  const ProjectRegistration project = projectStore_.project(projectID);

  std::vector<std::string> chosenAgents;
  if (agents) {
    chosenAgents = *agents;
  } else if (const auto draft = orNone([&] { return draftStore_.load(projectID); })) {
    chosenAgents = draft->agents;
  } else if (const auto manifest = orNone([&] { return lockStore(project).loadManifest(); })) {
    chosenAgents = manifest->agents;
  } else {
    chosenAgents = project.agents;
  }
  if (!agents && chosenAgents.empty()) chosenAgents = {"codex"};

  DeploymentPlanner planner(snapshot_.catalog, dataRoot(), paths_.stagingRoot(), executor_.operationsRoot(),
                            resolvedSkillSources(), paths_.versionsRoot());
  planner.codexRoot = globalConfiguration_.locations.codexRoot;
  planner.claudeRoot = globalConfiguration_.locations.claudeRoot;
  planner.home = globalConfiguration_.locations.home;
  planner.installedSkillIDs = SkillLibraryStore(paths_.libraryRoot()).installedSkillIDs(paths_.localImportsRoot());
  std::vector<std::string> sortedSkills = skillIDs;
  std::sort(sortedSkills.begin(), sortedSkills.end());
  const DeploymentRequest request(sortedSkills, instructionIDs, chosenAgents, ruleBlockID, installMethod, false);
  return storePending(planner.makePlan(Path(project.canonicalPath), request, {}, fragments));
}

std::vector<ProjectServiceSummary> LumarcService::projects() const {
  std::vector<ProjectServiceSummary> summaries;
  for (const ProjectRegistration& project : projectStore_.list()) {
    const ProjectInspection inspection =
        ProjectInspector::inspect(Path(project.canonicalPath), snapshot_.catalog, kProjectRuleBlock,
                                  executor_.operationsRoot(), paths_.versionsRoot(), FileManager());
    const std::optional<ProjectDraft> draft = draftStore_.load(project.id);
    const ProjectStateSnapshot state = lockStore(project).inspect();
    const std::optional<ProjectManifest>& manifest = state.manifest;

    ProjectServiceSummary summary;
    summary.id = project.id;
    summary.name = project.name;
    summary.path = project.canonicalPath;
    summary.agents = draft ? draft->agents : manifest ? manifest->agents : project.agents;
    summary.desiredSkillIDs = draft ? draft->skillIDs : manifest ? manifest->skills : inspection.observedSkillIDs;
    summary.instructionIDs = draft ? draft->instructionIDs : manifest ? manifest->instructions : std::vector<std::string>{};
    summary.observedSkillIDs = inspection.observedSkillIDs;
    summary.lockStatus = state.status;
    summary.issues = state.issues;
    summary.issues.insert(summary.issues.end(), inspection.issues.begin(), inspection.issues.end());
    for (const std::string& slug : inspection.ambiguousSlugs) summary.issues.push_back(slug + "：来源不唯一。");
    for (const std::string& slug : inspection.driftedSlugs) summary.issues.push_back(slug + "：内容漂移。");
    summary.skillObservations = inspection.skillObservations;
    summaries.push_back(std::move(summary));
  }
  return summaries;
}

std::vector<SkillEntry> LumarcService::skills(const std::string& query, const std::optional<std::string>& sourceID,
                                              bool includeBlocked) const {
  std::map<std::string, SourceSkillOrigin> origins;
  try {
    origins = SkillLibraryStore(paths_.libraryRoot()).sourceOrigins();
  } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): the search goes on without origins
  }
  std::vector<SkillEntry> found = matchingSkills(snapshot_.catalog.entries, query, sourceID, origins);
  if (!includeBlocked) std::erase_if(found, [](const SkillEntry& entry) { return entry.integrity == "blocked"; });
  return found;
}

std::vector<StoredDeploymentPlan> LumarcService::pendingPlans() const {
  std::vector<StoredDeploymentPlan> plans = planStore_.list();
  const Date now = planStore_.clock()();
  std::erase_if(plans, [&](const StoredDeploymentPlan& stored) {
    return stored.approvalState == DeploymentApprovalState::applied || stored.isExpired(now);
  });
  return plans;
}

std::vector<SourcePreviewRecord> LumarcService::sourcePreviews() const {
  return SourcePreviewStore(paths_.previewsRoot()).list();
}

SourcePreviewRecord LumarcService::sourcePreview(const Uuid& id) const {
  const SourcePreviewStore store(paths_.previewsRoot());
  return SourcePreviewStore::readRecord(store.recordURL(id), store.fileManager);
}

StoredDeploymentPlan LumarcService::plan(const Uuid& planID) const { return planStore_.load(planID); }

ProjectStateSnapshot LumarcService::projectState(const Uuid& projectID) const {
  return lockStore(projectStore_.project(projectID)).inspect();
}

ObjectStoreVerification LumarcService::verifyProjectObjects(const std::optional<Uuid>& projectID) const {
  ensureDataRoot(FileManager(), dataRoot());
  const FileManager fileManager;
  std::optional<ProjectLockDocument> combined;
  if (projectID) {
    combined = lockStore(projectStore_.project(*projectID)).loadLock();
    if (!combined) throw ProjectLockError::corruptLock(ProjectLockStore::lockFileName);
  } else {
    std::vector<LockedSkillRevision> skills;
    std::vector<LockedInstructionRevision> instructions;
    bool anyLock = false;
    for (const ProjectRegistration& project : projectStore_.list()) {
      const Path lockFile = lockStore(project).observedLockURL();
      const FileType type = fileManager.typeOf(lockFile);
      if (type == FileType::missing) continue;
      ProjectLockDocument lock;
      try {
        if (type != FileType::regular) throw ProjectLockError::corruptLock(lockFile.string());
        lock = decodeProjectLock(fileManager.readFile(lockFile, ProjectLockStore::lockByteLimit));
      } catch (const std::exception&) {
        throw ProjectLockError::corruptLock(lockFile.string());
      }
      anyLock = true;
      skills.insert(skills.end(), lock.skills.begin(), lock.skills.end());
      instructions.insert(instructions.end(), lock.instructions.begin(), lock.instructions.end());
    }
    if (!anyLock) return {0, 0};
    combined = ProjectLockDocument(1, "merged", std::string(kCatalogHashAlgorithm), "objects/sha256", "native-macos-1",
                                   {}, std::move(skills), std::move(instructions), std::nullopt);
  }
  return SkillObjectStore(FileManager::resolve(dataRoot())).verify(*combined);
}

}  // namespace lumarc
