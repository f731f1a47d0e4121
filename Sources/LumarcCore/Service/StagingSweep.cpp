/*
 * Decides for each plan folder under the staging root whether it stays whole, is cut down to the
 * files an undo still reads, or goes. The sweep lists the folders, skips those the caller keeps
 * and judges the others one at a time from the stored plan: none found, not applied, or applied.
 * The plans named by unfinished journals come in as a callback, so the journals are read only when
 * a folder would otherwise be touched, and one successful read serves the rest of the run. An
 * ordinary error while judging a folder ends the work on that folder alone.
 */
#include "LumarcCore/Service/StagingSweep.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "LumarcCore/Support/OrdinaryErrors.hpp"
#include "LumarcCore/Transactions/DeploymentPlan.hpp"
#include "LumarcCore/Transactions/FileTransactionJournal.hpp"

namespace lumarc {
namespace {

constexpr mode_t kNewHostFileMode = 0600;

// Removes everything below `folder` except the files named by `kept` (relative paths) and the folders leading
// to them. Links are removed, never followed.
void removeAllBut(const FileManager& fileManager, const Path& folder, const std::set<std::string>& kept,
                  const std::string& prefix) {
  for (const DirectoryEntry& entry : fileManager.listEntries(folder)) {
    const std::string relative = prefix + entry.name;
    // The type counts as well as the name: a link or folder now standing at a kept path is not the
    // staged file, and is removed.
    if (kept.contains(relative) && entry.type == FileType::regular) continue;
    // The slash ends the match at a path component: with "rules/main.md" kept, "rules" leads to it
    // and "rules-old" does not. The recursion then passes "rules/" as prefix, so "main.md" is
    // compared as "rules/main.md".
    const bool leadsToKept = std::any_of(kept.begin(), kept.end(), [&](const std::string& path) {
      return path.starts_with(relative + "/");
    });
    if (leadsToKept && entry.type == FileType::directory) {
      removeAllBut(fileManager, folder / entry.name, kept, relative + "/");
    } else {
      fileManager.removeItem(folder / entry.name);
    }
  }
}

}  // namespace

mode_t stagedHostFileMode(const FileManager& fileManager, const Path& hostFile) {
  const FileInfo info = fileManager.statInfo(hostFile);
  // The mask drops the set-user-ID, set-group-ID and sticky bits. Whatever is not a regular file,
  // a folder included, gets the private mode too.
  return info.type == FileType::regular ? static_cast<mode_t>(info.permissions & 0777) : kNewHostFileMode;
}

StagingSweep::StagingSweep(LumarcRuntimePaths paths, DeploymentPlanStore planStore,
                           const GlobalConfigurationManager& userLevel, FileManager fileManager)
    : paths_(std::move(paths)),
      planStore_(std::move(planStore)),
      userLevel_(userLevel),
      fileManager_(std::move(fileManager)) {}

std::vector<Uuid> StagingSweep::sweep(const DataRootLock& held, const std::vector<Uuid>& kept,
                                      const std::optional<std::set<Uuid>>& unfinishedPlans) const {
  held.requireGuarding(paths_.applicationSupportRoot());
  // Read once, and only when some folder would go: most sweeps remove nothing.
  std::optional<std::set<Uuid>> unfinished = unfinishedPlans;
  std::vector<Uuid> swept;
  for (const Uuid& planID : planFolders()) {
    if (std::find(kept.begin(), kept.end(), planID) != kept.end()) continue;
    // Fills the set on first use. If reading the operations folder throws, the set stays unset,
    // the folder in hand is left alone and the next folder tries again.
    const auto namedByUnfinishedJournal = [&] {
      if (!unfinished) unfinished = unfinishedJournalPlans();
      return unfinished->contains(planID);
    };
    // Set only when sweepFolder returns, so a folder whose removal failed halfway is not reported
    // as swept.
    bool removed = false;
    ignoringOrdinaryErrors(
        [&] { removed = sweepFolder(planID, paths_.stagingRoot() / planID.string(), namedByUnfinishedJournal); });
    if (removed) swept.push_back(planID);
  }
  return swept;
}

std::set<Uuid> StagingSweep::unfinishedJournalPlans() const {
  std::set<Uuid> plans;
  const Path operations = paths_.operationsRoot();
  if (fileManager_.lstatInfo(operations).type != FileType::directory) return plans;
  // A failure to list is not caught here. It must reach the guard in sweep: an empty set would
  // read as "no unfinished journal" and let folders go.
  for (const std::string& name : fileManager_.listNames(operations)) {
    const std::optional<Uuid> operationID = Uuid::parse(name);
    if (!operationID || operationID->string() != name) continue;
    // A journal that cannot be read names no plan here; recovery reports it.
    ignoringOrdinaryErrors([&] {
      const Path journalPath = operations / name / "journal.json";
      if (fileManager_.lstatInfo(journalPath).type != FileType::regular) return;
      const FileTransactionJournal journal = decodeFileTransactionJournal(fileManager_.readFile(journalPath));
      if (journal.state.isUnfinished()) plans.insert(journal.planID);
    });
  }
  return plans;
}

std::vector<StoredDeploymentPlan> StagingSweep::expiredApproved() const {
  std::vector<StoredDeploymentPlan> plans;
  // Taken once, so that every plan is measured against the same instant.
  const Date now = planStore_.clock()();
  for (const Uuid& planID : planFolders()) {
    ignoringOrdinaryErrors([&] {
      StoredDeploymentPlan stored = planStore_.load(planID);
      if (stored.approvalState == DeploymentApprovalState::approved && stored.isExpired(now)) {
        plans.push_back(std::move(stored));
      }
    });
  }
  return plans;
}

std::vector<Uuid> StagingSweep::planFolders() const {
  const Path root = paths_.stagingRoot();
  std::vector<DirectoryEntry> entries;
  if (fileManager_.lstatInfo(root).type != FileType::directory) return {};
  if (!ignoringOrdinaryErrors([&] { entries = fileManager_.listEntries(root); })) return {};
  std::vector<Uuid> planIDs;
  for (const DirectoryEntry& entry : entries) {
    const std::optional<Uuid> planID = Uuid::parse(entry.name);
    // Parsing alone is not enough: the name must equal the identifier's own spelling, because the
    // folder's path is later rebuilt from the identifier.
    if (!planID || planID->string() != entry.name || entry.type != FileType::directory) continue;
    planIDs.push_back(*planID);
  }
  return planIDs;
}

// Returns true when the folder was removed or cut down, false when it was left. Anything thrown
// here leaves the decision to a later sweep.
bool StagingSweep::sweepFolder(const Uuid& planID, const Path& folder,
                               const std::function<bool()>& namedByUnfinishedJournal) const {
  const Date now = planStore_.clock()();
  std::optional<StoredDeploymentPlan> stored;
  try {
    stored = planStore_.load(planID);
  } catch (const DeploymentPlanStoreError& error) {
    if (error.kind() != DeploymentPlanStoreError::Case::planNotFound) return false;  // unreadable: not ours to judge
  }
  // A plan that records another staging path does not own this folder, which is then judged by age
  // like one without a plan. Standardizing both sides keeps a mere difference in spelling from
  // looking like another path.
  if (!stored || FileManager::standardize(Path(stored->stagingPath)) != FileManager::standardize(folder)) {
    const std::int64_t age = now.time_since_epoch().count() - fileManager_.lstatInfo(folder).modificationSeconds;
    // The limit is 86400 seconds: a folder aged 86399 stays, one aged exactly 86400 may go. A
    // modification time in the future gives a negative age, so that folder stays.
    if (age < std::chrono::duration_cast<std::chrono::seconds>(kOrphanAge).count()) return false;
    if (namedByUnfinishedJournal()) return false;
    fileManager_.removeItem(folder);
    return true;
  }

  if (stored->approvalState != DeploymentApprovalState::applied) {
    // Expiry is tested first, so a plan still in force never causes the journals to be read.
    if (!stored->isExpired(now) || namedByUnfinishedJournal()) return false;
    fileManager_.removeItem(folder);
    return true;
  }
  // Expiry no longer matters for an applied plan; from here only recovery and undo can still need
  // the folder.
  if (namedByUnfinishedJournal()) return false;
  // An operation marked applied by a recovery, not by its apply, has no copy of its rules text yet.
  if (planTypeOf(stored->plan) == kPlanTypeGlobalConfiguration && stored->operationID) {
    // Must come before any removal, since this folder is the source of the copy. If the copy
    // fails, the whole folder stays.
    if (!ignoringOrdinaryErrors([&] { userLevel_.keepWrittenRules(stored->plan, folder, *stored->operationID); }))
      return false;
  }
  const std::vector<std::string> kept = undoReads(*stored);
  if (kept.empty()) {
    fileManager_.removeItem(folder);
    return true;
  }
  // The folder itself remains with its kept files, so later sweeps report this plan again, even
  // with nothing left to remove, until the operation can no longer be undone.
  removeAllBut(fileManager_, folder, std::set<std::string>(kept.begin(), kept.end()), "");
  return true;
}

// An empty result lets the caller delete the whole folder, so it is returned only for a plan
// without undoable user-level content; a failure to read the history throws instead and leaves the
// folder.
std::vector<std::string> StagingSweep::undoReads(const StoredDeploymentPlan& stored) const {
  const DeploymentPlan& plan = stored.plan;
  if (planTypeOf(plan) != kPlanTypeGlobalConfiguration || !stored.operationID || !plan.metadata) return {};
  const auto hostValue = plan.metadata->find("globalHost");
  if (hostValue == plan.metadata->end()) return {};
  const std::optional<MCPHost> host = parseMCPHost(hostValue->second);
  if (!host) return {};

  const std::vector<GlobalOperationRecord> records = userLevel_.history(*host);
  const auto record = std::find_if(records.begin(), records.end(), [&](const GlobalOperationRecord& candidate) {
    return candidate.id() == *stored.operationID;
  });
  if (record == records.end() || !record->canUndo) return {};
  // Journal steps name files relative to the host's transaction root, so the rules file is put in
  // the same form before comparing. The caller looks up the same relative path inside the staging
  // folder.
  const std::string rules = GlobalConfigurationManager::rootRelativePath(
      userLevel_.locations.rulesURL(*host), userLevel_.locations.transactionRoot(*host));
  std::vector<std::string> reads;
  for (const FileTransactionStep& step : record->journal.steps) {
    if (step.relativePath == rules && step.afterHash) reads.push_back(step.relativePath);
  }
  return reads;
}

}  // namespace lumarc
