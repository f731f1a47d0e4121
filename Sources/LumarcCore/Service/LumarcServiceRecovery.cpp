// The last part of start-up recovery: every approved plan whose change was made, while the process that made
// it died before it marked the plan, is marked applied.

#include <map>

#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Service/MCPOwnershipUndo.hpp"
#include "LumarcCore/Support/OrdinaryErrors.hpp"

namespace lumarc {
namespace {

// A plugin operation in one of these states spent its plan: the command ran, or may have run.
bool consumedPlan(std::string_view state) {
  namespace State = PluginOperationState;
  return state == State::applied || state == State::appliedVerificationPending ||
         state == State::appliedAfterNonzeroExit || state == State::uncertainInterrupted;
}

}  // namespace

std::vector<Uuid> LumarcService::markFinishedApplies(const DataRootLock& held) const {
  held.requireGuarding(dataRoot());
  std::map<std::string, StoredDeploymentPlan> approved;
  for (StoredDeploymentPlan& stored : planStore_.list()) {
    if (stored.approvalState == DeploymentApprovalState::approved) {
      approved.emplace(stored.id().string(), std::move(stored));
    }
  }
  const FileManager& fileManager = executor_.fileManager();
  const Path& operations = executor_.operationsRoot();
  if (approved.empty() || fileManager.lstatInfo(operations).type == FileType::missing) return {};

  std::vector<Uuid> marked;
  for (const std::string& name : fileManager.listNames(operations)) {
    if (name.starts_with('.')) continue;
    const std::optional<Uuid> operationID = Uuid::parse(name);
    if (!operationID) continue;
    std::optional<Uuid> planID;
    try {
      const FileTransactionJournal journal = executor_.loadJournal(*operationID);
      if (journal.state == FileTransactionJournalState::applied) planID = journal.planID;
    } catch (const std::exception&) {
      // No transaction journal, or one that cannot be read: a plugin operation's folder, or nothing to mark.
      ignoringOrdinaryErrors([&] {
        const PluginLifecycleOperation plugin = pluginLifecycle_.loadOperation(*operationID);
        if (consumedPlan(plugin.state)) planID = plugin.planID;
      });
    }
    const auto found = planID ? approved.find(planID->string()) : approved.end();
    if (found == approved.end()) continue;
    const StoredDeploymentPlan& stored = found->second;
    if (planTypeOf(stored.plan) == kPlanTypeMCPConfiguration) {
      const MCPConfigurationManager manager = mcpManager(std::nullopt);
      const MCPOwnershipUndo undo(operations, manager.registry(), fileManager);
      // Remembered already when the apply died after that step: the record now is the applied one.
      if (!fileManager.exists(operations / name / MCPOwnershipUndo::fileName)) {
        undo.remember(*operationID, stored.plan, held);
      }
      manager.recordApplied(stored.plan, held);
    }
    planStore_.markApplied(stored.id(), stored.plan.digest, *operationID);
    marked.push_back(stored.id());
    approved.erase(found);
  }
  return marked;
}

}  // namespace lumarc
