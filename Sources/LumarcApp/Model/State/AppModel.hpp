#pragma once

// AppModel: the one state object of the main window. Every page reads its observed fields and calls its
// operations; the operations call the core and put the outcome back into the fields (a new list, a selection,
// a stored plan to review, or a message). No operation fails towards a page: errors end in `actionMessage` or
// in one of the page error fields, which hold the user-facing text of the error.
//
// Observation. Each observed field is a Q_PROPERTY with a reader, a writer and a change signal of its own
// name. A writer follows one of two rules, fixed per field:
//   - on change: the signal is sent only when the new value differs by the type's equality (optional values
//     equal when both are absent or both hold equal values; lists element by element in order; maps by equal
//     keys and values). Assigning an equal value stores it and tells nobody.
//   - every assignment: `snapshot`, `actionMessage` and `aiAccessError` always send their signal, even for an
//     identical value: their texts are shown again (a repeated status message is still news to the user).
// In-place edits of a list field (one `projects` record replaced at its index, a line inserted into
// `history`, a preview inserted into or removed from `sourcePreviews`) always send the list's signal,
// without comparison, even when the edited record comes out unchanged.
// The signal is sent after the new value is in place.
//
// Threads. The model lives on the main thread for the whole process: every field access and every operation
// runs there (asserted in debug builds). The long operations that come later run their core work on a pool
// of their own and touch fields only on the main thread.
//
// Start-up (AppModelStartUp.cpp). The constructor runs the whole start-up synchronously: initial values,
// the start snapshot, the four store constants and the user-level page's model; the service facade (start-up
// goes on without it); the legacy migration; the source library's synchronisation; the library reload; the
// roll-back of file transactions an earlier run left unfinished; the projects; the MCP configurations, the
// plugins and the source previews; and the first status message. It never fails: a failure of the
// migration, the library reload or the project reload ends the sequence with its sentence in
// `actionMessage`. A transaction that cannot be rolled back does not stop it: every unfinished journal is
// examined, the projects still load (no plan is made for a project while its journal is unfinished) and the
// status message is the failure's sentence.
//
// Busy flag. Registration, plan preparation and apply set `isWorking` while they run and then put back the
// value they found, so that they never end the busy state of a long task running meanwhile.

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcApp/Model/State/AgentHost.hpp"
#include "LumarcApp/Model/State/ConflictedWrite.hpp"
#include "LumarcApp/Model/State/RefusedRecovery.hpp"
#include "LumarcApp/Model/UserLevel/GlobalConfigurationModel.hpp"
#include "LumarcApp/Model/Text/LocalizedText.hpp"
#include "LumarcApp/Model/Companion/MCPAccessInstallation.hpp"
#include "LumarcApp/Model/State/NavigationItem.hpp"
// Presets and templates
#include "LumarcApp/Model/Editors/PresetDraftPreview.hpp"
#include "LumarcApp/Model/Editors/PresetEditorDraft.hpp"
#include "LumarcApp/Model/Editors/TemplateEditorDraft.hpp"
#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/Library/SkillPackageFile.hpp"
#include "LumarcCore/MCP/MCPRecords.hpp"
#include "LumarcCore/Projects/ProjectDraftStore.hpp"
#include "LumarcCore/Projects/ProjectInspection.hpp"
#include "LumarcCore/Projects/ProjectLockStore.hpp"
#include "LumarcCore/Projects/ProjectStore.hpp"
#include "LumarcCore/Records/DisplayRecords.hpp"
#include "LumarcCore/Records/PluginInventoryRecord.hpp"
#include "LumarcCore/Records/RuntimePaths.hpp"
#include "LumarcCore/Records/Snapshot.hpp"
#include "LumarcCore/Records/SourceSkillOrigin.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/SkillSources/InstalledSkillScan.hpp"
#include "LumarcCore/SkillSources/SourcePreviewRecord.hpp"
#include "LumarcCore/SkillSources/SourceSkillImport.hpp"
#include "LumarcCore/Support/IsoDate.hpp"
#include "LumarcCore/Support/Uuid.hpp"
#include "LumarcCore/Transactions/DeploymentPlan.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCore/Transactions/PlanMismatch.hpp"
#include "LumarcCore/Transactions/PlanStore.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationLocations.hpp"

