#pragma once

// LumarcService: the one facade through which the application model (and the companion executable) reaches
// the core. A plain value built from the runtime paths: it wires one store per kind of state under the data
// root and assembles, once, the content snapshot every operation reads. Every operation is synchronous, runs
// on the caller's thread and works on the files of the data root; nothing is kept in memory between calls.
//
// Construction, in this order (the first failure is thrown unchanged and no facade exists):
//   1. the one-time legacy migration of the runtime paths (PlatformError);
//   2. the user-level configuration manager over the given locations, else those detected from the process
//      environment;
//   3. the built-in content (AppSnapshot::load over the repository root; never fails);
//   4. the working snapshot: the given one, else the built-in content without its bundled skills and
//      sources unless LUMARC_REPOSITORY_LIBRARY is "1" (defaultSnapshot);
//   5. the injected skill folders: with LUMARC_REPOSITORY_LIBRARY "1" and a repository root that holds
//      registry/catalog.json, every entry of that catalog whose path is a plain relative path maps to the
//      folder under the root (an entry path with "..", or a catalog taken from the resources instead of the
//      root, would name folders outside the repository); the given skillSourceURLs are laid over them;
//   6. the catalog: the library's records merged over the working catalog (SkillLibraryError);
//   7. the presets: presets.json over the working presets (PresetStoreError::corrupt);
//   8. the templates: templates.json over the working templates (TemplateStoreError::corrupt);
//   9. the stores, each the given one or the default over the data root.
// It writes nothing beyond what the migration moves. The snapshot is fixed from then on: a change made to the
// library, presets or templates afterwards is seen only by a facade built after it. Any number of facades
// over one data root may exist; they share the files, never memory.
//
// The repository root in `paths` must be one LumarcRuntimePaths::detect found (it never searches the current
// directory): with LUMARC_REPOSITORY_LIBRARY its catalog's skill folders become planning sources.
//
// Operations, by the file that carries them out:
//   LumarcServiceProjects.cpp  project plans and the read-only queries the companion executable asks
//   LumarcServiceApply.cpp     approval, the single apply path of every plan kind, operations and rollback
//   LumarcServiceUserLevel.cpp user-level plans of the two hosts
//   LumarcServiceMCP.cpp       MCP configuration and plugin plans and their readers
//   LumarcServiceInstallation.cpp  presets, projects and plans for the companion executable
//   LumarcServiceSources.cpp   source previews, the library's synchronisation with them, skill imports
//   LumarcServiceRecovery.cpp  recovery after an interrupted run, the marking of finished applies
//   LumarcServiceStaging.cpp   the staging sweep
//
// Plans. Every planning operation stores one pending plan (600 s) whose new content waits in
// <data root>/staging/<PLAN ID>; a planning failure after that folder was made removes it again, so a refused
// plan leaves nothing behind. Each planning operation first sweeps the folders of applied and expired plans
// away (StagingSweep.hpp); a staged copy of a host file has that file's permission bits (0600 for a new one).
//
// Apply (one path for every kind, told apart by the plan's "planType"): the gate, the kind's checks, the file
// transaction or the plugin command, the MCP ownership record and the marking all run under one hold of the
// data-root lock, so two callers (threads or processes) never apply one plan twice: the second is refused
// at the gate with PLAN_ALREADY_APPLIED. Before the transaction commits, what a marking or undo after a crash
// needs is kept with the operation (an MCP plan's entry fingerprint, MCPWrittenEntry.hpp; a user-level
// plan's rules text, GlobalConfigurationManager::keepWrittenRules), never left to the staging folder alone.
// The staging folder must lie in <data root>/staging once links and ".." are resolved (STAGING_INVALID). A
// project plan must carry its management data (PLAN_INVALID_STATE) and the objects of the lock it installs
// must verify; a user-level plan must validate against the facade's user-level locations. Before anything
// runs, the digest of every kind is worked out again from the stored plan's content and must be the digest
// the caller reviewed (PLAN_DIGEST_MISMATCH, PlanContentDigest.hpp); the approval must have been recorded for
// that digest, and the plan is refused once expired by its record or 600 s after it was made. An MCP plan
// records the entry it wrote in managed-mcp.json and is rolled back when that record or the marking fails; a
// plugin plan runs the host command and is marked applied whenever the command was consumed. What rollback
// undoes of an MCP operation includes its ownership record (MCPOwnershipUndo.hpp).

