#include "LumarcApp/Model/State/AppModel.hpp"

// The start-up sequence, the library reload and the three refreshes of what lies outside the data root's
// records (MCP configurations, plugins, source previews).

#include <algorithm>
#include <exception>
#include <utility>

#include "LumarcApp/Model/State/MCPServerRow.hpp"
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

// The changed file a recovery met (ROLLBACK_CONFLICT), as the user finds it: absolute for a file of the
// transaction's root, the state file's name otherwise. None for any other failure.
std::optional<std::string> conflictedFile(const LumarcService& service, const RecoveryReport::Failure& failure) {
  std::optional<std::string> file;
  try {
    std::rethrow_exception(failure.error);
  } catch (const FileTransactionError& error) {
    if (error.kind() != FileTransactionError::Case::rollbackConflict) return std::nullopt;
    file = error.payload();
    ignoringOrdinaryErrors([&] {
      const FileTransactionJournal journal = service.operation(failure.operationID);
      for (const FileTransactionStep& step : journal.steps) {
        if (step.relativePath == error.payload() && !step.scope) {
          file = (Path(journal.projectPath) / step.relativePath).string();
        }
      }
    });
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return file;
}

// The transactions of `outcome` that met a changed file, and the sentence naming the first of them and
// what the user can do.
std::pair<std::vector<Uuid>, std::optional<LocalizedText>> conflicts(const LumarcService& service,
                                                                     const RecoveryOutcome& outcome) {
  std::vector<Uuid> operations;
  std::optional<LocalizedText> message;
  for (const RecoveryReport::Failure& failure : outcome.transactions.failures) {
    const std::optional<std::string> file = conflictedFile(service, failure);
    if (!file) continue;
    operations.push_back(failure.operationID);
    if (message) continue;
    const Path backups = service.paths().operationsRoot() / failure.operationID.string() / "backup";
    message = LocalizedText(
        u"中断的写入操作无法自动完成或回滚：%@ 在之后被改动过。请先核对这个文件；要保留它现在的内容，请选择“保留现状”结束这次操作，备份仍留在 %@。"_s,
        {QString::fromStdString(*file), QString::fromStdString(backups.string())});
  }
  return {std::move(operations), std::move(message)};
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
  if (outcome.marking.unreadablePlans.empty()) return std::nullopt;
  return UserFacingText::unreadablePlans(outcome.marking.unreadablePlans);
}

}  // namespace

LumarcService AppModel::makeService(const std::optional<GlobalConfigurationLocations>& locations) const {
  LumarcService::Components components;
  components.globalLocations = locations;
  return LumarcService(runtimePaths_, std::move(components));
}

void AppModel::startUp(const std::optional<GlobalConfigurationLocations>& globalLocations) {
  try {
    service_ = makeService(globalLocations);
  } catch (const std::exception&) {
    // Start-up goes on without the facade; the library reload below builds it again.
  }

  std::size_t recoveredCount = 0;
  std::optional<LocalizedText> recoveryFailure;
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
      auto [conflicted, conflictMessage] = conflicts(*service_, outcome);
      conflictedOperations_ = std::move(conflicted);
      conflictMessage_ = conflictMessage;
      recoveryFailure = conflictMessage ? conflictMessage : recoveryMessage(outcome);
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
  } else if (recoveredCount > 0) {
    setActionMessage(LocalizedText(u"已恢复 %@ 个中断的写入操作"_s, {QString::number(recoveredCount)}));
  } else if (!projects_.empty()) {
    setActionMessage(LocalizedText(u"已载入 %@ 个本机项目"_s, {QString::number(projects_.size())}));
  } else {
    setActionMessage(LocalizedText(u"尚未添加项目"_s));
  }
}

void AppModel::keepFilesOfConflictedOperations() {
  assertOnModelThread();
  if (!service_ || conflictedOperations_.empty()) return;
  std::vector<Uuid> left;
  std::exception_ptr failure;
  for (const Uuid& operationID : conflictedOperations_) {
    try {
      service_->keepFilesAsTheyAre(operationID);
    } catch (const std::exception&) {
      left.push_back(operationID);
      if (!failure) failure = std::current_exception();
    }
  }
  const std::size_t ended = conflictedOperations_.size() - left.size();
  conflictedOperations_ = std::move(left);
  try {
    reloadProjects(uuidOf(selectedProjectID_));
  } catch (const std::exception&) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) {
    setActionMessage(LocalizedText(UserFacingText::error(failure)));
  } else {
    setActionMessage(LocalizedText(u"已保留现状，结束了 %@ 个中断的写入操作；备份仍留在操作记录中。"_s,
                                   {QString::number(ended)}));
  }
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

}  // namespace lumarc