namespace lumarc {

// Per project (the record's id), the diagnostics of its last reading.
using ProjectIssueMap = std::map<std::string, std::vector<std::string>>;
// Per project (the record's id), the file or folder named by its last refused preview: a user's file that
// changed outside this program or that this program did not write.
using ProjectConflictMap = std::map<std::string, QString>;
// Plan identifier (upper-case text) -> where and how the plan no longer fits the files (planMismatchOf).
using ChangedPlanMap = std::map<std::string, PlanMismatch>;
// Per project (the record's id), the skill folders found in it.
using ProjectSkillObservationMap = std::map<std::string, std::vector<ProjectSkillObservation>>;
// Per library entry id, the repository the skill was imported from.
using SourceOriginMap = std::map<std::string, SourceSkillOrigin>;

class AppModel final : public QObject {
  Q_OBJECT
  // Rule "every assignment" for snapshot, actionMessage and aiAccessError; "on change" for the others.
  Q_PROPERTY(lumarc::AppSnapshot snapshot READ snapshot WRITE setSnapshot NOTIFY snapshotChanged)
  Q_PROPERTY(lumarc::NavigationItem section READ section WRITE setSection NOTIFY sectionChanged)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
  Q_PROPERTY(QString selectedProjectID READ selectedProjectID WRITE setSelectedProjectID NOTIFY
                 selectedProjectIDChanged)
  Q_PROPERTY(std::optional<QString> selectedSkillID READ selectedSkillID WRITE setSelectedSkillID NOTIFY
                 selectedSkillIDChanged)
  Q_PROPERTY(QString selectedMCPID READ selectedMCPID WRITE setSelectedMCPID NOTIFY selectedMCPIDChanged)
  Q_PROPERTY(
      QString selectedPluginID READ selectedPluginID WRITE setSelectedPluginID NOTIFY selectedPluginIDChanged)
  Q_PROPERTY(lumarc::SkillInstallMethod skillInstallMethod READ skillInstallMethod WRITE setSkillInstallMethod
                 NOTIFY skillInstallMethodChanged)
  Q_PROPERTY(std::optional<lumarc::Uuid> selectedPreviewID READ selectedPreviewID WRITE setSelectedPreviewID
                 NOTIFY selectedPreviewIDChanged)
  Q_PROPERTY(
      QString selectedPresetID READ selectedPresetID WRITE setSelectedPresetID NOTIFY selectedPresetIDChanged)
  // Presets: the two sheet requests ("every assignment" for presetSelection, "on change" for presetEditor).
  Q_PROPERTY(std::optional<lumarc::PresetSelectionRequest> presetSelection READ presetSelection WRITE
                 setPresetSelection NOTIFY presetSelectionChanged)
  Q_PROPERTY(std::optional<lumarc::PresetEditorDraft> presetEditor READ presetEditor WRITE setPresetEditor
                 NOTIFY presetEditorChanged)
  Q_PROPERTY(
      std::optional<QString> presetError READ presetError WRITE setPresetError NOTIFY presetErrorChanged)
  Q_PROPERTY(QString selectedTemplateID READ selectedTemplateID WRITE setSelectedTemplateID NOTIFY
                 selectedTemplateIDChanged)
  Q_PROPERTY(std::optional<QString> templateError READ templateError WRITE setTemplateError NOTIFY
                 templateErrorChanged)
  Q_PROPERTY(
      std::vector<lumarc::ProjectRecord> projects READ projects WRITE setProjects NOTIFY projectsChanged)
  Q_PROPERTY(lumarc::ProjectIssueMap projectIssues READ projectIssues WRITE setProjectIssues NOTIFY
                 projectIssuesChanged)
  Q_PROPERTY(lumarc::ProjectConflictMap projectConflicts READ projectConflicts WRITE setProjectConflicts
                 NOTIFY projectConflictsChanged)
  Q_PROPERTY(lumarc::ProjectSkillObservationMap projectSkillObservations READ projectSkillObservations WRITE
                 setProjectSkillObservations NOTIFY projectSkillObservationsChanged)
  Q_PROPERTY(std::vector<lumarc::MCPServerRecord> mcpServers READ mcpServers WRITE setMcpServers NOTIFY
                 mcpServersChanged)
  Q_PROPERTY(std::vector<lumarc::MCPConfigurationInspection> mcpConfigInspections READ mcpConfigInspections
                 WRITE setMcpConfigInspections NOTIFY mcpConfigInspectionsChanged)
  Q_PROPERTY(
      std::vector<lumarc::PluginInventoryRecord> plugins READ plugins WRITE setPlugins NOTIFY pluginsChanged)
  Q_PROPERTY(std::vector<std::string> pluginIssues READ pluginIssues WRITE setPluginIssues NOTIFY
                 pluginIssuesChanged)
  Q_PROPERTY(std::vector<std::string> pluginScanRoots READ pluginScanRoots WRITE setPluginScanRoots NOTIFY
                 pluginScanRootsChanged)
  Q_PROPERTY(bool planPresented READ planPresented WRITE setPlanPresented NOTIFY planPresentedChanged)
  Q_PROPERTY(std::optional<lumarc::StoredDeploymentPlan> preparedPlan READ preparedPlan WRITE setPreparedPlan
                 NOTIFY preparedPlanChanged)
  Q_PROPERTY(std::vector<lumarc::StoredDeploymentPlan> pendingPlans READ pendingPlans WRITE setPendingPlans
                 NOTIFY pendingPlansChanged)
  Q_PROPERTY(lumarc::ChangedPlanMap changedPlans READ changedPlans WRITE setChangedPlans NOTIFY
                 changedPlansChanged)
  Q_PROPERTY(std::vector<lumarc::SourcePreviewRecord> sourcePreviews READ sourcePreviews WRITE
                 setSourcePreviews NOTIFY sourcePreviewsChanged)
  Q_PROPERTY(lumarc::LocalizedText actionMessage READ actionMessage WRITE setActionMessage NOTIFY
                 actionMessageChanged)
  Q_PROPERTY(QStringList history READ history WRITE setHistory NOTIFY historyChanged)
  Q_PROPERTY(bool isWorking READ isWorking WRITE setIsWorking NOTIFY isWorkingChanged)
  Q_PROPERTY(
      std::optional<QString> libraryError READ libraryError WRITE setLibraryError NOTIFY libraryErrorChanged)
  Q_PROPERTY(std::optional<QString> skillRemovalError READ skillRemovalError WRITE setSkillRemovalError NOTIFY
                 skillRemovalErrorChanged)
  Q_PROPERTY(std::optional<QString> sourceImportError READ sourceImportError WRITE setSourceImportError NOTIFY
                 sourceImportErrorChanged)
  Q_PROPERTY(lumarc::SourceOriginMap sourceOrigins READ sourceOrigins WRITE setSourceOrigins NOTIFY
                 sourceOriginsChanged)
  Q_PROPERTY(QString selectedSkillDocument READ selectedSkillDocument WRITE setSelectedSkillDocument NOTIFY
                 selectedSkillDocumentChanged)
  Q_PROPERTY(std::vector<lumarc::SkillPackageFile> selectedSkillFiles READ selectedSkillFiles WRITE
                 setSelectedSkillFiles NOTIFY selectedSkillFilesChanged)
  Q_PROPERTY(std::optional<QString> skillFilesError READ skillFilesError WRITE setSkillFilesError NOTIFY
                 skillFilesErrorChanged)
  Q_PROPERTY(std::optional<lumarc::SkillPackageFile> selectedSkillFile READ selectedSkillFile WRITE
                 setSelectedSkillFile NOTIFY selectedSkillFileChanged)
  Q_PROPERTY(std::optional<lumarc::SkillFilePreview> selectedSkillFilePreview READ selectedSkillFilePreview
                 WRITE setSelectedSkillFilePreview NOTIFY selectedSkillFilePreviewChanged)
  Q_PROPERTY(std::optional<QString> skillFilePreviewError READ skillFilePreviewError WRITE
                 setSkillFilePreviewError NOTIFY skillFilePreviewErrorChanged)
  Q_PROPERTY(
      qint64 hiddenSkillCount READ hiddenSkillCount WRITE setHiddenSkillCount NOTIFY hiddenSkillCountChanged)
  Q_PROPERTY(std::optional<lumarc::LocalizedText> aiAccessError READ aiAccessError WRITE setAiAccessError
                 NOTIFY aiAccessErrorChanged)