#include <map>
#include <optional>
#include <set>
#include <string>

#include "LumarcCore/Plugins/PluginLifecycleManager.hpp"
#include "LumarcCore/Projects/ProjectDraftStore.hpp"
#include "LumarcCore/Projects/ProjectStore.hpp"
#include "LumarcCore/Records/RuntimePaths.hpp"
#include "LumarcCore/Records/Snapshot.hpp"
#include "LumarcCore/Library/SkillObjectStore.hpp"
#include "LumarcCore/MCP/MCPRecords.hpp"
#include "LumarcCore/Plugins/PluginOperationRecords.hpp"
#include "LumarcCore/Projects/ProjectLockStore.hpp"
#include "LumarcCore/Service/RecoveryOutcome.hpp"
#include "LumarcCore/Service/ServiceRecords.hpp"
#include "LumarcCore/Service/SourceLibrarySync.hpp"
#include "LumarcCore/SkillSources/SourceImportService.hpp"
#include "LumarcCore/SkillSources/SourcePreviewRecord.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCore/Transactions/PlanStore.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationLocations.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationManager.hpp"

namespace lumarc {

class MCPConfigurationManager;

class LumarcService {
 public:
  // What a caller may supply instead of the defaults; everything left out is built over the data root.
  struct Components {
    std::optional<ProjectStore> projectStore{};
    std::optional<ProjectDraftStore> draftStore{};
    std::optional<DeploymentPlanStore> planStore{};
    std::optional<FileTransactionExecutor> executor{};
    std::optional<PluginLifecycleManager> pluginLifecycleManager{};
    std::optional<GlobalConfigurationLocations> globalLocations{};
    std::optional<AppSnapshot> snapshot{};
    std::map<std::string, Path> skillSourceURLs{};  // laid over the repository's skill folders
  };

  explicit LumarcService(LumarcRuntimePaths paths);
  LumarcService(LumarcRuntimePaths paths, Components components);

  // The snapshot construction starts from when none is given (step 4). Never fails.
  static AppSnapshot defaultSnapshot(const LumarcRuntimePaths& paths);
  // LUMARC_REPOSITORY_LIBRARY is exactly "1", read anew on every call.
  static bool usesRepositoryLibrary();

  const LumarcRuntimePaths& paths() const noexcept { return paths_; }
  const AppSnapshot& snapshot() const noexcept { return snapshot_; }
  const GlobalConfigurationManager& globalConfiguration() const noexcept { return globalConfiguration_; }
  // The extra skill folders the planners use besides the library's packages (step 5).
  const std::map<std::string, Path>& injectedSkillSourceURLs() const noexcept { return injectedSkillSourceURLs_; }

