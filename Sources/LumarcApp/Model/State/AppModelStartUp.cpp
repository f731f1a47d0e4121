#include "LumarcApp/Model/State/AppModel.hpp"

// The start-up sequence, the library reload and the three refreshes of what lies outside the data root's
// records (MCP configurations, plugins, source previews).

#include <QStringList>

#include <algorithm>
#include <exception>
#include <functional>
#include <utility>

#include "LumarcApp/Model/Plans/PlanName.hpp"
#include "LumarcApp/Model/State/ConflictedWrite.hpp"
#include "LumarcApp/Model/State/EndedAtStartUp.hpp"
#include "LumarcApp/Model/State/MCPServerRow.hpp"
#include "LumarcApp/Model/State/RefusedRecovery.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcCore/Service/PresetStore.hpp"
#include "LumarcCore/Service/TemplateStore.hpp"
#include "LumarcCore/SkillSources/SourcePreviewStore.hpp"
#include "LumarcCore/Support/DataRootLock.hpp"
#include "LumarcCore/Support/OrdinaryErrors.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

namespace {

std::optional<Uuid> uuidOf(const QString& text) {
  return Uuid::parse(text.toStdString());
}

// The transactions of `outcome` that met a changed file, in listing order.
std::vector<ConflictedWrite> conflicts(const LumarcService& service, const RecoveryOutcome& outcome) {
  std::vector<ConflictedWrite> found;
  for (const RecoveryReport::Failure& failure : outcome.transactions.failures) {
    // A choice begun on it is only carried on: it is no question of which way on any more.
    if (RefusedRecovery::begunChoiceOf(service, failure.operationID)) continue;
    if (std::optional<ConflictedWrite> conflict = ConflictedWrite::of(service, failure)) {
      found.push_back(std::move(*conflict));
    }
  }
  return found;
}

// What a recovery could not do, the first of it: a transaction that could not be rolled back, a marking that
// could not run or failed for one plan, plan records that could not be read (named by their folders).
std::optional<LocalizedText> recoveryMessage(const RecoveryOutcome& outcome) {
  const auto sentence = [](const std::exception_ptr& error) {
    return LocalizedText(UserFacingText::error(error));
  };
  if (!outcome.transactions.failures.empty()) return sentence(outcome.transactions.failures.front().error);
  if (outcome.markingError) return sentence(outcome.markingError);
  if (!outcome.marking.failures.empty()) return sentence(outcome.marking.failures.front().error);
  if (!outcome.marking.unreadablePlans.empty()) return UserFacingText::unreadablePlans(outcome.marking.unreadablePlans);
  if (outcome.operationFolders.unreadable.empty()) return std::nullopt;
  return UserFacingText::unreadableOperations(outcome.operationFolders.unreadable);
}

// The copies of the user's content that a "放回原内容" cut short had made, for the operations the recovery just
// finished rolling back: the user's edit lies there now.
std::vector<Path> keptCopiesOfRecovered(const LumarcService& service, const RecoveryOutcome& outcome) {
  std::vector<Path> copies;
  for (const Uuid& operationID : outcome.transactions.recovered) {
    ignoringOrdinaryErrors([&] {
      for (const FileTransactionStep& step : service.operation(operationID).steps) {
        for (const std::string& copy : step.keptCopies.value_or(std::vector<std::string>{})) {
          if (FileManager().lstatInfo(Path(copy)).type != FileType::missing) copies.emplace_back(copy);
        }
      }
    });
  }
  return copies;
}

// What start-up did to writes it found cut short and rolled back: undone, every file as before, and their
// plans waiting again for an approval (the approval given before stays, so the plan can be applied again
// until it expires). One write is named by what its plan does; several are counted.
LocalizedText undoneMessage(const LumarcService& service, const std::vector<Uuid>& undone, Date now) {
  std::size_t waiting = 0;
  std::optional<StoredDeploymentPlan> only;
  for (const Uuid& operationID : undone) {
    ignoringOrdinaryErrors([&] {
      const StoredDeploymentPlan stored = service.plan(service.operation(operationID).planID);
      if (stored.approvalState == DeploymentApprovalState::applied || stored.isExpired(now)) {
        if (undone.size() == 1) only = stored;
        return;
      }
      ++waiting;
      if (undone.size() == 1) only = stored;
    });
  }
  if (only) {
    const LocalizedText title = PlanName::titleOf(*only);
    if (only->approvalState != DeploymentApprovalState::applied && !only->isExpired(now)) {
      const LocalizedText::Argument until(std::min(only->expiresAt, Date(only->plan.createdAt + kPlanLifetime)));
      return LocalizedText(
          u"上次中断的写入“%@”已撤销，它改过的文件都已回到写入前的样子；这份计划重新等待批准，%@ 前可再次审阅。"_s,
          {title, until});
    }
    if (only->isExpired(now)) {
      return LocalizedText(
          u"上次中断的写入“%@”已撤销，它改过的文件都已回到写入前的样子；这份计划已过期，如仍需要请重新生成。"_s,
          {title});
    }
  }
  const QString count = QString::number(undone.size());
  if (waiting > 0) {
    return LocalizedText(
        u"上次中断的 %@ 次写入已撤销，它们改过的文件都已回到写入前的样子；其中 %@ 份计划重新等待批准。"_s,
        {count, QString::number(waiting)});
  }
  return LocalizedText(u"上次中断的 %@ 次写入已撤销，它们改过的文件都已回到写入前的样子。"_s, {count});
}

}  // namespace