 public:
  // The managed rule block every project plan and inspection of the model works on.
  static constexpr std::string_view kRuleBlockID = "project-rules";
  // The host every registration names, and a project's draft gets when its registration names none.
  static constexpr std::string_view kDefaultAgent = "codex";
  // The integrity of a library entry nothing may use.
  static constexpr std::string_view kBlockedIntegrity = "blocked";

  // `snapshot`: the start content; none loads the built-in content for the runtime paths (the library
  // supplies the skills). `runtimePaths`: none detects them from the process environment and the program's
  // own location, with the standard data root. `globalLocations`: the hosts' user-level locations; none lets
  // the user-level page detect them. `clock` decides which stored plans have expired. `files`: what the
  // service's file transactions, their recovery included, change the disk through (a test hands one that
  // refuses as a file system would).
  explicit AppModel(std::optional<AppSnapshot> snapshot = std::nullopt,
                    std::optional<LumarcRuntimePaths> runtimePaths = std::nullopt,
                    std::optional<GlobalConfigurationLocations> globalLocations = std::nullopt,
                    Clock clock = systemNow, FileManager files = FileManager());
  ~AppModel() override;
  AppModel(const AppModel&) = delete;
  AppModel& operator=(const AppModel&) = delete;

  // Constants.
  const LumarcRuntimePaths& runtimePaths() const noexcept { return runtimePaths_; }
  // The user-level page's model, over the runtime paths and the locations the constructor was given.
  GlobalConfigurationModel& globalConfiguration() noexcept { return globalConfiguration_; }
  const GlobalConfigurationModel& globalConfiguration() const noexcept { return globalConfiguration_; }

  // Observed fields: readers.
  const AppSnapshot& snapshot() const;
  NavigationItem section() const;
  const QString& query() const;
  const QString& selectedProjectID() const;
  const std::optional<QString>& selectedSkillID() const;
  const QString& selectedMCPID() const;
  const QString& selectedPluginID() const;
  SkillInstallMethod skillInstallMethod() const;
  const std::optional<Uuid>& selectedPreviewID() const;
  const QString& selectedPresetID() const;
  // The request that opens the preset selection sheet (every assignment) and the open preset editor's draft
  // (on change); absent when no such sheet is shown.
  const std::optional<PresetSelectionRequest>& presetSelection() const;
  const std::optional<PresetEditorDraft>& presetEditor() const;
  const std::optional<QString>& presetError() const;
  const QString& selectedTemplateID() const;
  const std::optional<QString>& templateError() const;
  const std::vector<ProjectRecord>& projects() const;
  const ProjectIssueMap& projectIssues() const;
  const ProjectConflictMap& projectConflicts() const;
  const ProjectSkillObservationMap& projectSkillObservations() const;
  const std::vector<MCPServerRecord>& mcpServers() const;
  const std::vector<MCPConfigurationInspection>& mcpConfigInspections() const;
  const std::vector<PluginInventoryRecord>& plugins() const;
  const std::vector<std::string>& pluginIssues() const;
  const std::vector<std::string>& pluginScanRoots() const;
  bool planPresented() const;
  const std::optional<StoredDeploymentPlan>& preparedPlan() const;
  const std::vector<StoredDeploymentPlan>& pendingPlans() const;
  const ChangedPlanMap& changedPlans() const;
  const std::vector<SourcePreviewRecord>& sourcePreviews() const;
  const LocalizedText& actionMessage() const;
  const QStringList& history() const;
  bool isWorking() const;
  const std::optional<QString>& libraryError() const;
  const std::optional<QString>& skillRemovalError() const;
  const std::optional<QString>& sourceImportError() const;
  const SourceOriginMap& sourceOrigins() const;
  const QString& selectedSkillDocument() const;
  const std::vector<SkillPackageFile>& selectedSkillFiles() const;
  const std::optional<QString>& skillFilesError() const;
  const std::optional<SkillPackageFile>& selectedSkillFile() const;
  const std::optional<SkillFilePreview>& selectedSkillFilePreview() const;
  const std::optional<QString>& skillFilePreviewError() const;
  qint64 hiddenSkillCount() const;
  const std::optional<LocalizedText>& aiAccessError() const;

