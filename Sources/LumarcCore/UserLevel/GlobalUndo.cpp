/*
 * Plans the reversal of one journaled operation by swapping each step's before and after hashes.
 * makeUndoPlan first recovers the earlier state from the state file's backup and requires the
 * present state file to be the one the operation left. The remaining steps go to undoRules, which
 * merges later edits, or to undoSkill, which demands an unchanged skill; both add to the shared
 * builder. Resources the operation did not touch are checked against the earlier state, and
 * finish() stages that state last. keepWrittenRules saves, before the operation commits, the rules
 * text that writtenRules reads later.
 */
#include <algorithm>
#include <set>

#include "LumarcCore/Records/DeploymentError.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Support/DataRootFolders.hpp"
#include "LumarcCore/Support/RegularFileRead.hpp"
#include "LumarcCore/Transactions/FileTransactionJournal.hpp"
#include "LumarcCore/Transactions/PlanStore.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationError.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationManager.hpp"
#include "LumarcCore/UserLevel/GlobalPlanBuilder.hpp"
#include "LumarcCore/UserLevel/GlobalRuleEditing.hpp"

// The plan that takes back one applied user-level operation, from the backups the executor kept for it and the
// rules text its plan staged.

namespace lumarc {

namespace {

constexpr std::string_view kUndoSkillSummary = "撤销此次全局技能变更";
constexpr std::string_view kUndoRulesSummary = "撤销此次规则变更，保留块外编辑";

// Where the executor kept what a step of the operation replaced or removed.
Path backupOf(const GlobalConfigurationManager& manager, const FileTransactionJournal& journal,
              const std::string& relativePath) {
  return GlobalConfigurationManager::appendRelative(manager.operationsRoot() / journal.operationID.string() / "backup",
                                                    relativePath);
}

struct Undo {
  const GlobalConfigurationManager& manager;
  GlobalPlanBuilder& builder;
  const FileTransactionJournal& journal;