  // ---- project plans and queries ----
  // A pending plan deploying the skills (at most kSelectionLimit; SELECTION_LIMIT_EXCEEDED before any lookup)
  // and rule fragments (each a template of the snapshot; INSTRUCTION_NOT_FOUND) into the registered project.
  // Without `agents`: the draft's, else the manifest's, else the registration's, else "codex".
  StoredDeploymentPlan makePlan(const Uuid& projectID, const std::vector<std::string>& skillIDs,
                                const std::vector<std::string>& instructionIDs,
                                const std::optional<std::vector<std::string>>& agents,
                                const std::string& ruleBlockID, SkillInstallMethod installMethod) const;
  // A new preview of a git address or local folder, then the library synchronised with it (without the one it
  // replaces, which is removed afterwards). A failed synchronisation removes the new preview again.
  SourcePreviewRecord previewSource(const std::string& urlString, const std::optional<std::string>& ref,
                                    const std::optional<Uuid>& replacing) const;
  std::vector<ProjectServiceSummary> projects() const;
  // Never fails: an unreadable library only loses the origins from the search text.
  std::vector<SkillEntry> skills(const std::string& query, const std::optional<std::string>& sourceID,
                                 bool includeBlocked) const;
  // Stored plans neither applied nor expired by the plan store's clock, newest first; a record that cannot be
  // read is left out (DeploymentPlanStore::listing names it).
  std::vector<StoredDeploymentPlan> pendingPlans() const;
  std::vector<SourcePreviewRecord> sourcePreviews() const;
  SourcePreviewRecord sourcePreview(const Uuid& id) const;
  // Any state, expired and applied included.
  StoredDeploymentPlan plan(const Uuid& planID) const;
  ProjectStateSnapshot projectState(const Uuid& projectID) const;
  // The objects of one project's lock, or of every registered project's lock (0 and 0 when none has one).
  ObjectStoreVerification verifyProjectObjects(const std::optional<Uuid>& projectID) const;
  // The one recovery of the data root, for the window's start-up and every other caller alike, under the
  // caller's hold of the data-root lock (so that no apply of another process is taken for interrupted):
  //   1. unfinished file transactions finished when committed (what the apply keeps before its commit kept
  //      again from the plan's staging folder), rolled back otherwise (every journal examined; failures
  //      reported);
  //   2. plugin operations left running marked "uncertain-interrupted" (their command may have run); then
  //      operation folders without a record removed, and those whose record cannot be read named
  //      (OperationFolderCheck.hpp);
  //   3. the plans whose change was made marked applied (markFinishedApplies: after 2, so that the plan of an
  //      interrupted command is spent and never runs twice);
  //   4. the staging sweep, only after the marking read what it needed, keeping the folder of every plan
  //      that could not be marked; skipped when the marking could not run at all.
  // Throws only when the operations folder cannot be listed for step 1 (FileTransactionError
  // operationsUnreadable, naming it); everything else is in the outcome.
  RecoveryOutcome recover(const DataRootLock& held) const;
  // The outcome's finished and undone operations were shown to the user: later recoveries report them no more
  // (until then every recovery does, so that a start-up killed before it said so leaves the next to say it).
  void recoveryShown(const RecoveryOutcome& outcome) const;
  // recover() under its own hold of the lock. The file transactions rolled back and the plugin operations
  // marked; once every step ran, throws the first failure (a transaction, then the marking).
  std::vector<Uuid> recoverPendingOperations() const;
  // Every approved plan that an operation did apply (a file transaction journalled "applied", or "recovered"
  // where the user kept its files as they were (its ownership records written then, not again), a plugin
  // command that ran or may have ran) while the process died before the plan was marked: marked applied with
  // that operation's id (an MCP plan's ownership record written first), so that it is neither stuck nor run
  // twice. A plan record that cannot be read is skipped and named; a plan that cannot be marked is named
  // with its error and the others are still marked. Throws when the plans or operations folder cannot be
  // listed.
  // With `read`, the journals a recovery of this hold read are not read again.
  FinishedApplyMarking markFinishedApplies(const DataRootLock& held, const RecoveryReport* read = nullptr) const;

  // Removes the staging folders no pending plan or operation needs (StagingSweep.hpp): at start-up, and
  // before each new plan. The finished applies of the plans whose folders would go are marked first under
  // the same hold of the lock (what the marking reads may lie in a staging folder), and the folder of a plan
  // that could not be marked stays; when the marking cannot run, nothing is swept. Without the lock it does
  // nothing while another holder has the data-root lock.
  std::vector<Uuid> sweepStaging() const;
  std::vector<Uuid> sweepStaging(const DataRootLock& held) const;