  // Observed fields: writers, each with its field's announcement rule.
  void setSnapshot(AppSnapshot snapshot);
  // Moving to another section first empties `actionMessage`: the message spoke of the page left.
  void setSection(NavigationItem section);
  void setQuery(QString query);
  void setSelectedProjectID(QString id);
  void setSelectedSkillID(std::optional<QString> id);
  void setSelectedMCPID(QString id);
  void setSelectedPluginID(QString id);
  void setSkillInstallMethod(SkillInstallMethod method);
  void setSelectedPreviewID(std::optional<Uuid> id);
  void setSelectedPresetID(QString id);
  // Presets
  void setPresetSelection(std::optional<PresetSelectionRequest> request);
  void setPresetEditor(std::optional<PresetEditorDraft> draft);
  void setPresetError(std::optional<QString> error);
  void setSelectedTemplateID(QString id);
  void setTemplateError(std::optional<QString> error);
  void setProjects(std::vector<ProjectRecord> projects);
  void setProjectIssues(ProjectIssueMap issues);
  void setProjectConflicts(ProjectConflictMap conflicts);
  void setProjectSkillObservations(ProjectSkillObservationMap observations);
  void setMcpServers(std::vector<MCPServerRecord> servers);
  void setMcpConfigInspections(std::vector<MCPConfigurationInspection> inspections);
  void setPlugins(std::vector<PluginInventoryRecord> plugins);
  void setPluginIssues(std::vector<std::string> issues);
  void setPluginScanRoots(std::vector<std::string> roots);
  void setPlanPresented(bool presented);
  void setPreparedPlan(std::optional<StoredDeploymentPlan> plan);
  void setPendingPlans(std::vector<StoredDeploymentPlan> plans);
  void setChangedPlans(ChangedPlanMap plans);
  void setSourcePreviews(std::vector<SourcePreviewRecord> previews);
  void setActionMessage(LocalizedText message);
  void setHistory(QStringList history);
  void setIsWorking(bool working);
  void setLibraryError(std::optional<QString> error);
  void setSkillRemovalError(std::optional<QString> error);
  void setSourceImportError(std::optional<QString> error);
  void setSourceOrigins(SourceOriginMap origins);
  void setSelectedSkillDocument(QString document);
  void setSelectedSkillFiles(std::vector<SkillPackageFile> files);
  void setSkillFilesError(std::optional<QString> error);
  void setSelectedSkillFile(std::optional<SkillPackageFile> file);
  void setSelectedSkillFilePreview(std::optional<SkillFilePreview> preview);
  void setSkillFilePreviewError(std::optional<QString> error);
  void setHiddenSkillCount(qint64 count);
  void setAiAccessError(std::optional<LocalizedText> error);

  // In-place edits of list fields; each always announces its list. The model's draft, history and preview
  // operations edit through these. `index` must name an element (and may equal the size for an insertion).
  void replaceProject(std::size_t index, ProjectRecord record);
  void insertHistoryLine(std::size_t index, QString line);
  void insertSourcePreview(std::size_t index, SourcePreviewRecord preview);
  void removeSourcePreview(std::size_t index);

  // Skill search and pending work (AppModelSearch.cpp). None of these fails towards its caller.

  // The library entries that match `query` (and the skills' source origins), in library order; every entry
  // for a blank query. Worked out once per change of the snapshot, the query or the origins (one keystroke
  // asks for it twice: the selection rule and the list), and a query that extends the previous one searches
  // only the previous matches. The reference holds until the next such change.
  const std::vector<SkillEntry>& filteredSkills() const;
  // Sets `query`, then keeps `selectedSkillID` when the new search still shows it, else selects the first
  // skill shown (none when nothing matches).
  void updateQuery(const QString& text);
  // Everything a project's draft holds, counted as a preset counts its components: skills, AGENTS
  // fragments, plugins and MCP servers (a preset of five components loads as a draft of five).
  static std::int64_t draftItemCount(const ProjectRecord& project);
  // Changes a project's draft would make: per host (at least one), the skills in exactly one of the draft
  // and the project, plus the rule block when it does not hold what the draft asks for; plus one when the
  // project's lock is not "valid". Reads the project's rule files.
  std::int64_t pendingChangeCount(const ProjectRecord& project) const;
  // `pendingPlans` = the stored plans, newest first, neither applied nor expired (a plan expiring exactly now
  // is still pending); `changedPlans` = those of them that no longer fit the disk (planMismatchOf), set
  // first. A listing failure keeps the lists and puts the error's text into `actionMessage`.
  void refreshPendingPlans();
  // The file or folder that changed since `stored` was made, so that its apply would be refused
  // (LumarcService::changedTarget), as a path the user knows; none while the plan fits the disk, for a plugin
  // plan, without a facade and when the disk cannot be read (the apply gate checks again).
  std::optional<QString> changedFileOf(const StoredDeploymentPlan& stored) const;
  // The same place with how the plan no longer fits there (PlanMismatch): a file it writes changed, only a
  // file it read, or its changes are there already. None as for changedFileOf.
  std::optional<PlanMismatch> planMismatchOf(const StoredDeploymentPlan& stored) const;

  // Start-up and reloading (AppModelStartUp.cpp, AppModelProjects.cpp). The refreshes never fail: a failure
  // puts its sentence into `actionMessage` and changes nothing else; without a facade the MCP and plugin
  // refreshes do nothing.
  void refreshMCPConfigurations();
  void refreshPlugins();
  void refreshSourcePreviews();

