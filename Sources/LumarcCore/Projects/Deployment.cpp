#include "LumarcCore/Projects/Deployment.hpp"

#include <algorithm>
#include <exception>
#include <map>
#include <set>
#include <utility>

#include "LumarcCore/Library/SkillLicense.hpp"
#include "LumarcCore/Projects/ClaudeReach.hpp"
#include "LumarcCore/Projects/CodexReach.hpp"
#include "LumarcCore/Projects/RulesFileEncoding.hpp"
#include "LumarcCore/Records/DeploymentError.hpp"
#include "LumarcCore/Support/FreedMemoryRelease.hpp"
#include "LumarcCore/Support/RegularFileRead.hpp"
#include "LumarcCore/Projects/DeploymentRun.hpp"
#include "LumarcCore/Transactions/ManagedSkillLink.hpp"
#include "LumarcCore/Projects/ProjectLockStore.hpp"
#include "LumarcCore/Projects/ProjectOwnershipReader.hpp"
#include "LumarcCore/Projects/ProjectRuleBlocks.hpp"
#include "LumarcCore/Projects/ProjectStateFiles.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Projects/SkillPlacement.hpp"
#include "LumarcCore/Support/DataRootFolders.hpp"
#include "LumarcCore/Support/PathComponent.hpp"
#include "LumarcCore/Support/PathRemovalGuard.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

