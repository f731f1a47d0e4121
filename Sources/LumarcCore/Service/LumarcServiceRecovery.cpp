// Recovery of the data root after a run that ended in the middle: the one sequence every entry point runs,
// and its last part before the sweep, which marks applied every approved plan whose change was made while the
// process that made it died before it marked the plan.

#include <map>
#include <optional>
#include <set>

#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
#include "LumarcCore/Projects/KeptProjectOwnership.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Service/MCPOwnershipUndo.hpp"
#include "LumarcCore/Service/MCPWrittenEntry.hpp"
#include "LumarcCore/Service/PlanApplyChecks.hpp"
#include "LumarcCore/Support/OrdinaryErrors.hpp"
#include "LumarcCore/Support/ProcessRunCgroupSweep.hpp"
#include "LumarcCore/UserLevel/KeptGlobalState.hpp"

namespace lumarc {

namespace {

// The plans the unfinished journals name, as recovery left them; none where a journal another holder was at
// work on was not read.
std::optional<std::set<Uuid>> unfinishedPlansOf(const RecoveryReport& report) {
  if (!report.inProgress.empty()) return std::nullopt;
  std::set<Uuid> plans;
  for (const RecoveryReport::JournalRead& journal : report.read) {
    if (journal.state.isUnfinished()) plans.insert(journal.planID);
  }
  return plans;
}

}  // namespace

RecoveryOutcome LumarcService::recover(const DataRootLock& held) const {
  held.requireGuarding(dataRoot());
  endAbandonedRuns();  // first: a run whose caller died may still be changing files
  RecoveryOutcome outcome;
  outcome.transactions = executor_.recoverPendingOperationsReport(held, [&](const FileTransactionJournal& journal) {
    // Without its plan record, or once its staging folder is gone, there is nothing to keep again: the
    // marking then works out what it needs as for an operation of an older version.
    std::optional<StoredDeploymentPlan> stored;
    Path staging;
    const bool found = ignoringOrdinaryErrors([&] {
      stored = planStore_.load(journal.planID);
      staging = allowedStagingFolder(stored->stagingPath, dataRoot());
    });
    if (found) keepForRecovery(*stored, staging, journal.operationID);
  }, choiceRecords(held));
  std::set<Uuid> transactionOperations;
  for (const RecoveryReport::JournalRead& journal : outcome.transactions.read) {
    transactionOperations.insert(journal.operationID);
  }
  outcome.interruptedPlugins = pluginLifecycle_.recoverInterruptedOperations(transactionOperations);
  // After both: a folder either of them still uses has its record by now.
  ignoringOrdinaryErrors([&] {
    outcome.operationFolders = checkOperationFolders(executor_, pluginLifecycle_, held, outcome.transactions);
  });
  // A discard cut short left its plan's folder under a name no listing takes: nothing reads it any more.
  ignoringOrdinaryErrors([&] { planStore_.removeDiscardedLeftovers(held); });
  try {
    outcome.marking = markFinishedApplies(held, &outcome.transactions);
  } catch (const std::exception&) {
    outcome.markingError = std::current_exception();
    return outcome;
  }
  ignoringOrdinaryErrors(
      [&] { outcome.swept = sweepKeeping(held, outcome.marking, unfinishedPlansOf(outcome.transactions)); });
  return outcome;
}

std::vector<Uuid> LumarcService::recoverPendingOperations() const {
  const DataRootLock held(dataRoot());
  const RecoveryOutcome outcome = recover(held);
  if (!outcome.transactions.failures.empty())
    std::rethrow_exception(outcome.transactions.failures.front().error);
  if (outcome.markingError) std::rethrow_exception(outcome.markingError);
  if (!outcome.marking.failures.empty()) std::rethrow_exception(outcome.marking.failures.front().error);
  recoveryShown(outcome);  // handed to the caller, who reports them
  std::vector<Uuid> recovered = outcome.transactions.recovered;
  recovered.insert(recovered.end(), outcome.interruptedPlugins.begin(), outcome.interruptedPlugins.end());
  return recovered;
}

void LumarcService::recoveryShown(const RecoveryOutcome& outcome) const {
  for (const std::vector<Uuid>* ended :
       {&outcome.transactions.recovered, &outcome.transactions.finished, &outcome.transactions.rootGone}) {
    for (const Uuid& operationID : *ended) executor_.outcomeShown(operationID);
  }
  for (const RecoveryReport::CarriedChoice& carried : outcome.transactions.carriedOn) {
    executor_.outcomeShown(carried.operationID);
  }
}

FinishedApplyMarking LumarcService::markFinishedApplies(const DataRootLock& held, const RecoveryReport* read) const {
  DeploymentPlanStore::Listing listing = planStore_.listing();
  FinishedApplyMarking marking = markFinishedApplies(held, std::move(listing.plans), read);
  marking.unreadablePlans = std::move(listing.unreadable);
  return marking;
}

FinishedApplyMarking LumarcService::markFinishedApplies(const DataRootLock& held,
                                                        std::vector<StoredDeploymentPlan> plans,
                                                        const RecoveryReport* read) const {
  held.requireGuarding(dataRoot());
  FinishedApplyMarking marking;
  std::map<std::string, StoredDeploymentPlan> approved;
  for (StoredDeploymentPlan& stored : plans) {
    if (stored.approvalState == DeploymentApprovalState::approved) {
      approved.emplace(stored.id().string(), std::move(stored));
    }
  }
  if (approved.empty()) return marking;
  std::map<Uuid, const RecoveryReport::JournalRead*> known;
  if (read) {
    for (const RecoveryReport::JournalRead& journal : read->read) known.emplace(journal.operationID, &journal);
  }

  for (const std::string& name : executor_.operationFolderNames()) {
    if (name.starts_with('.')) continue;
    const std::optional<Uuid> operationID = Uuid::parse(name);
    if (!operationID) continue;
    std::optional<Uuid> planID;
    // An operation the user kept as it is spent its plan too; its ownership records were written then.
    bool kept = false;
    if (const auto journal = known.find(*operationID); journal != known.end()) {
      // Read by the recovery just before, as it left the journal.
      kept = journal->second->state == FileTransactionJournalState::recovered;
      if (journal->second->state == FileTransactionJournalState::applied || kept) planID = journal->second->planID;
    } else {
      try {
        const FileTransactionJournal journal = executor_.loadJournal(*operationID);
        kept = journal.state == FileTransactionJournalState::recovered;
        if (journal.state == FileTransactionJournalState::applied || kept) planID = journal.planID;
      } catch (const std::exception&) {
        // No transaction journal, or one that cannot be read: a plugin operation's folder, or nothing to mark.
        ignoringOrdinaryErrors([&] {
          const PluginLifecycleOperation plugin = pluginLifecycle_.loadOperation(*operationID);
          if (PluginOperationState::spentPlan(plugin.state)) planID = plugin.planID;
        });
      }
    }
    const auto found = planID ? approved.find(planID->string()) : approved.end();
    if (found == approved.end()) continue;
    const StoredDeploymentPlan& stored = found->second;
    try {
      if (kept) {
        planStore_.markApplied(stored.id(), stored.plan.digest, *operationID);
      } else {
        markFinishedApply(stored, *operationID, held);
      }
      marking.marked.push_back(stored.id());
    } catch (const std::exception&) {
      marking.failures.push_back({stored.id(), std::current_exception()});
    }
    approved.erase(found);
  }
  return marking;
}

void LumarcService::markFinishedApply(const StoredDeploymentPlan& stored, const Uuid& operationID,
                                      const DataRootLock& held) const {
  if (planTypeOf(stored.plan) == kPlanTypeMCPConfiguration)
    recordFoundMCPOwnership(stored.plan, operationID, held);
  planStore_.markApplied(stored.id(), stored.plan.digest, operationID);
}

void LumarcService::recordFoundMCPOwnership(const DeploymentPlan& plan, const Uuid& operationID,
                                            const DataRootLock& held,
                                            const MCPConfigurationManager* through) const {
  const FileManager& fileManager = executor_.fileManager();
  const MCPConfigurationManager manager = through ? *through : mcpManager(std::nullopt);
  const MCPOwnershipUndo undo(executor_.operationsRoot(), manager.registry(), fileManager);
  // Remembered already when the apply died after that step: the record now is the applied one.
  if (!fileManager.exists(executor_.operationsRoot() / operationID.string() / MCPOwnershipUndo::fileName)) {
    undo.remember(operationID, plan, held);
  }
  manager.recordFinishedApply(plan, held,
                              MCPWrittenEntry(executor_.operationsRoot(), fileManager).kept(operationID));
}

void LumarcService::recordKeptOwnership(FileTransactionJournal& journal, const DataRootLock& held) const {
  // Without its plan record, or once its staging folder is gone, only what lies at the targets proves
  // anything.
  std::optional<StoredDeploymentPlan> stored;
  ignoringOrdinaryErrors([&] { stored = planStore_.load(journal.planID); });
  const std::optional<Path> staging = stagingFolderOf(journal.planID);
  if (std::optional<ProjectOwnershipReceipt> kept = KeptProjectOwnership::record(
          journal, executor_.operationsRoot(), staging, executor_.versionsRoot(), executor_.fileManager())) {
    journal.ownershipReceipt = std::move(kept);
    return;
  }
  const auto original = [&](const std::string& relativePath) {
    return executor_.copyOfOriginal(journal, relativePath);
  };
  if (KeptGlobalState::record(choiceGlobalConfiguration(), journal, staging, original,
                              keptPlannedUserState(journal.operationID))) {
    return;
  }
  if (stored && planTypeOf(stored->plan) == kPlanTypeMCPConfiguration) {
    const MCPConfigurationManager through = choiceMCPManager();
    recordFoundMCPOwnership(stored->plan, journal.operationID, held, &through);
  }
}

}  // namespace lumarc