  Path backupURL(const std::string& relativePath) const { return backupOf(manager, journal, relativePath); }
};

// The exact text the undone operation wrote into the rules file ("" when it removed the file): the copy kept
// with the operation, else its plan's staging folder (an operation applied before copies were kept).
std::string writtenRules(const Undo& undo, const FileTransactionStep& step) {
  const GlobalConfigurationManager& manager = undo.manager;
  const StoredDeploymentPlan undone =
      DeploymentPlanStore(manager.paths.plansRoot(), manager.fileManager, manager.clock).load(undo.journal.planID);
  const Path staging = FileManager::standardize(undone.stagingPath);
  if (!FileManager::isStrictlyInside(staging, FileManager::standardize(manager.paths.stagingRoot()))) {
    throw DeploymentError::invalidPlan();
  }
  // A removal left no text: with the file still missing, undoRules passes "" as both current and
  // written, and GlobalRuleEditing::restore returns the original unchanged.
  if (!step.afterHash) return {};
  const Path kept = manager.writtenCopy(undo.journal.operationID, step.relativePath);
  // The hash the journal names decides which copy counts: a kept copy that differs is passed over
  // for the staged one, and if that differs too there is no text to compare later edits with.
  if (manager.hash(kept) == step.afterHash) return manager.fileManager.readFile(kept);
  const Path staged = GlobalConfigurationManager::appendRelative(staging, step.relativePath);
  if (manager.hash(staged) != step.afterHash) throw GlobalConfigurationError::baselineMissing();
  return manager.fileManager.readFile(staged);
}

void undoRules(const Undo& undo, const FileTransactionStep& step, const Path& rules) {
  const FileManager& fileManager = undo.manager.fileManager;
  const std::string written = writtenRules(undo, step);
  std::optional<std::string> original;
  // An absent beforeHash means the operation created the file, so original stays absent and
  // undoing untouched text removes the file. makeUndoPlan has checked the backup's hash before
  // this call.
  if (step.beforeHash) original = fileManager.readFile(undo.backupURL(step.relativePath));
  const std::string current = fileManager.exists(rules)
                                  ? readRegularFile(fileManager, rules, GlobalRuleEditing::kRulesFileByteLimit)
                                  : std::string();
  undo.builder.write(GlobalRuleEditing::restore(current, written, original, rules.string()), rules, std::string(kUndoRulesSummary));
}

void undoSkill(const Undo& undo, const FileTransactionStep& step, const Path& target,
               const std::optional<std::string>& current) {
  // Both sides may be absent, which matches for a skill the operation removed and nobody put back.
  // Example: the step went from b1 to a1; a current a1 is taken back to b1, while a current c1 is
  // a conflict, because skills have no block by which later edits could be merged.
  if (current != step.afterHash) throw FileTransactionError::rollbackConflict(target.string());
  if (step.beforeHash) {
    const Path staged = undo.builder.staged(target);
    undo.manager.fileManager.createDirectories(staged.parent_path());
    undo.manager.fileManager.copyItem(undo.backupURL(step.relativePath), staged, Durability::deferred);
  }
  undo.builder.append(target, current, step.beforeHash, std::string(kUndoSkillSummary));
}

// A resource the earlier state owns and the operation did not touch must still be as that state recorded it:
// the undone state would otherwise claim something that is no longer there.
void requireUntouchedIntact(const GlobalConfigurationManager& manager, GlobalPlanBuilder& builder, MCPHost host,
                            const std::string& key, const GlobalManagedResource& record) {
  const Path url(key);
  if (!manager.allowedResource(url, host)) throw DeploymentError::invalidPlan();
  const std::optional<std::string> current = builder.observe(url);
  // The rules file is compared by its block's body and a skill by its whole hash, the same two
  // measures restore() uses.
  if (url != manager.locations.rulesURL(host)) {
    if (current != record.hash) throw DeploymentError::managedSkillDrift(key);
    return;
  }
  if (!manager.fileManager.exists(url)) throw DeploymentError::managedRuleDrift(key);
  const std::optional<std::string> body = GlobalConfigurationManager::ruleBody(
      readRegularFile(manager.fileManager, url, GlobalRuleEditing::kRulesFileByteLimit), key);
  if (!body || SkillAssetCopier::sha256(*body) != record.hash) throw DeploymentError::managedRuleDrift(key);
}

}  // namespace

StoredDeploymentPlan GlobalConfigurationManager::makeUndoPlan(MCPHost host, const Uuid& operationID) const {
  loadState(host);
  const std::vector<GlobalOperationRecord> records = history(host);
  const auto record = std::find_if(records.begin(), records.end(),
                                   [&](const GlobalOperationRecord& candidate) { return candidate.id() == operationID; });
  if (record == records.end() || !record->canUndo) throw GlobalConfigurationError::staleOperation();
  const FileTransactionJournal& journal = record->journal;

  const Path root = locations.transactionRoot(host);
  const std::string stateRelative = rootRelativePath(locations.stateURL(host), root);
  const auto stateStep = std::find_if(journal.steps.begin(), journal.steps.end(),
                                      [&](const FileTransactionStep& step) { return step.relativePath == stateRelative; });
  if (stateStep == journal.steps.end()) throw GlobalConfigurationError::corruptState();

  GlobalConfigurationState previous;
  // There was no state file before the operation, so undoing it leads back to the empty state.
  if (!stateStep->beforeHash) {
    previous = emptyState(host);
  } else {
    const Path backup = backupOf(*this, journal, stateRelative);
    if (hash(backup) != stateStep->beforeHash) throw GlobalConfigurationError::baselineMissing();
    try {
      previous = json::parse(fileManager.readFile(backup)).get<GlobalConfigurationState>();
    } catch (const std::exception&) {  // unreadable or not a state
      throw GlobalConfigurationError::corruptState();
    }
  }

  GlobalPlanBuilder builder(*this, host, "undo");
  // The hash comes from the builder's own observation, so the value compared below is the one the
  // plan's digest covers.
  const auto observed = builder.observations().find(stateRelative);
  const std::optional<std::string> stateNow =
      observed == builder.observations().end() ? std::nullopt : observed->second.contentHash;
  // A later change of the state blocks this undo: if the operation left s1 and the file now hashes
  // to s2, its backups no longer describe the step back from the present.
  if (stateNow != stateStep->afterHash) throw GlobalConfigurationError::staleOperation();

  const Undo undo{*this, builder, journal};
  std::set<std::string> touched;
  for (const FileTransactionStep& step : journal.steps) {
    touched.insert(step.relativePath);
    // The state file counts as touched but is not undone here, since finish() stages it itself as
    // the last change.
    if (step.relativePath == stateRelative) continue;
    const Path target = appendRelative(root, step.relativePath);
    if (!allowedResource(target, host)) throw DeploymentError::invalidPlan();
    const std::optional<std::string> current = builder.observe(target);
    // Checked for rules and skills alike before the step stages anything, since undoRules and
    // undoSkill read the backup without hashing it again.
    if (step.beforeHash && hash(undo.backupURL(step.relativePath)) != step.beforeHash) {
      throw GlobalConfigurationError::baselineMissing();
    }
    if (target == locations.rulesURL(host)) {
      undoRules(undo, step, target);
    } else {
      undoSkill(undo, step, target, current);
    }
  }

  // If the earlier state owns A and B and the operation changed A alone, B is checked here. Its
  // observation also enters the plan's digest, so the plan is bound to the B it was computed from.
  for (const auto& [key, resource] : previous.managed) {
    if (!touched.contains(rootRelativePath(Path(key), root))) requireUntouchedIntact(*this, builder, host, key, resource);
  }
  return builder.finish(previous);
}

Path GlobalConfigurationManager::writtenCopy(const Uuid& operationID, std::string_view relativePath) const {
  return appendRelative(operationsRoot() / operationID.string() / "written", relativePath);
}

// Skills need no such copy, as undoSkill compares hashes; the rules text is kept because merging
// later edits needs the exact words written. A plan without a known globalHost is left alone.
void GlobalConfigurationManager::keepWrittenRules(const DeploymentPlan& plan, const Path& staging,
                                                  const Uuid& operationID) const {
  if (!plan.metadata) return;
  const auto hostValue = plan.metadata->find("globalHost");
  if (hostValue == plan.metadata->end()) return;
  const std::optional<MCPHost> host = parseMCPHost(hostValue->second);
  if (!host) return;
  const std::string rules = rootRelativePath(locations.rulesURL(*host), locations.transactionRoot(*host));
  for (const PlannedChange& change : plan.changes) {
    if (change.relativePath != rules || !change.afterHash) continue;
    const Path kept = writtenCopy(operationID, rules);
    // A repeated call for the same operation ends here when an earlier one finished its copy.
    if (hash(kept) == change.afterHash) return;
    const Path staged = appendRelative(staging, rules);
    // A staged file with another hash is not kept, because writtenRules would reject it by the
    // same comparison.
    if (hash(staged) != change.afterHash) return;
    createFoldersInDataRoot(fileManager, paths.applicationSupportRoot(), kept.parent_path());
    // What a copy cut short by a crash left there is not the text written.
    fileManager.removeIfPresent(kept);
    fileManager.copyFile(staged, kept);
    // Kept before the transaction that wrote it commits: on disk, name included, before the journal says so.
    fileManager.syncDirectory(kept.parent_path());
  }
}

}  // namespace lumarc