  // The unfinished file transactions the start-up recovery could neither finish nor roll back because a
  // target changed since (ROLLBACK_CONFLICT), in listing order: the status line names the first one's file and
  // offers the two ways on; after them those whose recovery failed otherwise (RefusedRecovery). Not observed:
  // every change comes with a new `actionMessage`.
  std::vector<Uuid> conflictedOperations() const;
  // The question naming the first of them, none while none waits. The status line draws it apart from
  // `actionMessage`, with its two choices, until the user has chosen, whatever message comes later.
  std::optional<LocalizedText> conflictQuestion() const;
  // Whether "放回原内容" is offered for the first of them (not where the line says it cannot go on).
  bool conflictOffersOriginalBack() const;
  // The user's choice for the first of them, one operation per choice: keep the files as they are
  // (LumarcService::keepFilesAsTheyAre: the journal ends "recovered", the original stays in the backup), or put
  // the original back (LumarcService::putOriginalBack: what the file holds now kept beside it under the name
  // the question gave). Either frees what the operation blocked; the projects are read again. The outcome,
  // or the failure (the operation then stays first), in `actionMessage`, followed by the question of the
  // next operation while one is left.
  void keepFilesOfConflictedOperation();
  void putOriginalBackOfConflictedOperation();
  // An interrupted write whose recovery the file system refused (RefusedRecovery) is asked about once no
  // changed file waits: the question names the refused path, and "保留现状" ends that operation. Whether the
  // line offers to run the recovery again, and that run (AppModelRecoveryRetry.cpp): every unfinished journal
  // is examined once more, without a restart; what it did, or what still stands in the way, in
  // `actionMessage`, and the projects are read again.
  bool conflictOffersRetry() const;
  // Whether "保留现状" is offered for the first of them: not for a write whose begun choice the start-up could
  // not finish, which goes on only by "重试" (the retry is recorded in the journal before it runs).
  bool conflictOffersKeep() const;
  void retryRecovery();
  // The plan of the one write start-up found cut short and undone, while `actionMessage` still says so and the
  // plan still waits for approval: what the line's "审阅计划" opens. None otherwise.
  std::optional<StoredDeploymentPlan> undoneWritePlan() const;

  // Skill library (AppModelLibrary.cpp). Every failure ends as its sentence in the pane's error field.
  // The selected skill's SKILL.md and attached files, each reported on its own.
  void loadSelectedSkillDocument();
  // Previews one file of the current file list; any other file only clears the previous preview.
  void openSkillFile(const SkillPackageFile& file);
  // Where the previewed file lies, to reveal it; none without one.
  std::optional<Path> selectedSkillFileURL();
  // An editor draft over the entry's current document; none when it cannot be read.
  std::optional<SkillEditorDraft> editorDraft(const SkillEntry& entry);
  // True once the skill is saved: the search is cleared and the saved skill selected. When the library
  // cannot be read back afterwards the result is still true (the skill is saved; saving again would be
  // refused as a duplicate) and the reload's sentence is left in `libraryError`.
  bool saveSkill(const SkillEditorDraft& draft);
  // Removes (personal skills) or hides (the others) each entry once, stopping at the first failure; returns
  // the identifiers removed. Deployed project files stay as they are.
  std::set<std::string> removeSkills(const std::vector<SkillEntry>& entries);
  void restoreHiddenSkills();
  std::optional<SourcePreviewRecord> selectedSourcePreview() const;
  // Entries whose integrity is exactly "blocked".
  std::int64_t blockedCount() const;

  // Projects and drafts (AppModelDrafts.cpp). Registration writes only this system's records, never a file
  // of the project; true when the folder is registered, selected and the project list reloaded.
  bool registerProject(const Path& folder, const std::optional<std::string>& name = std::nullopt);
  // Each switches one skill, rule fragment or host in or out of the selected project's draft and saves it.
  void toggleSkill(const SkillEntry& skill);
  void toggleInstructionID(const std::string& id);
  void toggleAgent(AgentHost host);

  // Plans (AppModelPlans.cpp). A prepared plan becomes `preparedPlan` and opens the plan sheet.
  void prepareUserSkillPlan(const std::vector<std::string>& skillIDs, const std::vector<std::string>& agents,
                            SkillInstallMethod method, bool adoptExisting);
  // A refusal because of one of the user's files is kept in `projectConflicts` until a preview of that
  // project passes.
  void prepareDeploymentPlan();
  // True when the prepared plan was approved, applied and everything after it read again. A failure keeps
  // the sheet open with the sentence in `actionMessage`.
  bool approveAndApplyPreparedPlan();
  // The user closes the plan under review without approving it: no plan is under review and the sheet
  // closes. The stored plan stays as it is; `actionMessage` says that nothing was written or run and the plan
  // was not approved, and until when it stays to be reviewed and where it is listed (AI Access for every plan,
  // the project's page too for a project's plan), or that it has expired; for a plan that cannot be approved
  // (it no longer fits the files, or what it would write cannot be verified), that it can be discarded there.
  // A plan the store does not hold as pending (an approval recorded before its apply failed, a plan applied
  // meanwhile, one that cannot be read) leaves the message as it is: whatever it said about the plan still
  // holds.
  void cancelPreparedPlan();
  // The user takes the plan under review out of the store for good (LumarcService::discardPlan), a plan that
  // can no longer be approved: no plan is under review, the sheet closes, the lists are read again and
  // `actionMessage` says that the plan was discarded and nothing was written or run. A refusal keeps the plan
  // under review and puts the error's sentence into `actionMessage`; false then.
  bool discardPreparedPlan();
  // The same for a waiting plan taken away from a list, without opening it: when it is the plan under review,
  // that review ends too.
  bool discardPendingPlan(const StoredDeploymentPlan& plan);
  void refreshMCPStatus(const MCPServerRecord& row);