  // ---- approval, apply and rollback ----
  StoredDeploymentPlan approve(const Uuid& planID, const std::string& digest) const;
  ApplyServiceResult apply(const Uuid& planID, const std::string& digest) const;
  FileTransactionJournal operation(const Uuid& operationID) const;
  // A file transaction's journal, else a plugin command's (OPERATION_NOT_FOUND of the file transaction when
  // neither exists).
  OperationInspection operationInspection(const Uuid& operationID) const;
  // Undoes a file transaction (PLUGIN_ROLLBACK_UNSUPPORTED for a plugin command); returns the restored paths.
  std::vector<std::string> rollback(const Uuid& operationID) const;
  // The user's way on when recovery can neither finish nor roll back an unfinished file transaction (a
  // target changed since): the journal ends "recovered", every file keeps what it holds now, the backups stay
  // in the operation folder, and the project or host the journal blocked is free again
  // (FileTransactionExecutor::keepFilesAsTheyAre); its plan, approved and carried out as far as it went, is
  // marked applied by that operation and waits no more. Returns the journal as it ends.
  FileTransactionJournal keepFilesAsTheyAre(const Uuid& operationID) const;
  // The other way on: the content from before back at every target the transaction wrote, what a target
  // holds now kept as FileTransactionExecutor::currentContentCopy (unless it is what the
  // transaction wrote); the journal ends "rolled-back" (FileTransactionExecutor::putOriginalBack).
  FileTransactionJournal putOriginalBack(const Uuid& operationID) const;
  // "重试" on the operation is recorded in its journal before the recovery runs again (held: the caller's).
  void beginRetry(const Uuid& operationID, const DataRootLock& held) const;
  // What a choice left beside the journal's targets (FileTransactionExecutor::siblingsLeft).
  std::vector<Path> copiesLeftBeside(const FileTransactionJournal& journal) const;
  // Where putOriginalBack would keep what the file at `relativePath` holds now, and why it cannot go on, if
  // anything stands in its way (FileTransactionExecutor::currentContentCopy, originalBackObstacle). Only read.
  std::optional<Path> currentContentCopy(const FileTransactionJournal& journal, const std::string& relativePath) const;
  std::optional<OriginalBackObstacle> originalBackObstacle(const FileTransactionJournal& journal) const;
  // The journal with its steps settled as recovery settles them, and where the content from before of the
  // step at `relativePath` really lies (FileTransactionExecutor::settledSteps, copyOfOriginal). Only read.
  FileTransactionJournal settledOperation(const FileTransactionJournal& journal) const;
  std::optional<Path> copyOfOriginal(const FileTransactionJournal& journal, const std::string& relativePath) const;

  // ---- plans the user will not approve ----
  // Where a stored project, user-level or MCP plan no longer fits the disk (FileTransactionExecutor::
  // changedTarget: the apply gate would refuse it with PLAN_STALE or an unsafe destination); none while it
  // fits, and none for a plugin plan, whose command reads the plugin's state again before it runs. Only reads.
  std::optional<Path> changedTarget(const StoredDeploymentPlan& stored) const;
  // Takes a plan that will never be applied out of the plan store (DeploymentPlanStore::discard) and removes
  // its staging folder, under the data-root lock. Refused, changing nothing: an unknown plan (PLAN_NOT_FOUND),
  // another digest (PLAN_DIGEST_MISMATCH), a plan already applied (PLAN_ALREADY_APPLIED), an approved plan
  // that an unfinished operation names (RECOVERY_REQUIRED naming its folder: recovery or the user's choice reads
  // that plan's record). Only the records that name the plan are read: a record that cannot be read names no
  // plan (recovery names its folder). An operation that ended without the change keeps its own record and
  // never stops a discard; one that made the change before its process died gets its plan marked applied, as recovery marks
  // it, and the discard is refused as PLAN_ALREADY_APPLIED.
  void discardPlan(const Uuid& planID, const std::string& digest) const;

  // ---- user-level plans ----
  // Skills for one host ("codex" or "claude-code", exactly one; PLAN_INVALID otherwise) added to what its
  // user level already selects; saved skills the catalog no longer knows are kept from their unchanged managed
  // folders (SKILL_MANAGED_DRIFT when changed or gone). A home other than the user's plans against
  // <home>/.codex and <home>/.claude, and is refused (PLAN_INVALID) unless those files are the facade's own,
  // since apply validates against them.
  StoredDeploymentPlan makeUserSkillPlan(const std::vector<std::string>& skillIDs,
                                         const std::vector<std::string>& agents, SkillInstallMethod installMethod,
                                         bool adoptExistingSkills, const Path& homeDirectory) const;
  // The complete user-level selection of one host, placed by link when it names no method.
  StoredDeploymentPlan makeGlobalPlan(MCPHost host, const GlobalConfigurationDraft& selection,
                                      bool takeOverExisting) const;

