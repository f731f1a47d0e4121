// Plans the user will not approve: where a stored plan no longer fits the disk, and taking one out of the
// store with its staged content.

#include "LumarcCore/Plugins/PluginOperationRecords.hpp"
#include "LumarcCore/Records/LumarcCodedError.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Support/OrdinaryErrors.hpp"
#include "LumarcCore/Support/PlatformError.hpp"

namespace lumarc {

namespace {

// The operation record at `path`, decoded; none where there is none or it reads but does not decode. One the
// disk will not give back now (a permission, an I/O error) may name the very plan being discarded, and the
// next recovery would then finish its apply: that is refused, naming the record.
template <typename Decode>
auto readableRecord(const FileManager& fileManager, const Path& path, const Decode& decode)
    -> std::optional<decltype(decode(std::string()))> {
  std::string bytes;
  try {
    if (fileManager.lstatInfo(path).type == FileType::missing) return std::nullopt;
    bytes = fileManager.readFile(path);
  } catch (const PlatformError&) {
    throw FileTransactionError::recordUnreadable(path.string());
  }
  try {
    return decode(bytes);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<Path> LumarcService::changedTarget(const StoredDeploymentPlan& stored) const {
  // A plugin plan's command reads the plugin's state again before it runs, and refuses a change there.
  if (planTypeOf(stored.plan) == kPlanTypePluginLifecycle) return std::nullopt;
  return executor_.changedTarget(stored.plan);
}

std::optional<Uuid> LumarcService::finishedOperationOfPlan(const Uuid& planID, std::vector<Path>* undecoded) const {
  const FileManager& fileManager = executor_.fileManager();
  const Path& operations = executor_.operationsRoot();
  std::optional<Uuid> applied;
  for (const std::string& name : executor_.operationFolderNames()) {
    const std::optional<Uuid> operationID = Uuid::parse(name);
    if (!operationID || operationID->string() != name) continue;
    const Path folder = operations / name;
    const std::optional<FileTransactionJournal> journal =
        readableRecord(fileManager, folder / "journal.json", decodeFileTransactionJournal);
    if (!journal && undecoded && fileManager.lstatInfo(folder / "journal.json").type == FileType::regular) {
      undecoded->push_back(folder);
    }
    if (journal) {
      if (journal->planID != planID) continue;
      // Recovery or the user's choice still reads the plan's record and staged content.
      if (journal->state.isUnfinished()) throw FileTransactionError::interruptedWrite(folder.string());
      if (journal->state == FileTransactionJournalState::applied) applied = *operationID;
      continue;
    }
    const std::optional<PluginLifecycleOperation> plugin =
        readableRecord(fileManager, folder / PluginLifecycleManager::journalFileName, decodePluginOperation);
    // A record that does not decode, or a folder whose operation died before writing one, names no plan:
    // recovery removes the one and names the other, and neither keeps any plan from being discarded.
    if (!plugin || plugin->planID != planID) continue;
    const std::string_view state = plugin->state;
    if (PluginOperationState::isUnfinished(state)) throw FileTransactionError::interruptedWrite(folder.string());
    if (PluginOperationState::spentPlan(state)) applied = *operationID;
  }
  return applied;
}

void LumarcService::discardPlan(const Uuid& planID, const std::string& digest) const {
  const DataRootLock held(dataRoot());
  const StoredDeploymentPlan stored = planStore_.load(planID);
  if (stored.plan.digest != digest) throw DeploymentPlanStoreError::digestMismatch();
  std::vector<Path> undecoded;
  if (stored.approvalState == DeploymentApprovalState::approved) {
    // An operation that ended without making the change (refused, rolled back, the files kept as they are)
    // keeps its own record: its journal and backups, never the plan's. One that made the change and died
    // before it marked the plan is marked now, as recovery would, and the plan stays as the applied one.
    if (const std::optional<Uuid> applied = finishedOperationOfPlan(planID, &undecoded)) {
      markFinishedApply(stored, *applied, held);
      throw DeploymentPlanStoreError::alreadyApplied(planID.string());
    }
  }
  // A journal that does not decode now may be made whole later (restored from a backup) and name this plan:
  // its operation is then rolled back, never finished, since the user discarded the plan it carries out.
  for (const Path& folder : undecoded) {
    ignoringOrdinaryErrors([&] { executor_.noteDiscardedPlan(folder.filename().string(), planID); });
  }
  planStore_.discard(planID, digest, held);
  // Only the folder the planners stage into for this plan; a record naming another place is not followed.
  const Path staging = paths_.stagingRoot() / planID.string();
  if (FileManager::standardize(Path(stored.stagingPath)) != FileManager::standardize(staging)) return;
  // A folder left behind belongs to no stored plan, and the sweep removes it in time.
  ignoringOrdinaryErrors([&] { executor_.fileManager().removeIfPresent(staging); });
}

}  // namespace lumarc