  // Presets (AppModelPresets.cpp). None writes to a project or a host: saving changes only presets.json,
  // loading and removing only the project's draft, and the plugin operation only prepares a plan to review.
  // True once the editor's preset is stored (and selected); false with the reason in `presetError`.
  bool savePreset(const PresetEditorDraft& draft);
  // The plugins available to the project (a UUID text; any other text inventories only the user's plugins),
  // read afresh from the hosts; the model's `plugins` without a facade; empty when the inventory fails.
  std::vector<PluginInventoryRecord> presetPlugins(const QString& projectID) const;
  // Prepares the plan that installs or enables the referenced plugin for the selected project.
  void preparePresetPlugin(const PresetPluginReference& reference, bool acknowledge);
  // Takes a plugin reference (by its id()) and/or an MCP draft (by its presetID()) out of the selected
  // project's draft and saves it; nothing without a selected project.
  void removePresetComponent(const std::optional<std::string>& pluginID, const std::optional<std::string>& mcpID);
  // Replaces the target's (none: the selected project's) skills, fragments, plugins and MCP drafts by the
  // preset's, keeping its hosts; then selects the project and the preset and shows the projects section.
  // False with the reason in `actionMessage` when the preset cannot be used as it stands.
  bool loadPreset(const PresetRecord& preset, const std::optional<QString>& projectID = std::nullopt);

  // Templates (AppModelTemplates.cpp). Saving and removing change only templates.json; the facade is rebuilt
  // so that the next plan sees the change.
  // The templates whose shown title, purpose or body contains the trimmed text (ignoring case and accents),
  // in snapshot order; all of them for a blank text.
  std::vector<TemplateRecord> matchingTemplates(const QString& text) const;
  // True once stored and selected; false with the reason in `templateError`, everything else unchanged.
  bool saveTemplate(const TemplateEditorDraft& draft);
  void removeTemplate(const TemplateRecord& record);
  // MCP, plugin and AI-access actions (AppModelMCP.cpp, AppModelPlugins.cpp, AppModelCompanion.cpp). Each
  // turns a request into a stored plan for the plan sheet and writes no file; none fails towards a page.
  // True when a plan for adding, editing (`existingServer`) or removing (`remove`, which skips the draft's
  // checks) one server entry is under review; the draft's check messages, one per line, or the refusal's
  // sentence end in `actionMessage` otherwise.
  bool makeMCPConfigPlan(const MCPConfigurationDraft& draft, const std::optional<MCPObservedServer>& existingServer,
                         bool remove, bool replaceArguments);
  // The observed server whose id is `selectedMCPID`, among all inspections in order.
  std::optional<MCPObservedServer> selectedMCPObservation() const;
  // The host's user-scope inspection among `mcpConfigInspections`.
  std::optional<MCPConfigurationInspection> mcpAccessInspection(MCPHost host) const;
  // The companion program for the running program and the runtime paths' repository root.
  std::optional<MCPAccessInstallation> detectCompanion() const;
  // Every place detectCompanion() looks at, in order, with what is there now.
  std::vector<MCPAccessInstallation::Examined> companionSearch() const;
  // A plan registering the companion with `host`; without one, or when the plan is refused, the reason is
  // in `aiAccessError` (the status message stays as it was when nothing was found).
  bool prepareAIAccess(MCPHost host);
  // A plan running the host's own command for `plugin`; its scope: user for Codex, the recorded scope word of
  // Claude Code, else project when the manifest lies inside the selected project's folder.
  void makePluginLifecyclePlan(const PluginInventoryRecord& plugin, PluginLifecycleAction action,
                               bool acknowledgeExecutableComponents);
  // Sources and imports (AppModelSources.cpp, AppModelImports.cpp). The long operations run their core work
  // on the model's own thread pool, each on a facade built there from copies of the runtime paths (the
  // installed-skill ones also get the user-level locations); the model's facade never leaves the main thread.
  // A long operation sets `isWorking` for its whole run, including the work on the main thread after it; its
  // future finishes on the main thread once the fields are set. While `isWorking` is set a long operation is
  // refused at once with its failure value and changes nothing (a blank address is still reported first);
  // so are saveSkill, removeSkills and restoreHiddenSkills, whose library writes the task's final index
  // write would drop.
  QFuture<bool> previewSource(const QString& urlString, const std::optional<QString>& ref,
                              const std::optional<Uuid>& replacing);
  // Refused silently while busy; a failure keeps the list and the selection.
  void removeSourcePreview(const Uuid& previewID);
  QFuture<std::optional<SourceSkillImportDraft>> prepareSourceSkillImport(const Uuid& previewID,
                                                                          const std::string& path);
  QFuture<bool> importSourceSkill(const SourceSkillImportDraft& draft);
  // The hosts' installed skill folders and the extra ones; an empty list without a facade; none when refused
  // or when the scan failed (the caller keeps what it showed). Read-only, but run as a long task so that a
  // large folder never freezes the window.
  QFuture<std::optional<std::vector<InstalledSkillObservation>>> scanInstalledSkills(
      const std::vector<Path>& additionalRoots);
  QFuture<bool> importInstalledSkills(const std::vector<InstalledSkillObservation>& observations);
  // The library skill imported from exactly this candidate (same repository, commit, path and content).
  std::optional<QString> importedSkillID(const SourcePreviewRecord& preview,
                                         const SourceSkillCandidate& candidate) const;
  // Opens the skills section on this skill, whatever the search showed.
  void showLibrarySkill(const QString& skillID);
  // The licence of a library skill as its details show it: its own, else its source's that covers it; none
  // when neither is known (the review state stands alone). Reads the skill's folder (AppModelLicences.cpp).
  std::optional<LocalizedText> skillLicense(const SkillEntry& entry) const;
  // A source's licence verdict, counting the skills that carry a licence of their own, and each such
  // candidate's licence line by its path. Reads the preview's checkout.
  struct SourceLicenses {
    LocalizedText verdict;
    std::map<std::string, LocalizedText> candidates;
  };
  SourceLicenses sourceLicenses(const SourcePreviewRecord& preview) const;
  // Whether the preview is the program's copy of the skills the hosts already held (the installed-skill scan).
  bool isInstalledSkillsSource(const SourcePreviewRecord& preview) const;
  // For a source that is one of the installed-skill scan's imports (its address `sourceURL`): each collected
  // content hash with the host's skill folder it was copied from (InstalledSkillScan::collectedFrom); empty
  // for any other source.
  std::map<std::string, std::string> collectedSkillFolders(const std::string& sourceURL) const;
  // A row's launch command: with an observed server, its command and how many arguments were folded away
  // (never the arguments); else the row's command and arguments.
  QString mcpCommandPreview(const MCPServerRecord& row) const;
  void inspectPlugin(const PluginInventoryRecord& record);