  // ---- MCP and plugin plans ----
  // Both hosts' MCP files (the Claude Code project file with a project).
  std::vector<MCPConfigurationInspection> mcpConfigurations(const std::optional<Uuid>& projectID) const;
  // A pending one-change plan adding, replacing, editing or removing one server entry; its new file content
  // is staged. A removal must name the entry it removes (`existingServer`).
  StoredDeploymentPlan makeMCPConfigPlan(const std::optional<Uuid>& projectID, const MCPConfigurationDraft& draft,
                                         const std::optional<MCPObservedServer>& existingServer, bool remove,
                                         bool replaceArguments) const;
  PluginInventorySnapshot plugins(const std::optional<Uuid>& projectID) const;
  StoredDeploymentPlan makePluginLifecyclePlan(const std::optional<Uuid>& projectID,
                                               const PluginLifecycleRequest& request) const;
  PluginLifecycleOperation pluginOperation(const Uuid& operationID) const;

  // ---- installation entry points (the companion executable) ----
  // The merged presets whose "<id> <name> <description>" holds the trimmed query, ignoring case (Unicode
  // case folding); every preset for an empty query.
  std::vector<PresetRecord> presets(const std::string& query) const;
  // Exactly one of the two, the path absolute (INVALID_ARGUMENTS otherwise); a path must canonicalise to a
  // registered project (PROJECT_NOT_REGISTERED).
  ProjectRegistration installationProject(const std::optional<Uuid>& projectID,
                                          const std::optional<std::string>& projectPath) const;
  // An ordinary pending project plan (links) adding the skills and the preset's skills and rule fragments to
  // what the project's manifest already selects. A preset with plugins or MCP connections is refused.
  StoredDeploymentPlan makeInstallationPlan(const std::optional<Uuid>& projectID,
                                            const std::optional<std::string>& projectPath,
                                            const std::vector<std::string>& skillIDs,
                                            const std::optional<std::string>& presetID,
                                            const std::optional<std::vector<std::string>>& agents) const;

  // ---- sources and imports ----
  // SourceLibrarySync.hpp.
  void synchronizeSourceLibrary(const std::optional<Uuid>& excluding) const;
  void removeSource(const Uuid& previewID) const;
  // SourceImportService.hpp, over the hosts' homes of the process environment.
  SourceImportCandidate sourceForImport(const Uuid& previewID, const std::string& path) const;
  SourceSkillImportDraft sourceSkillImportDraft(const Uuid& previewID, const std::string& path) const;
  SkillEntry importSourceSkill(const SourceSkillImportDraft& draft) const;
  std::vector<InstalledSkillObservation> scanInstalledSkills(const std::vector<Path>& additionalRoots) const;
  SourcePreviewRecord importInstalledSkills(const std::vector<InstalledSkillObservation>& observations) const;

  // Most skills one project plan may select.
  static constexpr std::size_t kSelectionLimit = 200;

 private:
  struct Assembly;
  static Assembly assemble(LumarcRuntimePaths paths, Components components);
  explicit LumarcService(Assembly assembly);