LumarcService AppModel::makeService(const std::optional<GlobalConfigurationLocations>& locations) const {
  LumarcService::Components components;
  components.globalLocations = locations;
  components.executor =
      FileTransactionExecutor(runtimePaths_.operationsRoot(), runtimePaths_.versionsRoot(), files_);
  return LumarcService(runtimePaths_, std::move(components));
}

void AppModel::startUp(const std::optional<GlobalConfigurationLocations>& globalLocations) {
  try {
    service_ = makeService(globalLocations);
  } catch (const std::exception&) {
    // Start-up goes on without the facade; the library reload below builds it again.
  }

  std::size_t recoveredCount = 0;
  std::vector<Uuid> undone;
  std::vector<Path> keptCopies;
  std::optional<LocalizedText> recoveryFailure;
  // What the start-up did to writes it ended otherwise than by undoing them (a begun choice, a project gone).
  std::optional<LocalizedText> endedOtherwise;
  std::optional<RecoveryOutcome> shownOutcome;
  try {
    runtimePaths_.migrateLegacyState();
    if (service_) {
      try {
        service_->synchronizeSourceLibrary(std::nullopt);
      } catch (...) {
        setSourceImportError(UserFacingText::error(std::current_exception()));
      }
    }
    reloadLibrary();
    if (service_) {
      // The core's one recovery: every unfinished journal is examined, and one that cannot be rolled back is
      // reported, not a reason to stop (the planner refuses its project while the journal is unfinished);
      // plans whose change was made before the last run ended are marked applied, not left to fail as stale;
      // then the staging folders nobody needs any more go.
      const DataRootLock held(runtimePaths_.applicationSupportRoot());
      const RecoveryOutcome outcome = service_->recover(held);
      recoveredCount = outcome.transactions.recovered.size() + outcome.transactions.finished.size();
      undone = outcome.transactions.recovered;
      keptCopies = keptCopiesOfRecovered(*service_, outcome);
      endedOtherwise = endedatstartup::said(*service_, outcome.transactions);
      recoveryFailure = takeRecoveryOutcome(outcome);
      shownOutcome = outcome;
    }
    reloadProjects(std::nullopt);
  } catch (...) {
    setActionMessage(LocalizedText(UserFacingText::error(std::current_exception())));
    return;
  }

  refreshMCPConfigurations();
  refreshPlugins();
  refreshSourcePreviews();

  if (recoveryFailure) {
    setActionMessage(*recoveryFailure);
  } else if (endedOtherwise && recoveredCount == 0) {
    setActionMessage(*endedOtherwise);
  } else if (endedOtherwise) {
    setActionMessage(LocalizedText(u"%@\n%@"_s, {*endedOtherwise, LocalizedText(u"另外已恢复 %@ 个中断的写入操作"_s,
                                                                                {QString::number(recoveredCount)})}));
  } else if (recoveredCount > 0 && !keptCopies.empty()) {
    QStringList paths;
    for (const Path& copy : keptCopies) paths.push_back(QString::fromStdString(copy.string()));
    setActionMessage(LocalizedText(u"已恢复 %@ 个中断的写入操作；写入后改动过的内容另存在 %@。"_s,
                                   {QString::number(recoveredCount), paths.join(u", "_s)}));
  } else if (recoveredCount > 0 && undone.size() == recoveredCount && service_) {
    LocalizedText said = undoneMessage(*service_, undone, clock_());
    if (undone.size() == 1) {
      ignoringOrdinaryErrors([&] { undoneWrite_.emplace(service_->operation(undone.front()).planID, said); });
    }
    setActionMessage(std::move(said));
  } else if (recoveredCount > 0) {
    setActionMessage(LocalizedText(u"已恢复 %@ 个中断的写入操作"_s, {QString::number(recoveredCount)}));
  } else if (!projects_.empty()) {
    setActionMessage(LocalizedText(u"已载入 %@ 个本机项目"_s, {QString::number(projects_.size())}));
  } else {
    setActionMessage(LocalizedText(u"尚未添加项目"_s));
  }
  // Said on the line now (not held back by a question before it): no later start-up says it again.
  if (!recoveryFailure && (recoveredCount > 0 || endedOtherwise) && shownOutcome && service_) {
    ignoringOrdinaryErrors([&] { service_->recoveryShown(*shownOutcome); });
  }
}