  // The newest-first history keeps this many lines.
  static constexpr qsizetype kHistoryLength = 20;

  // Plan review: the model's clock, which decides whether the plan under review has expired.
  Date now() const { return clock_(); }

 signals:
  void snapshotChanged();
  void sectionChanged();
  void queryChanged();
  void selectedProjectIDChanged();
  void selectedSkillIDChanged();
  void selectedMCPIDChanged();
  void selectedPluginIDChanged();
  void skillInstallMethodChanged();
  void selectedPreviewIDChanged();
  void selectedPresetIDChanged();
  void presetSelectionChanged();
  void presetEditorChanged();
  void presetErrorChanged();
  void selectedTemplateIDChanged();
  void templateErrorChanged();
  void projectsChanged();
  void projectIssuesChanged();
  void projectConflictsChanged();
  void projectSkillObservationsChanged();
  void mcpServersChanged();
  void mcpConfigInspectionsChanged();
  void pluginsChanged();
  void pluginIssuesChanged();
  void pluginScanRootsChanged();
  void planPresentedChanged();
  void preparedPlanChanged();
  void pendingPlansChanged();
  void changedPlansChanged();
  void sourcePreviewsChanged();
  void actionMessageChanged();
  void historyChanged();
  void isWorkingChanged();
  void libraryErrorChanged();
  void skillRemovalErrorChanged();
  void sourceImportErrorChanged();
  void sourceOriginsChanged();
  void selectedSkillDocumentChanged();
  void selectedSkillFilesChanged();
  void skillFilesErrorChanged();
  void selectedSkillFileChanged();
  void selectedSkillFilePreviewChanged();
  void skillFilePreviewErrorChanged();
  void hiddenSkillCountChanged();
  void aiAccessErrorChanged();

 private:
  using Announcement = void (AppModel::*)();

  // What the start content and the store roots derive from.
  struct Start {
    AppSnapshot snapshot;
    LumarcRuntimePaths runtimePaths;
  };
  static Start resolveStart(std::optional<AppSnapshot> snapshot,
                            std::optional<LumarcRuntimePaths> runtimePaths);
  AppModel(Start start, std::optional<GlobalConfigurationLocations> globalLocations, Clock clock,
           FileManager files);

  // The two announcement rules.
  template <class Value>
  void assignOnChange(Value& field, Value value, Announcement announce);
  template <class Value>
  void assignAlways(Value& field, Value value, Announcement announce);
  void assertOnModelThread() const;
  // A failure in `actionMessage` goes once another operation succeeds without a message of its own (any
  // message goes once the user moves to another section).
  void settleFailure();

  // Sets `isWorking` for its lifetime, then puts back the value it found.
  class WorkingScope {
   public:
    explicit WorkingScope(AppModel& model) : model_(model), previous_(model.isWorking()) {
      model_.setIsWorking(true);
    }
    ~WorkingScope() { model_.setIsWorking(previous_); }
    WorkingScope(const WorkingScope&) = delete;
    WorkingScope& operator=(const WorkingScope&) = delete;

   private:
    AppModel& model_;
    bool previous_;
  };

  // The facade over the runtime paths and the user-level page's locations, or none when it cannot be built.
  void rebuildService();
  // Long tasks (AppModelLongTask.hpp). What the worker hands back: its value or what it threw.
  template <class Value>
  struct TaskOutcome {
    std::optional<Value> value;
    std::exception_ptr error;
  };
  // False when a long task already runs; else sets `isWorking`.
  bool beginLongTask();
  // Runs `work` on the pool, then `finish(TaskOutcome)` on the main thread, then clears `isWorking`.
  template <class Work, class Finish>
  auto runLongTask(Work work, Finish finish);
  // reloadLibrary(), with the sentence of its failure instead of the exception.
  std::optional<QString> reloadLibraryFailure();