  Path dataRoot() const { return paths_.applicationSupportRoot(); }
  // Library packages by skill id, with the injected folders for ids the library lacks.
  std::map<std::string, Path> resolvedSkillSources() const;
  // Rule-fragment bodies by template id.
  std::map<std::string, std::string> fragmentBodies() const;
  ProjectLockStore lockStore(const ProjectRegistration& project) const;
  // The sweep before a new plan: what fails stays for the next one and never stops the plan.
  void sweepBeforePlanning() const;
  // The sweep once `marking` is done: the plans it could not mark keep their folders.
  // `unfinishedPlans`: the plans the unfinished journals name, where a recovery of this hold knows them all.
  std::vector<Uuid> sweepKeeping(const DataRootLock& held, const FinishedApplyMarking& marking,
                                 const std::optional<std::set<Uuid>>& unfinishedPlans = std::nullopt) const;
  // markFinishedApplies among `plans` only (those not approved are passed over).
  FinishedApplyMarking markFinishedApplies(const DataRootLock& held, std::vector<StoredDeploymentPlan> plans,
                                           const RecoveryReport* read = nullptr) const;
  // Marks one approved plan applied by `operationID` (an MCP plan's ownership recorded first).
  void markFinishedApply(const StoredDeploymentPlan& stored, const Uuid& operationID,
                         const DataRootLock& held) const;
  // The ownership record of an MCP plan whose operation ended in an earlier run: what its file still holds as
  // written is the program's.
  // `through`: the manager that writes the records (a choice's writes go through the executor's file manager).
  void recordFoundMCPOwnership(const DeploymentPlan& plan, const Uuid& operationID, const DataRootLock& held,
                               const MCPConfigurationManager* through = nullptr) const;
  // The ownership records of an operation the user keeps as it is (project, user level or MCP), written from
  // what its journal proves it wrote and the disk still holds as written; the journal keeps its proof.
  void recordKeptOwnership(FileTransactionJournal& journal, const DataRootLock& held) const;
  // The service's records around a choice on an unfinished operation (FileTransactionExecutor::ChoiceRecords).
  FileTransactionExecutor::ChoiceRecords choiceRecords(const DataRootLock& held) const;
  // The managers through which a choice writes the user-level and MCP records: the service's, writing through
  // the executor's file manager, as every other step of the choice does.
  GlobalConfigurationManager choiceGlobalConfiguration() const;
  MCPConfigurationManager choiceMCPManager() const;
  // Where a choice keeps the user-level state a journal's plan meant (KeptGlobalState::keepPlanned).
  Path keptPlannedUserState(const Uuid& operationID) const;
  // The staging folder of a stored plan, none when its record or folder is gone.
  std::optional<Path> stagingFolderOf(const Uuid& planID) const;
  // The finished operation that made the plan's change, if one did. Throws RECOVERY_REQUIRED naming the
  // operation folder while an unfinished operation names the plan, or while one cannot be read (whose it is
  // stays unknown).
  // `undecoded` gets the operation folders whose transaction journal reads but does not decode (whose plan
  // is unknown).
  std::optional<Uuid> finishedOperationOfPlan(const Uuid& planID, std::vector<Path>* undecoded = nullptr) const;
  // Stores a planned plan pending; when that fails its staging folder is removed.
  StoredDeploymentPlan storePending(const DeploymentPlan& plan) const;

  // The registered project's folder, none without an identifier (PROJECT_NOT_FOUND for an unknown one).
  std::optional<Path> projectRoot(const std::optional<Uuid>& projectID) const;
  SourceImportService sourceImport() const;
  SourceLibrarySync sourceLibrarySync() const;
  // The MCP configuration manager over the user's home and the data root's registry.
  MCPConfigurationManager mcpManager(const std::optional<Path>& projectRoot) const;

  ApplyServiceResult applyPluginPlan(const StoredDeploymentPlan& stored, const std::string& digest) const;
  // What a marking or undo after a crash would otherwise read from the staging folder, kept with the
  // operation before its transaction commits (a sweep may remove that folder before anyone recovers), and
  // again by the recovery that finishes a committed transaction: an MCP plan's entry fingerprint (returned),
  // a user-level plan's rules text.
  std::optional<std::string> keepForRecovery(const StoredDeploymentPlan& stored, const Path& staging,
                                             const Uuid& operationID) const;
  // `entryHash`: the fingerprint of the entry written, as kept with the operation.
  void recordMCPOwnership(const StoredDeploymentPlan& stored, const std::string& digest,
                          const TransactionResult& transaction, const std::optional<std::string>& entryHash,
                          const DataRootLock& held) const;

  LumarcRuntimePaths paths_;
  AppSnapshot snapshot_;
  GlobalConfigurationManager globalConfiguration_;
  ProjectStore projectStore_;
  ProjectDraftStore draftStore_;
  DeploymentPlanStore planStore_;
  FileTransactionExecutor executor_;
  PluginLifecycleManager pluginLifecycle_;
  std::map<std::string, Path> injectedSkillSourceURLs_;
};

}  // namespace lumarc
