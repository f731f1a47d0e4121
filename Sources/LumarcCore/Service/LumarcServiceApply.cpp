// Approval, the single apply path of every plan kind, reading operations back, and rollback.

#include <algorithm>
#include <exception>

#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
#include "LumarcCore/Plugins/PluginLifecycleError.hpp"
#include "LumarcCore/Projects/KeptProjectOwnership.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Service/MCPOwnershipUndo.hpp"
#include "LumarcCore/Service/MCPWrittenEntry.hpp"
#include "LumarcCore/Service/PlanApplyChecks.hpp"
#include "LumarcCore/Service/PlanContentDigest.hpp"
#include "LumarcCore/Support/Environment.hpp"
#include "LumarcCore/Support/OrdinaryErrors.hpp"
#include "LumarcCore/UserLevel/KeptGlobalState.hpp"

namespace lumarc {
namespace {

std::string metadataValue(const DeploymentPlan& plan, const char* key, const char* fallback) {
  if (!plan.metadata) return fallback;
  const auto found = plan.metadata->find(key);
  return found == plan.metadata->end() ? fallback : found->second;
}

// The plugin journal of the operation, or none when it has none (any other failure is thrown).
std::optional<PluginLifecycleOperation> pluginJournal(const PluginLifecycleManager& manager, const Uuid& operationID) {
  try {
    return manager.loadOperation(operationID);
  } catch (const PluginLifecycleError& error) {
    if (error.code() == "OPERATION_NOT_FOUND") return std::nullopt;
    throw;
  }
}

}  // namespace

StoredDeploymentPlan LumarcService::approve(const Uuid& planID, const std::string& digest) const {
  return planStore_.approve(planID, digest);
}

ApplyServiceResult LumarcService::apply(const Uuid& planID, const std::string& digest) const {
  // One hold from the gate to the marking: a second apply of this plan waits here and is then refused at the
  // gate, whichever thread or process it comes from.
  const DataRootLock held(dataRoot());
  const StoredDeploymentPlan stored = planStore_.requireApprovedForApply(planID, digest);
  const std::string kind = planTypeOf(stored.plan);
  if (kind == kPlanTypePluginLifecycle) {
    requireReviewedContent(stored.plan, digest);
    return applyPluginPlan(stored, digest);
  }

  const Path staging = allowedStagingFolder(stored.stagingPath, dataRoot());
  if (kind == kPlanTypeGlobalConfiguration) globalConfiguration_.validate(stored.plan);
  if (kind == kPlanTypeSkillDeployment) {
    requireManagementData(stored.plan);
    verifyPlannedObjects(stored.plan, staging, dataRoot());
  }
  // The content must be the content reviewed; the executor then checks every staged copy against the
  // afterHash this binds as it reads it.
  requireReviewedContent(stored.plan, digest);
  std::optional<std::string> entryHash;
  const auto beforeCommit = [&](const Uuid& operationID, const Path& /*operationFolder*/) {
    entryHash = keepForRecovery(stored, staging, operationID);
  };
  const TransactionResult transaction = executor_.apply(stored.plan, staging, held, beforeCommit);
  if (kind == kPlanTypeMCPConfiguration) {
    recordMCPOwnership(stored, digest, transaction, entryHash, held);
  } else {
    planStore_.markApplied(planID, digest, transaction.operationID);
  }
  return {transaction.operationID, planID, digest, transaction.changedPaths, transaction.journalURL.string(),
          std::nullopt};
}

std::optional<std::string> LumarcService::keepForRecovery(const StoredDeploymentPlan& stored, const Path& staging,
                                                          const Uuid& operationID) const {
  const std::string kind = planTypeOf(stored.plan);
  if (kind == kPlanTypeMCPConfiguration) {
    std::optional<std::string> entryHash = mcpManager(std::nullopt).stagedEntryHash(stored.plan);
    MCPWrittenEntry(executor_.operationsRoot(), executor_.fileManager()).keep(operationID, entryHash);
    return entryHash;
  }
  if (kind == kPlanTypeGlobalConfiguration) globalConfiguration_.keepWrittenRules(stored.plan, staging, operationID);
  return std::nullopt;
}

void LumarcService::recordMCPOwnership(const StoredDeploymentPlan& stored, const std::string& digest,
                                       const TransactionResult& transaction,
                                       const std::optional<std::string>& entryHash,
                                       const DataRootLock& held) const {
  const MCPConfigurationManager manager = mcpManager(std::nullopt);
  const MCPOwnershipUndo undo(executor_.operationsRoot(), manager.registry(), executor_.fileManager());
  try {
    undo.remember(transaction.operationID, stored.plan, held);
    manager.recordApplied(stored.plan, held, entryHash);
    planStore_.markApplied(stored.id(), digest, transaction.operationID);
  } catch (...) {
    // The host file goes back to what it was, and with it the ownership record; the error that stopped the
    // apply is the one reported, whatever the undo meets.
    try {
      executor_.rollback(transaction.operationID, held);
      undo.restore(transaction.operationID, held);
    } catch (...) {  // NOLINT(bugprone-empty-catch)
    }
    throw;
  }
}

ApplyServiceResult LumarcService::applyPluginPlan(const StoredDeploymentPlan& stored, const std::string& digest) const {
  const PluginLifecycleExecution execution = pluginLifecycle_.execute(stored);
  if (execution.planConsumed) planStore_.markApplied(stored.id(), digest, execution.operationID);
  if (!execution.succeeded) {
    if (execution.state.find("uncertain") != std::string::npos) {
      throw PluginLifecycleError::executionUncertain(execution.operationID, execution.message);
    }
    throw PluginLifecycleError::executionFailed(execution.operationID, execution.state, execution.message);
  }
  const std::string changed = metadataValue(stored.plan, "pluginHost", "plugin") + ":" +
                              metadataValue(stored.plan, "pluginID", "unknown");
  return {execution.operationID, stored.id(), digest, {changed}, execution.journalPath, execution.message};
}

FileTransactionJournal LumarcService::operation(const Uuid& operationID) const {
  return executor_.loadJournal(operationID);
}

OperationInspection LumarcService::operationInspection(const Uuid& operationID) const {
  try {
    return OperationInspection::of(executor_.loadJournal(operationID));
  } catch (const LumarcCodedError& error) {
    if (error.code() != "OPERATION_NOT_FOUND") throw;
    const std::exception_ptr notFound = std::current_exception();
    const std::optional<PluginLifecycleOperation> plugin = pluginJournal(pluginLifecycle_, operationID);
    if (!plugin) std::rethrow_exception(notFound);
    return OperationInspection::of(*plugin);
  }
}

FileTransactionExecutor::ChoiceRecords LumarcService::choiceRecords(const DataRootLock& held) const {
  FileTransactionExecutor::ChoiceRecords records;
  records.keepBefore = [this](const FileTransactionJournal& journal) {
    const std::optional<Path> staging = stagingFolderOf(journal.planID);
    KeptProjectOwnership::keepCopies(journal, executor_.operationsRoot(), staging, executor_.fileManager());
    KeptGlobalState::keepPlanned(choiceGlobalConfiguration(), journal, staging,
                                 keptPlannedUserState(journal.operationID));
  };
  // The operation's records were to be its last writes: what it wrote and the disk still holds as written
  // stays the program's, whatever records a cut left in force.
  records.kept = [this, &held](FileTransactionJournal& journal) { recordKeptOwnership(journal, held); };
  // A user-level operation's state file is one of its steps, and goes back with them.
  records.putBack = [this, &held](const FileTransactionJournal& journal) {
    KeptProjectOwnership::restoreEarlier(journal, executor_.operationsRoot(), executor_.fileManager());
    // What a keep of an earlier version recorded of an MCP entry before it was cut (nothing where none did).
    MCPOwnershipUndo(executor_.operationsRoot(), choiceMCPManager().registry(), executor_.fileManager())
        .restore(journal.operationID, held);
  };
  // A copy of a skill folder the library holds is no copy of the user's: it goes with the operation.
  records.heldElsewhere = [this](const std::string& contentHash) {
    return std::any_of(snapshot_.catalog.entries.begin(), snapshot_.catalog.entries.end(),
                       [&](const SkillEntry& entry) { return entry.contentHash == contentHash; });
  };
  return records;
}

GlobalConfigurationManager LumarcService::choiceGlobalConfiguration() const {
  GlobalConfigurationManager manager = globalConfiguration_;
  manager.fileManager = executor_.fileManager();
  return manager;
}

MCPConfigurationManager LumarcService::choiceMCPManager() const {
  return MCPConfigurationManager(std::nullopt, dataRoot(), processEnvironment(),
                                 FileManager::standardize(LumarcRuntimePaths::homeDirectory()),
                                 executor_.fileManager());
}

Path LumarcService::keptPlannedUserState(const Uuid& operationID) const {
  return executor_.operationsRoot() / operationID.string() / "records-planned" / "user-level-state.json";
}

std::optional<Path> LumarcService::stagingFolderOf(const Uuid& planID) const {
  // Without its plan record, or once its staging folder is gone, only what lies at the targets proves
  // anything.
  std::optional<Path> staging;
  ignoringOrdinaryErrors([&] { staging = allowedStagingFolder(planStore_.load(planID).stagingPath, dataRoot()); });
  return staging;
}

FileTransactionJournal LumarcService::keepFilesAsTheyAre(const Uuid& operationID) const {
  const DataRootLock held(dataRoot());
  FileTransactionJournal journal = executor_.keepFilesAsTheyAre(operationID, held, choiceRecords(held));
  // Its plan was approved and has been carried out as far as it went: it waits for no approval any more. When
  // this mark cannot be written, the start-up's marking of finished applies writes it.
  ignoringOrdinaryErrors([&] {
    const StoredDeploymentPlan stored = planStore_.load(journal.planID);
    if (stored.approvalState == DeploymentApprovalState::approved)
      planStore_.markApplied(stored.id(), stored.plan.digest, journal.operationID);
  });
  return journal;
}

FileTransactionJournal LumarcService::putOriginalBack(const Uuid& operationID) const {
  const DataRootLock held(dataRoot());
  // The records go back from the copies the operation kept, once the files are back.
  return executor_.putOriginalBack(operationID, held, choiceRecords(held));
}

void LumarcService::beginRetry(const Uuid& operationID, const DataRootLock& held) const {
  executor_.beginRetry(operationID, held);
}

std::vector<Path> LumarcService::copiesLeftBeside(const FileTransactionJournal& journal) const {
  return executor_.siblingsLeft(journal);
}

std::optional<Path> LumarcService::currentContentCopy(const FileTransactionJournal& journal,
                                                      const std::string& relativePath) const {
  return executor_.currentContentCopy(journal, relativePath);
}

std::optional<OriginalBackObstacle> LumarcService::originalBackObstacle(const FileTransactionJournal& journal) const {
  return executor_.originalBackObstacle(journal);
}

FileTransactionJournal LumarcService::settledOperation(const FileTransactionJournal& journal) const {
  return executor_.settledSteps(journal);
}

std::optional<Path> LumarcService::copyOfOriginal(const FileTransactionJournal& journal,
                                                  const std::string& relativePath) const {
  return executor_.copyOfOriginal(journal, relativePath);
}

std::vector<std::string> LumarcService::rollback(const Uuid& operationID) const {
  if (const auto plugin = pluginJournal(pluginLifecycle_, operationID)) {
    throw PluginLifecycleError::rollbackUnsupported(plugin->pluginID, std::string(displayName(plugin->action)));
  }
  const DataRootLock held(dataRoot());
  std::vector<std::string> restored = executor_.rollback(operationID, held);
  MCPOwnershipUndo(executor_.operationsRoot(), mcpManager(std::nullopt).registry(), executor_.fileManager()).restore(operationID, held);
  return restored;
}

}  // namespace lumarc