std::optional<LocalizedText> AppModel::takeRecoveryOutcome(const RecoveryOutcome& outcome) {
  conflictedWrites_ = conflicts(*service_, outcome);
  refusedRecoveries_.clear();
  // Every other failure of an operation gets a retry and "保留现状": none is left without a way on.
  for (const RecoveryReport::Failure& failure : outcome.transactions.failures) {
    const auto asked = std::find_if(
        conflictedWrites_.begin(), conflictedWrites_.end(),
        [&](const ConflictedWrite& conflict) { return conflict.operationID == failure.operationID; });
    if (asked == conflictedWrites_.end())
      refusedRecoveries_.push_back(RefusedRecovery::of(*service_, failure));
  }
  return conflictQuestion() ? conflictQuestion() : recoveryMessage(outcome);
}

std::vector<Uuid> AppModel::conflictedOperations() const {
  std::vector<Uuid> operations;
  for (const ConflictedWrite& conflict : conflictedWrites_) operations.push_back(conflict.operationID);
  for (const RefusedRecovery& refused : refusedRecoveries_) operations.push_back(refused.operationID);
  return operations;
}

std::optional<LocalizedText> AppModel::conflictQuestion() const {
  if (conflictedWrites_.empty()) {
    if (refusedRecoveries_.empty()) return std::nullopt;
    return refusedRecoveries_.front().question();
  }
  return conflictedWrites_.front().question();
}

void AppModel::keepFilesOfConflictedOperation() {
  if (conflictedWrites_.empty()) return keepFilesOfRefusedRecovery();
  settleConflictedOperation([this](const ConflictedWrite& conflict) {
    const FileTransactionJournal journal = service_->keepFilesAsTheyAre(conflict.operationID);
    return conflict.kept(service_->copyOfOriginal(journal, conflict.relativePath), service_->copiesLeftBeside(journal));
  });
}

bool AppModel::conflictOffersOriginalBack() const {
  return !conflictedWrites_.empty() && conflictedWrites_.front().offersOriginalBack();
}

void AppModel::putOriginalBackOfConflictedOperation() {
  if (!conflictOffersOriginalBack()) return;  // the line said why, and offers keeping the files only
  settleConflictedOperation([this](const ConflictedWrite& conflict) {
    const FileTransactionJournal journal = service_->putOriginalBack(conflict.operationID);
    // The copies the choice kept, under the names it recorded (another one when the first was taken): the one
    // of the file the question named, and those of the other targets the user had changed.
    std::optional<std::filesystem::path> copy;
    std::vector<ConflictedWrite::OtherEdit> otherCopies;
    for (const FileTransactionStep& step : journal.steps) {
      if (!step.keptCopies || step.keptCopies->empty()) continue;
      const Path last(step.keptCopies->back());
      if (FileManager().lstatInfo(last).type == FileType::missing) continue;
      if (step.relativePath == conflict.relativePath) {
        copy = last;
      } else {
        for (const ConflictedWrite::OtherEdit& edit : conflict.otherEdits) {
          if (edit.relativePath == step.relativePath) otherCopies.push_back({edit.relativePath, edit.target, last});
        }
      }
    }
    std::vector<std::string> folderGone;
    for (const FileTransactionStep& step : journal.steps) {
      if (step.folderGone.value_or(false)) folderGone.push_back(step.relativePath);
    }
    return conflict.restored(copy, otherCopies, service_->copiesLeftBeside(journal), folderGone);
  });
}

void AppModel::settleConflictedOperation(const std::function<LocalizedText(const ConflictedWrite&)>& choice) {
  assertOnModelThread();
  if (!service_ || conflictedWrites_.empty()) return;
  // One operation per choice: the sentence the user answered named this one's file only.
  std::optional<LocalizedText> outcome;
  std::exception_ptr failure;
  try {
    outcome = choice(conflictedWrites_.front());
    conflictedWrites_.erase(conflictedWrites_.begin());
  } catch (const std::exception&) {
    failure = std::current_exception();
    // Judged again: a copy's name taken meanwhile, or something that now stands in the way, changes what the
    // line offers next.
    ignoringOrdinaryErrors([&] { conflictedWrites_.front() = conflictedWrites_.front().again(*service_); });
  }
  reportChoice(outcome, failure);
}

