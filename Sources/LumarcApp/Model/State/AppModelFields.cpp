/*
 * Gives the model's observed fields their read and write access: readers hand out the stored
 * value, mostly as a const reference into the model, and writers store a new value and emit that
 * field's signal. The writers funnel through two templates, one that compares first and stays
 * silent for an equal value and one that announces every assignment. Either way the field is
 * stored before the signal goes out, so a directly connected slot that calls the reader back sees
 * the new value. The writers for the snapshot, the source origins and the query also drop or mark
 * the skill search state, and the section writer may replace the action message first.
 */
#include "LumarcApp/Model/State/AppModel.hpp"

// The readers and writers of the observed fields. Each writer applies its field's announcement rule (see
// AppModel.hpp); every access is checked to run on the model's thread.

#include <utility>

#include "LumarcApp/Model/Plans/PlanReviewRefusal.hpp"

namespace lumarc {

// Field and value must deduce to the same Value, and that type needs an equality operator. The
// signal comes in as a pointer to member and carries no value, so listeners fetch the new one
// through the reader.
template <class Value>
void AppModel::assignOnChange(Value& field, Value value, Announcement announce) {
  assertOnModelThread();
  // An equal value leaves the field untouched and emits nothing. This also ends a loop: a slot
  // that writes the value it was just told about back into the model stops here.
  if (field == value) return;
  field = std::move(value);
  emit(this->*announce)();
}

// Works without an equality operator, which suits types that have none. Listeners must expect the
// signal even when the content is the same as before, for instance when an empty optional is
// cleared again.
template <class Value>
void AppModel::assignAlways(Value& field, Value value, Announcement announce) {
  assertOnModelThread();
  field = std::move(value);
  emit(this->*announce)();
}

// The reference points at the model's own field, as it does for the other readers that return one.
// It shows whatever a later setSnapshot stores, so pointers and iterators into the old contents
// must not be kept across that call.
const AppSnapshot& AppModel::snapshot() const {
  assertOnModelThread();
  return snapshot_;
}
NavigationItem AppModel::section() const {
  assertOnModelThread();
  return section_;
}
const QString& AppModel::query() const {
  assertOnModelThread();
  return query_;
}
const QString& AppModel::selectedProjectID() const {
  assertOnModelThread();
  return selectedProjectID_;
}
// An empty optional is distinct from one that holds an empty string, so the two compare as
// different and a switch between them is announced.
const std::optional<QString>& AppModel::selectedSkillID() const {
  assertOnModelThread();
  return selectedSkillID_;
}
const QString& AppModel::selectedMCPID() const {
  assertOnModelThread();
  return selectedMCPID_;
}
const QString& AppModel::selectedPluginID() const {
  assertOnModelThread();
  return selectedPluginID_;
}
SkillInstallMethod AppModel::skillInstallMethod() const {
  assertOnModelThread();
  return skillInstallMethod_;
}
const std::optional<Uuid>& AppModel::selectedPreviewID() const {
  assertOnModelThread();
  return selectedPreviewID_;
}
const QString& AppModel::selectedPresetID() const {
  assertOnModelThread();
  return selectedPresetID_;
}
// Presets: the two sheet requests.
const std::optional<PresetSelectionRequest>& AppModel::presetSelection() const {
  assertOnModelThread();
  return presetSelection_;
}
const std::optional<PresetEditorDraft>& AppModel::presetEditor() const {
  assertOnModelThread();
  return presetEditor_;
}
const std::optional<QString>& AppModel::presetError() const {
  assertOnModelThread();
  return presetError_;
}
const QString& AppModel::selectedTemplateID() const {
  assertOnModelThread();
  return selectedTemplateID_;
}
const std::optional<QString>& AppModel::templateError() const {
  assertOnModelThread();
  return templateError_;
}
// Editing starts from a copy of a record, as in toggleAgent, and not from this list. A change of
// the list can move or destroy its elements, so a reference to one of them must not outlive it.
const std::vector<ProjectRecord>& AppModel::projects() const {
  assertOnModelThread();
  return projects_;
}
const ProjectIssueMap& AppModel::projectIssues() const {
  assertOnModelThread();
  return projectIssues_;
}

const ProjectSkillObservationMap& AppModel::projectSkillObservations() const {
  assertOnModelThread();
  return projectSkillObservations_;
}

const std::vector<MCPServerRecord>& AppModel::mcpServers() const {
  assertOnModelThread();
  return mcpServers_;
}

const std::vector<MCPConfigurationInspection>& AppModel::mcpConfigInspections() const {
  assertOnModelThread();
  return mcpConfigInspections_;
}

const std::vector<PluginInventoryRecord>& AppModel::plugins() const {
  assertOnModelThread();
  return plugins_;
}
const std::vector<std::string>& AppModel::pluginIssues() const {
  assertOnModelThread();
  return pluginIssues_;
}
const std::vector<std::string>& AppModel::pluginScanRoots() const {
  assertOnModelThread();
  return pluginScanRoots_;
}
// Returned by value, so unlike the readers that return references, a result the caller keeps does
// not follow later changes.
bool AppModel::planPresented() const {
  assertOnModelThread();
  return planPresented_;
}

const std::optional<StoredDeploymentPlan>& AppModel::preparedPlan() const {
  assertOnModelThread();
  return preparedPlan_;
}

const std::vector<StoredDeploymentPlan>& AppModel::pendingPlans() const {
  assertOnModelThread();
  return pendingPlans_;
}

const std::vector<SourcePreviewRecord>& AppModel::sourcePreviews() const {
  assertOnModelThread();
  return sourcePreviews_;
}

const LocalizedText& AppModel::actionMessage() const {
  assertOnModelThread();
  return actionMessage_;
}
const QStringList& AppModel::history() const {
  assertOnModelThread();
  return history_;
}
bool AppModel::isWorking() const {
  assertOnModelThread();
  return isWorking_;
}
const std::optional<QString>& AppModel::libraryError() const {
  assertOnModelThread();
  return libraryError_;
}

const std::optional<QString>& AppModel::skillRemovalError() const {
  assertOnModelThread();
  return skillRemovalError_;
}

const std::optional<QString>& AppModel::sourceImportError() const {
  assertOnModelThread();
  return sourceImportError_;
}

const SourceOriginMap& AppModel::sourceOrigins() const {
  assertOnModelThread();
  return sourceOrigins_;
}
const QString& AppModel::selectedSkillDocument() const {
  assertOnModelThread();
  return selectedSkillDocument_;
}

const std::vector<SkillPackageFile>& AppModel::selectedSkillFiles() const {
  assertOnModelThread();
  return selectedSkillFiles_;
}

const std::optional<QString>& AppModel::skillFilesError() const {
  assertOnModelThread();
  return skillFilesError_;
}

const std::optional<SkillPackageFile>& AppModel::selectedSkillFile() const {
  assertOnModelThread();
  return selectedSkillFile_;
}

const std::optional<SkillFilePreview>& AppModel::selectedSkillFilePreview() const {
  assertOnModelThread();
  return selectedSkillFilePreview_;
}

const std::optional<QString>& AppModel::skillFilePreviewError() const {
  assertOnModelThread();
  return skillFilePreviewError_;
}

const ChangedPlanMap& AppModel::changedPlans() const {
  assertOnModelThread();
  return changedPlans_;
}

const ProjectConflictMap& AppModel::projectConflicts() const {
  assertOnModelThread();
  return projectConflicts_;
}

qint64 AppModel::hiddenSkillCount() const {
  assertOnModelThread();
  return hiddenSkillCount_;
}
const std::optional<LocalizedText>& AppModel::aiAccessError() const {
  assertOnModelThread();
  return aiAccessError_;
}

// The search state goes before the new snapshot is announced, so a slot of snapshotChanged cannot
// pick up state left from the previous snapshot.
void AppModel::setSnapshot(AppSnapshot value) {
  skillSearch_.reset();
  assignAlways(snapshot_, std::move(value), &AppModel::snapshotChanged);
}
void AppModel::setSection(NavigationItem value) {
  // Worked out before anything is assigned, because both the message and the section below depend
  // on whether this is a real move.
  const bool moves = value != section_;
  // A page's message, success or failure, speaks of that page: it does not follow the user to another. An
  // interrupted write still waiting for the user's choice is no page's: its sentence, and the button beside
  // it, stay in view.
  if (moves && !actionMessage_.key().isEmpty()) {
    // With a question pending, its text replaces the current message; without one the message
    // becomes empty. An already empty message never gets here, so moving between pages that show
    // none emits no actionMessageChanged.
    setActionMessage(conflictQuestion().value_or(LocalizedText()));
  }
  // The message is settled first, so slots of sectionChanged read the new section together with
  // its final message. Slots of actionMessageChanged, which ran earlier, still read the old
  // section.
  assignOnChange(section_, std::move(value), &AppModel::sectionChanged);
}
// The search state is kept here and only marked as no longer current, while a new snapshot
// discards it. The mark is set before the comparison, so it also applies when the query is
// unchanged and no signal follows. Qt treats a null and an empty QString as equal, so clearing an
// empty query is silent.
void AppModel::setQuery(QString value) {
  if (skillSearch_) skillSearch_->current = false;
  assignOnChange(query_, std::move(value), &AppModel::queryChanged);
}
// registerProject calls this after reloadProjects has been given the same id. If the selection
// already matches by then, no further signal goes out.
void AppModel::setSelectedProjectID(QString value) {
  assignOnChange(selectedProjectID_, std::move(value), &AppModel::selectedProjectIDChanged);
}
void AppModel::setSelectedSkillID(std::optional<QString> value) {
  assignOnChange(selectedSkillID_, std::move(value), &AppModel::selectedSkillIDChanged);
}
void AppModel::setSelectedMCPID(QString value) {
  assignOnChange(selectedMCPID_, std::move(value), &AppModel::selectedMCPIDChanged);
}
void AppModel::setSelectedPluginID(QString value) {
  assignOnChange(selectedPluginID_, std::move(value), &AppModel::selectedPluginIDChanged);
}
void AppModel::setSkillInstallMethod(SkillInstallMethod value) {
  assignOnChange(skillInstallMethod_, std::move(value), &AppModel::skillInstallMethodChanged);
}
void AppModel::setSelectedPreviewID(std::optional<Uuid> value) {
  assignOnChange(selectedPreviewID_, std::move(value), &AppModel::selectedPreviewIDChanged);
}
void AppModel::setSelectedPresetID(QString value) {
  assignOnChange(selectedPresetID_, std::move(value), &AppModel::selectedPresetIDChanged);
}
// Presets: a selection request has no equality (each is a new sheet); the editor's draft announces a change.
void AppModel::setPresetSelection(std::optional<PresetSelectionRequest> value) {
  assignAlways(presetSelection_, std::move(value), &AppModel::presetSelectionChanged);
}
void AppModel::setPresetEditor(std::optional<PresetEditorDraft> value) {
  assignOnChange(presetEditor_, std::move(value), &AppModel::presetEditorChanged);
}
void AppModel::setPresetError(std::optional<QString> value) {
  assignOnChange(presetError_, std::move(value), &AppModel::presetErrorChanged);
}
void AppModel::setSelectedTemplateID(QString value) {
  assignOnChange(selectedTemplateID_, std::move(value), &AppModel::selectedTemplateIDChanged);
}
void AppModel::setTemplateError(std::optional<QString> value) {
  assignOnChange(templateError_, std::move(value), &AppModel::templateErrorChanged);
}
// The vectors are compared by size and then element by element in order, so differing records that
// merely swap places count as a change. An identical reload costs the comparison but causes no
// announcement.
void AppModel::setProjects(std::vector<ProjectRecord> value) {
  assignOnChange(projects_, std::move(value), &AppModel::projectsChanged);
}
void AppModel::setProjectIssues(ProjectIssueMap value) {
  assignOnChange(projectIssues_, std::move(value), &AppModel::projectIssuesChanged);
}
void AppModel::setChangedPlans(ChangedPlanMap value) {
  assignOnChange(changedPlans_, std::move(value), &AppModel::changedPlansChanged);
}
void AppModel::setProjectConflicts(ProjectConflictMap value) {
  assignOnChange(projectConflicts_, std::move(value), &AppModel::projectConflictsChanged);
}
// Clears the message only when it reports a failure, so a success message stays in view. The test
// also matters because setActionMessage announces every call, even one that stores an empty text
// over an empty text.
void AppModel::settleFailure() {
  if (reportsFailure(actionMessage_)) setActionMessage(LocalizedText());
}
void AppModel::setProjectSkillObservations(ProjectSkillObservationMap value) {
  assignOnChange(projectSkillObservations_, std::move(value), &AppModel::projectSkillObservationsChanged);
}
void AppModel::setMcpServers(std::vector<MCPServerRecord> value) {
  assignOnChange(mcpServers_, std::move(value), &AppModel::mcpServersChanged);
}
void AppModel::setMcpConfigInspections(std::vector<MCPConfigurationInspection> value) {
  assignOnChange(mcpConfigInspections_, std::move(value), &AppModel::mcpConfigInspectionsChanged);
}
void AppModel::setPlugins(std::vector<PluginInventoryRecord> value) {
  assignOnChange(plugins_, std::move(value), &AppModel::pluginsChanged);
}
void AppModel::setPluginIssues(std::vector<std::string> value) {
  assignOnChange(pluginIssues_, std::move(value), &AppModel::pluginIssuesChanged);
}
void AppModel::setPluginScanRoots(std::vector<std::string> value) {
  assignOnChange(pluginScanRoots_, std::move(value), &AppModel::pluginScanRootsChanged);
}
void AppModel::setPlanPresented(bool value) {
  assignOnChange(planPresented_, std::move(value), &AppModel::planPresentedChanged);
}
// Touches the plan alone and leaves planPresented_ as it is. A caller that wants both to change
// must set both, and slots run between the two writes.
void AppModel::setPreparedPlan(std::optional<StoredDeploymentPlan> value) {
  assignOnChange(preparedPlan_, std::move(value), &AppModel::preparedPlanChanged);
}
void AppModel::setPendingPlans(std::vector<StoredDeploymentPlan> value) {
  assignOnChange(pendingPlans_, std::move(value), &AppModel::pendingPlansChanged);
}
void AppModel::setSourcePreviews(std::vector<SourcePreviewRecord> value) {
  assignOnChange(sourcePreviews_, std::move(value), &AppModel::sourcePreviewsChanged);
}
// Announces repeats on purpose of the rule in assignAlways: two draft edits in a row both end in
// persistDraft with the same saved text, and each one emits actionMessageChanged.
void AppModel::setActionMessage(LocalizedText value) {
  assignAlways(actionMessage_, std::move(value), &AppModel::actionMessageChanged);
}
void AppModel::setHistory(QStringList value) {
  assignOnChange(history_, std::move(value), &AppModel::historyChanged);
}
// This is a flag and not a count. A second true while it is already true changes nothing, and the
// first false after that ends the working state.
void AppModel::setIsWorking(bool value) {
  assignOnChange(isWorking_, std::move(value), &AppModel::isWorkingChanged);
}
void AppModel::setLibraryError(std::optional<QString> value) {
  assignOnChange(libraryError_, std::move(value), &AppModel::libraryErrorChanged);
}
void AppModel::setSkillRemovalError(std::optional<QString> value) {
  assignOnChange(skillRemovalError_, std::move(value), &AppModel::skillRemovalErrorChanged);
}
void AppModel::setSourceImportError(std::optional<QString> value) {
  assignOnChange(sourceImportError_, std::move(value), &AppModel::sourceImportErrorChanged);
}
// The search state is discarded before the maps are compared, so an equal map drops it too,
// although sourceOriginsChanged is then not emitted.
void AppModel::setSourceOrigins(SourceOriginMap value) {
  skillSearch_.reset();
  assignOnChange(sourceOrigins_, std::move(value), &AppModel::sourceOriginsChanged);
}
void AppModel::setSelectedSkillDocument(QString value) {
  assignOnChange(selectedSkillDocument_, std::move(value), &AppModel::selectedSkillDocumentChanged);
}
void AppModel::setSelectedSkillFiles(std::vector<SkillPackageFile> value) {
  assignOnChange(selectedSkillFiles_, std::move(value), &AppModel::selectedSkillFilesChanged);
}
void AppModel::setSkillFilesError(std::optional<QString> value) {
  assignOnChange(skillFilesError_, std::move(value), &AppModel::skillFilesErrorChanged);
}
// Choosing a file does not clear the preview or the preview error. Those are separate fields with
// their own signals, so the caller has to renew them to match the chosen file.
void AppModel::setSelectedSkillFile(std::optional<SkillPackageFile> value) {
  assignOnChange(selectedSkillFile_, std::move(value), &AppModel::selectedSkillFileChanged);
}
void AppModel::setSelectedSkillFilePreview(std::optional<SkillFilePreview> value) {
  assignOnChange(selectedSkillFilePreview_, std::move(value), &AppModel::selectedSkillFilePreviewChanged);
}
void AppModel::setSkillFilePreviewError(std::optional<QString> value) {
  assignOnChange(skillFilePreviewError_, std::move(value), &AppModel::skillFilePreviewErrorChanged);
}
void AppModel::setHiddenSkillCount(qint64 value) {
  assignOnChange(hiddenSkillCount_, std::move(value), &AppModel::hiddenSkillCountChanged);
}
// prepareAIAccess clears the error at its start and sets a reason if it fails. A failed attempt
// therefore announces at least twice, first with no error and then with the text, and a repeated
// failure with the same text is announced again.
void AppModel::setAiAccessError(std::optional<LocalizedText> value) {
  assignAlways(aiAccessError_, std::move(value), &AppModel::aiAccessErrorChanged);
}

}  // namespace lumarc