namespace {

bool isRuleBlockID(std::string_view id) {
  auto lowerOrDigit = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  if (id.empty() || id.size() > 64 || !lowerOrDigit(id.front())) return false;
  return std::all_of(id.begin() + 1, id.end(),
                     [&](char c) { return lowerOrDigit(c) || c == '.' || c == '_' || c == '-'; });
}

void observeStateFiles(DeploymentRun& run) {
  const FileManager& fileManager = run.fileManager();
  for (const char* name : {ProjectLockStore::manifestFileName, ProjectLockStore::lockFileName}) {
    const Path file = run.lockStore.directoryURL() / name;
    std::optional<std::string> hash;
    // Hashed as it streams by: loadManifest and loadLock have judged the documents already.
    if (fileManager.exists(file)) hash = fileManager.sha256OfFile(file);
    run.observations.emplace_back(name, hash, "project-state");
  }
  for (const Path& legacy : run.lockStore.legacyRecordURLs()) {
    run.observations.emplace_back(legacy.filename().string(), fileManager.sha256OfFile(legacy));
  }
}

// Staged copies and links, new version folders and the names of new stored objects are written without a flush
// of their own; the plan is handed out only once they are on disk. One sync per file system they lie on.
void syncWhatThePlanWrote(const FileManager& fileManager, const std::vector<Path>& folders) {
  std::set<dev_t> devices;
  for (const Path& folder : folders) {
    const FileInfo info = fileManager.statInfo(folder);
    if (info.type == FileType::directory && devices.insert(info.device).second) fileManager.syncFileSystem(folder);
  }
}

// What Codex will not load, or will load under another name, of the skills and the rule block it is given.
void noteWhatCodexMisses(DeploymentRun& run) {
  const auto codex = std::find_if(run.targets.begin(), run.targets.end(),
                                  [](const ProjectDeploymentTarget& target) { return target.agent == "codex"; });
  if (codex == run.targets.end()) return;
  const FileManager& fileManager = run.fileManager();
  const bool byLink = run.request.installMethod == SkillInstallMethod::symlink;
  for (const SkillEntry& entry : run.selectedEntries) {
    // The pinned version holds exactly the catalog's revision; the source may have moved on.
    Path folder = SkillPlacement::sourceOf(run, entry);
    if (run.planner.versionsRoot && fileManager.exists(*run.planner.versionsRoot / entry.contentHash)) {
      folder = *run.planner.versionsRoot / entry.contentHash;
    }
    const std::vector<std::string> notes = CodexReach::skillNotes(entry.slug, folder, byLink, fileManager);
    run.warnings.insert(run.warnings.end(), notes.begin(), notes.end());
  }

  if (ProjectRuleBlocks::ruleBody(run.fragments).empty()) return;
  const Path staged = run.stagingFolder / codex->instructionsFile;
  const Path rules = fileManager.exists(staged) ? staged : run.projectRoot / codex->instructionsFile;
  std::string text;
  try {
    text = readRegularFile(fileManager, rules, ProjectRuleBlocks::kRulesFileByteLimit);
  } catch (const std::exception&) {
    return;  // the rules stage has read the same file already
  }
  const std::vector<std::string> notes = CodexReach::projectRuleNotes(
      run.projectRoot, codex->instructionsFile, text, codex->ruleBlockID, run.planner.codexRoot, fileManager);
  run.warnings.insert(run.warnings.end(), notes.begin(), notes.end());
}

// A rules file of the project's that the plan leaves as it is and a host reads, yet is not UTF-8: the hosts read
// garbled text. AGENTS.md is Codex's whatever the plan chooses; the others count where Claude Code reads them.
void noteRulesFilesNotUtf8(DeploymentRun& run, const ClaudeReach::RulesFileTexts& after) {
  const FileManager& fileManager = run.fileManager();
  const std::set<Path> claudeReads = ClaudeReach::filesRead(
      {run.projectRoot, run.planner.claudeRoot, run.planner.home}, after, fileManager);
  for (const std::string_view name : {"AGENTS.md", "CLAUDE.md", "CLAUDE.local.md", ".claude/CLAUDE.md"}) {
    const std::string relative(name);
    if (after.contains(relative)) continue;
    const Path file = run.projectRoot / relative;
    std::string text;
    try {
      text = readRegularFile(fileManager, file, ProjectRuleBlocks::kRulesFileByteLimit);
    } catch (const std::exception&) {
      continue;  // missing, a folder, too large: nothing a host reads as text here
    }
    if (text::isValidUtf8(text)) continue;
    bool read = name == ClaudeReach::kAgentsFileName;
    try {
      read = read || claudeReads.contains(FileManager::resolve(file));
    } catch (const std::exception&) {
    }
    if (read) run.warnings.push_back(relative + std::string(kRulesFileNotUtf8Note));
  }
}

// Which rules files each host reads after the plan, where the plan changes it or the rules chosen for one host
// reach the other.
void noteWhatClaudeReads(DeploymentRun& run) {
  const FileManager& fileManager = run.fileManager();
  ClaudeReach::RulesFileTexts after;
  for (const PlannedChange& change : run.changes) {
    if (change.scope || (change.relativePath != ClaudeReach::kAgentsFileName &&
                         change.relativePath != ClaudeReach::kRulesFileName)) {
      continue;
    }
    if (change.action == "remove") {
      after[change.relativePath] = std::nullopt;
      continue;
    }
    try {
      after[change.relativePath] = readRegularFile(fileManager, run.stagingFolder / change.relativePath,
                                                   ProjectRuleBlocks::kRulesFileByteLimit);
    } catch (const std::exception&) {
      return;  // the plan's own staged file: the rules stage has just written it
    }
  }
  const bool writesRules = !ProjectRuleBlocks::ruleBody(run.fragments).empty();
  const auto targets = [&](std::string_view agent) {
    return writesRules && std::any_of(run.targets.begin(), run.targets.end(),
                                      [&](const ProjectDeploymentTarget& target) { return target.agent == agent; });
  };
  const std::vector<std::string> notes = ClaudeReach::projectRuleNotes(
      {run.projectRoot, run.planner.claudeRoot, run.planner.home}, after,
      {.codex = targets("codex"), .claudeCode = targets("claude-code")}, fileManager);
  run.warnings.insert(run.warnings.end(), notes.begin(), notes.end());
  const auto claude = std::find_if(run.targets.begin(), run.targets.end(),
                                   [](const ProjectDeploymentTarget& target) { return target.agent == "claude-code"; });
  const std::string claudeBlockID = claude == run.targets.end() ? std::string() : claude->ruleBlockID;
  const std::vector<std::string> codexNotes =
      CodexReach::fallbackNotes(run.projectRoot, after, targets("claude-code") && !targets("codex"), claudeBlockID,
                                run.planner.codexRoot, fileManager);
  run.warnings.insert(run.warnings.end(), codexNotes.begin(), codexNotes.end());
  noteRulesFilesNotUtf8(run, after);
}

// Records that do not fit together (a lock naming a host or skill the manifest does not, or one without its
// manifest) never stop the project: what the lock still vouches for is used, and a folder only the rest names
// is content the program cannot prove is its own, left alone as a changed one is.
void keepWhatFits(DeploymentRun& run) {
  if (run.previousManifest) {
    try {
      run.previousLock->validate(*run.previousManifest);
      return;
    } catch (const ProjectLockError&) {
    }
  }
  run.previousLock = run.previousManifest ? run.previousLock->fittingPart(*run.previousManifest) : std::nullopt;
  run.warnings.emplace_back(ProjectLockStore::recordsDoNotFitNote);
}

}  // namespace