void AppModel::reloadLibrary() {
  const SkillLibraryStore library = libraryStore();
  setSnapshot(baseSnapshot_.replacingCatalog(library.catalog(baseSnapshot_.catalog)));
  setSourceOrigins(library.sourceOrigins());

  try {
    AppSnapshot withPresets = snapshot_;
    withPresets.presets = PresetStore(runtimePaths_.applicationSupportRoot()).list(baseSnapshot_.presets);
    setSnapshot(std::move(withPresets));
  } catch (const std::exception&) {
    setPresetError(u"本机预设文件无法读取，请检查文件后重试。"_s);
  }

  AppSnapshot withTemplates = snapshot_;
  try {
    withTemplates.templates =
        TemplateStore(runtimePaths_.applicationSupportRoot()).list(baseSnapshot_.templates);
    const bool selectionKnown = std::any_of(
        withTemplates.templates.begin(), withTemplates.templates.end(),
        [&](const TemplateRecord& record) { return record.id == selectedTemplateID_.toStdString(); });
    setSnapshot(std::move(withTemplates));
    if (!selectionKnown) {
      setSelectedTemplateID(
          snapshot_.templates.empty() ? QString() : QString::fromStdString(snapshot_.templates.front().id));
    }
    setTemplateError(std::nullopt);
  } catch (const std::exception&) {
    // A damaged fragment library shows no fragment at all, the built-in ones included: a plan made from a
    // partial list would silently drop the user's versions.
    withTemplates.templates.clear();
    setSnapshot(std::move(withTemplates));
    setTemplateError(u"本机片段库无法读取，请检查数据文件后重试。"_s);
  }

  setHiddenSkillCount(library.hiddenCount());
  service_ = makeService(globalConfiguration_.locations());
  updateQuery(query_);
}

SkillLibraryStore AppModel::libraryStore() const {
  return SkillLibraryStore(runtimePaths_.libraryRoot());
}

void AppModel::refreshMCPConfigurations() {
  assertOnModelThread();
  if (!service_) return;
  std::vector<MCPConfigurationInspection> inspections;
  try {
    inspections = service_->mcpConfigurations(uuidOf(selectedProjectID_));
  } catch (...) {
    setActionMessage(LocalizedText(UserFacingText::error(std::current_exception())));
    return;
  }
  std::vector<MCPServerRecord> rows;
  for (const MCPConfigurationInspection& inspection : inspections) {
    for (const MCPObservedServer& server : inspection.servers) rows.push_back(mcpServerRow(server));
  }
  setMcpConfigInspections(std::move(inspections));
  setMcpServers(std::move(rows));
  settleFailure();
  const std::string selected = selectedMCPID_.toStdString();
  const bool kept = std::any_of(mcpServers_.begin(), mcpServers_.end(),
                                [&](const MCPServerRecord& row) { return row.id == selected; });
  if (!kept)
    setSelectedMCPID(mcpServers_.empty() ? QString() : QString::fromStdString(mcpServers_.front().id));
}

void AppModel::refreshPlugins() {
  assertOnModelThread();
  if (!service_) return;
  PluginInventorySnapshot inventory;
  try {
    inventory = service_->plugins(uuidOf(selectedProjectID_));
  } catch (...) {
    setActionMessage(LocalizedText(UserFacingText::error(std::current_exception())));
    return;
  }
  setPluginIssues(std::move(inventory.issues));
  setPluginScanRoots(std::move(inventory.scannedRoots));
  setPlugins(std::move(inventory.records));
  settleFailure();
  const std::string selected = selectedPluginID_.toStdString();
  const bool kept = std::any_of(plugins_.begin(), plugins_.end(),
                                [&](const PluginInventoryRecord& record) { return record.id() == selected; });
  if (!kept)
    setSelectedPluginID(plugins_.empty() ? QString() : QString::fromStdString(plugins_.front().id()));
}

void AppModel::refreshSourcePreviews() {
  assertOnModelThread();
  std::vector<SourcePreviewRecord> previews;
  try {
    previews = SourcePreviewStore(runtimePaths_.previewsRoot()).list();
  } catch (...) {
    setActionMessage(LocalizedText(UserFacingText::error(std::current_exception())));
    return;
  }
  setSourcePreviews(std::move(previews));
  // A selection that names a preview no longer stored is left to the sources page.
  if (!selectedPreviewID_ && !sourcePreviews_.empty()) setSelectedPreviewID(sourcePreviews_.front().id);
}

std::optional<StoredDeploymentPlan> AppModel::undoneWritePlan() const {
  if (!undoneWrite_ || !service_ || actionMessage() != undoneWrite_->second) return std::nullopt;
  std::optional<StoredDeploymentPlan> stored;
  ignoringOrdinaryErrors([&] { stored = service_->plan(undoneWrite_->first); });
  if (!stored || stored->approvalState == DeploymentApprovalState::applied || stored->isExpired(clock_())) {
    return std::nullopt;
  }
  return stored;
}

}  // namespace lumarc