  // The start-up work after the initial values and the stores.
  void startUp(const std::optional<GlobalConfigurationLocations>& globalLocations);
  // A facade over the runtime paths and these user-level locations, building its own stores and snapshot.
  LumarcService makeService(const std::optional<GlobalConfigurationLocations>& locations) const;
  // Both throw the first failing step's error; the fields set before it stay.
  void reloadLibrary();
  void reloadProjects(const std::optional<Uuid>& preferredID);
  // Runs the user's choice for the first conflicted operation; it returns the outcome's sentence.
  void settleConflictedOperation(const std::function<LocalizedText(const ConflictedWrite&)>& choice);
  // What a recovery left waiting for the user (the writes met with a changed file, those the file system
  // refused), and the sentence for the rest of what it could not do; none when nothing is left to say.
  std::optional<LocalizedText> takeRecoveryOutcome(const RecoveryOutcome& outcome);
  void keepFilesOfRefusedRecovery();
  // After a choice on an interrupted write: the projects read again, then what the choice did (`outcome`, or
  // `failure`'s sentence) in `actionMessage` followed by the question still waiting; the question alone when
  // the choice has nothing to say.
  void reportChoice(const std::optional<LocalizedText>& outcome, std::exception_ptr failure);
  // The library store the skill operations use, afresh for each call.
  SkillLibraryStore libraryStore() const;
  // The first catalog entry named by `selectedSkillID`.
  std::optional<SkillEntry> selectedEntry() const;
  // The first element of `projects` whose id is `selectedProjectID`.
  std::optional<std::size_t> selectedProjectIndex() const;
  // The first draft of a registered project without one, saved: the manifest's selection when the project
  // has one, else the skills found in the folder (none without an inspection) for the registration's hosts
  // ("codex" when it names none).
  ProjectDraft saveInitialDraft(const ProjectRegistration& registration,
                                const std::optional<ProjectInspection>& inspection,
                                const ProjectStateSnapshot& lockState) const;
  // After an applied MCP plan that adds or changes a server, and the reload after it: that server becomes the
  // selected one where the list shows it. Other plans, and removals, leave the selection as it is.
  void selectAppliedMCPServer(const DeploymentPlan& plan);
  // Records (a file) or clears (none) the conflict a preview of the project found.
  void markConflict(const std::string& projectID, const std::optional<QString>& file);
  // Saves the record's draft (skills, fragments, hosts as identifiers, plugins, MCP drafts) for `projectID`.
  ProjectDraft saveDraft(const Uuid& projectID, const ProjectRecord& record) const;
  // Puts the edited record of `projects` at `index` back in place, saves its draft and, once saved, its
  // pending count.
  void persistDraft(std::size_t index, ProjectRecord record);

  // True when every host's rule file holds, in its managed block, exactly the fragments the draft asks for.
  // `inspected`, when given, is the project's inspection made a moment ago with the same catalog and roots;
  // without it the project is inspected now.
  bool ruleBlockMatches(const ProjectRecord& project, const ProjectInspection* inspected = nullptr) const;
  std::int64_t pendingChangeCount(const ProjectRecord& project, const ProjectInspection* inspected) const;

  // The stored fields in their fixed order; observed ones change only through the writers and the in-place
  // edits above.
  AppSnapshot snapshot_;
  const AppSnapshot baseSnapshot_;
  const LumarcRuntimePaths runtimePaths_;
  GlobalConfigurationModel globalConfiguration_;
  NavigationItem section_ = NavigationItem::projects;
  QString query_;
  QString selectedProjectID_;
  std::optional<QString> selectedSkillID_;
  QString selectedMCPID_;
  QString selectedPluginID_;
  SkillInstallMethod skillInstallMethod_ = SkillInstallMethod::symlink;
  std::optional<Uuid> selectedPreviewID_;
  QString selectedPresetID_ = QStringLiteral("personal-base");
  std::optional<PresetSelectionRequest> presetSelection_;
  std::optional<PresetEditorDraft> presetEditor_;
  std::optional<QString> presetError_;
  QString selectedTemplateID_ = QStringLiteral("base-zh");
  std::optional<QString> templateError_;
  std::vector<ProjectRecord> projects_;
  ProjectIssueMap projectIssues_;
  ProjectConflictMap projectConflicts_;
  ProjectSkillObservationMap projectSkillObservations_;
  std::vector<MCPServerRecord> mcpServers_;
  std::vector<MCPConfigurationInspection> mcpConfigInspections_;
  std::vector<PluginInventoryRecord> plugins_;
  std::vector<std::string> pluginIssues_;
  std::vector<std::string> pluginScanRoots_;
  bool planPresented_ = false;
  std::optional<StoredDeploymentPlan> preparedPlan_;
  std::vector<StoredDeploymentPlan> pendingPlans_;
  ChangedPlanMap changedPlans_;
  std::vector<SourcePreviewRecord> sourcePreviews_;
  LocalizedText actionMessage_{u"本机快照已载入"};
  QStringList history_;
  bool isWorking_ = false;
  std::optional<QString> libraryError_;
  std::optional<QString> skillRemovalError_;
  std::optional<QString> sourceImportError_;
  SourceOriginMap sourceOrigins_;
  QString selectedSkillDocument_;
  std::vector<SkillPackageFile> selectedSkillFiles_;
  std::optional<QString> skillFilesError_;
  std::optional<SkillPackageFile> selectedSkillFile_;
  std::optional<SkillFilePreview> selectedSkillFilePreview_;
  std::optional<QString> skillFilePreviewError_;
  qint64 hiddenSkillCount_ = 0;
  std::optional<LocalizedText> aiAccessError_;
  const ProjectStore projectStore_;
  const ProjectDraftStore draftStore_;
  const DeploymentPlanStore planStore_;
  // The facade: built at start-up, rebuilt by the library reload; absent when building it failed. Pages never
  // reach it.
  std::optional<LumarcService> service_;
  // The interrupted writes waiting for the user's choice, in listing order; the first is the one asked about.
  std::vector<ConflictedWrite> conflictedWrites_;
  // The plan of the write start-up undid, and the sentence that said so (AppModelStartUp.cpp).
  std::optional<std::pair<Uuid, LocalizedText>> undoneWrite_;
  // The interrupted writes whose recovery the file system refused, asked about after those.
  std::vector<RefusedRecovery> refusedRecoveries_;
  const Clock clock_;
  const FileManager files_;
  // What filteredSkills() last worked out and for which search text; forgotten when the snapshot or the
  // origins change, kept as the base of the next search (but no longer current) when the query changes.
  struct SkillSearch {
    std::string needle;
    std::vector<SkillEntry> entries;
    bool current = true;
  };
  mutable std::optional<SkillSearch> skillSearch_;
  // Long tasks: declared last so that it is destroyed first, waiting for a running task's core work while
  // the rest of the model still stands (its main-thread part never runs once the model is gone).
  QThreadPool longTaskPool_;
};

}  // namespace lumarc