DeploymentPlanner::DeploymentPlanner(CatalogDocument catalog, Path repositoryRoot, Path stagingRoot,
                                     std::optional<Path> operationsRoot, std::map<std::string, Path> skillSourceURLs,
                                     std::optional<Path> versionsRoot, FileManager fileManager, Clock clock,
                                     UuidGenerator idGenerator)
    : catalog(std::move(catalog)),
      repositoryRoot(std::move(repositoryRoot)),
      stagingRoot(std::move(stagingRoot)),
      operationsRoot(std::move(operationsRoot)),
      skillSourceURLs(std::move(skillSourceURLs)),
      versionsRoot(std::move(versionsRoot)),
      fileManager(std::move(fileManager)),
      clock(std::move(clock)),
      idGenerator(std::move(idGenerator)) {}

DeploymentPlan DeploymentPlanner::makePlan(const Path& projectPath, const DeploymentRequest& request,
                                           const std::map<std::string, std::string>& /*skillBodies*/,
                                           const std::map<std::string, std::string>& fragments) const {
  // Declared first, so it runs last: once the run, and what its workers read, is gone.
  const FreedMemoryRelease release;
  // 1-2. Project root, state root and lock store.
  const ProjectPathSafety safety{fileManager, versionsRoot};
  const Path projectRoot = safety.validatedProjectRoot(projectPath);
  const Path stateRoot = FileManager::standardize(operationsRoot ? *operationsRoot : stagingRoot).parent_path();
  DeploymentRun run(*this, request, safety, projectRoot, stateRoot);

  // 3. The state files may be written only without links on their way.
  for (const char* name : {ProjectLockStore::manifestFileName, ProjectLockStore::lockFileName}) {
    safety.ensureSafeTarget(run.lockStore.directoryURL() / name, stateRoot, false);
  }

  // 4. Previous documents.
  run.previousManifest = run.lockStore.loadManifest();
  run.previousLock = run.lockStore.loadLock();
  if (run.previousLock) keepWhatFits(run);

  // 5. What applied operations prove the system owns.
  if (const std::optional<ProjectOwnershipReceipt> receipt =
          ProjectOwnershipReader::receipt(projectRoot, operationsRoot, fileManager)) {
    run.ownedSkillHashes = receipt->skillHashes;
    run.ownedRuleHashes = receipt->ruleHashes.value_or(std::map<std::string, std::string>{});
    run.ownedRuleSeparators = receipt->ruleSeparators.value_or(std::map<std::string, std::string>{});
    if (receipt->createdRuleFiles) {
      run.ownedCreatedRuleFiles.insert(receipt->createdRuleFiles->begin(), receipt->createdRuleFiles->end());
    }
  }

  // 6-7. Rule block identifier, manifest and targets.
  if (!isRuleBlockID(request.ruleBlockID)) throw DeploymentError::invalidMarkerID(request.ruleBlockID);
  run.manifest = ProjectManifest(1, request.agents, request.skillIDs, request.instructionIDs, request.ruleBlockID);
  run.manifest.validated();
  run.targets = AgentDeploymentAdapter::targets(run.manifest);

  // 8. The plan's own staging folder.
  run.planID = idGenerator();
  run.stagingFolder = stagingRoot / run.planID.string();
  fileManager.removeIfPresent(run.stagingFolder);
  // Without a plan the staging folder goes; the error that ended the run is the one reported.
  PathRemovalGuard stagingGuard(fileManager, run.stagingFolder);
  // The staging root is the data root's `staging` folder.
  const Path dataRoot = FileManager::standardize(stagingRoot).parent_path();
  createFoldersInDataRoot(fileManager, dataRoot, run.stagingFolder);

  // 9-10. Selected catalog entries and their folder names.
  for (const std::string& id : run.manifest.skills) {
    const auto entry = std::find_if(catalog.entries.begin(), catalog.entries.end(),
                                    [&](const SkillEntry& candidate) { return candidate.id == id; });
    if (entry == catalog.entries.end()) throw DeploymentError::skillNotFound(id);
    if (entry->isBlocked()) throw DeploymentError::skillBlocked(id);
    run.selectedEntries.push_back(*entry);
  }
  std::map<std::string, int> slugCounts;
  for (const SkillEntry& entry : run.selectedEntries) {
    // A slug becomes a folder name in every host's skill folder: it must name exactly one folder there.
    if (!isPlainPathComponent(entry.slug)) throw DeploymentError::pathOutsideRoot(entry.slug);
    if (++slugCounts[entry.slug] > 1) throw DeploymentError::invalidPlan();
  }

  // 11. Rule fragments.
  for (const std::string& id : run.manifest.instructions) {
    const auto text = fragments.find(id);
    if (text == fragments.end()) throw DeploymentError::instructionNotFound(id);
    run.fragments.emplace_back(id, text->second);
  }

  // 12-13. Object store and the first observations.
  run.objectStore.emplace(FileManager::standardize(FileManager::resolve(repositoryRoot)), fileManager);
  observeStateFiles(run);

  // 14-16. Skills.
  run.storedSkills.emplace();
  SkillPlacement::placeSelectedSkills(run);
  run.objectStore->publish(*run.storedSkills, workerPool);
  // One sync for all new version folders, as for the objects; the staged links to them were checked against
  // the folders prepare() had just verified.
  ManagedSkillLink::publish(run.pendingVersions, fileManager);
  SkillPlacement::planDeselectedSkills(run);
  std::set<std::string> selectedIDs;
  for (const SkillEntry& entry : run.selectedEntries) selectedIDs.insert(entry.id);
  if (selectedIDs != std::set<std::string>(run.manifest.skills.begin(), run.manifest.skills.end())) {
    throw DeploymentError::invalidPlan();
  }

  // 17-18. Rule blocks, lock document and state files.
  ProjectRuleBlocks::planFragments(run);
  ProjectRuleBlocks::planRuleFiles(run);
  noteWhatCodexMisses(run);
  noteWhatClaudeReads(run);
  const ProjectLockDocument lock = ProjectStateFiles::buildLock(run);
  const std::string lockHash = ProjectStateFiles::planStateFiles(run, lock);

  // 19. Nothing to do is an error, not an empty plan.
  std::vector<PlannedChange> effective;
  for (const PlannedChange& change : run.changes) {
    if (change.action != "noop") effective.push_back(change);
  }
  if (effective.empty()) {
    stagingGuard.dismiss();
    fileManager.removeIfPresent(run.stagingFolder);
    throw DeploymentError::noChanges();
  }

  // 20. The plan.
  DeploymentPlan plan;
  plan.id = run.planID;
  plan.projectPath = projectRoot.string();
  plan.createdAt = clock();
  plan.changes = std::move(effective);
  // Only what the plan copies or links in is passed on by it: a skill it leaves as it is, or only removes
  // from a host, brings no licence to weigh.
  std::set<std::string> placedPaths;
  for (const PlannedChange& change : plan.changes) {
    if (!change.scope && (change.action == "add" || change.action == "update"))
      placedPaths.insert(change.relativePath);
  }
  std::vector<PlannedSkillFolder> licensed;
  for (const SkillEntry& entry : run.selectedEntries) {
    const bool placed =
        std::any_of(run.targets.begin(), run.targets.end(), [&](const ProjectDeploymentTarget& target) {
          return placedPaths.contains(SkillPlacement::skillFolderPath(target, entry));
        });
    if (placed) licensed.push_back({entry, SkillPlacement::sourceOf(run, entry)});
  }
  // A link leaves nothing of the skill in the project, a copy leaves its files: the note says which.
  const LicenceNoteTarget noteTarget = run.request.installMethod == SkillInstallMethod::symlink
                                           ? LicenceNoteTarget::projectLink
                                           : LicenceNoteTarget::projectCopy;
  plan.warnings = skillLicenceNotes(licensed, installedSkillIDs, noteTarget, fileManager);
  plan.warnings.insert(plan.warnings.end(), run.warnings.begin(), run.warnings.end());
  plan.warnings.push_back("对象存储新增 " + std::to_string(run.objectCount) + " 个对象，共 " +
                          std::to_string(run.byteCount) + " 字节；项目锁绑定 manifest " + run.manifest.digest() + "。");
  plan.isApplied = false;
  plan.metadata = std::map<std::string, std::string>{{"planType", "skill-deployment"},
                                                     {"projectStateStorage", "application-v1"}};
  plan.ownershipReceipt = ProjectOwnershipReceipt{lockHash, run.skillOwnership, run.ruleOwnership};
  if (!run.ruleSeparators.empty()) plan.ownershipReceipt->ruleSeparators = run.ruleSeparators;
  if (!run.createdRuleFiles.empty()) {
    plan.ownershipReceipt->createdRuleFiles.emplace(run.createdRuleFiles.begin(), run.createdRuleFiles.end());
  }
  plan.observations = run.observations;

  std::vector<std::string> selectedSkills;
  for (const SkillEntry& entry : run.selectedEntries) selectedSkills.push_back(entry.id + "@" + entry.contentHash);
  plan.manifestDigest = run.manifest.digest();
  plan.selectedSkills = std::move(selectedSkills);
  plan.digest = planDigest(plan);
  std::vector<Path> written{run.stagingFolder, repositoryRoot};
  if (versionsRoot) written.push_back(*versionsRoot);
  syncWhatThePlanWrote(fileManager, written);
  stagingGuard.dismiss();
  return plan;
}

}  // namespace lumarc
