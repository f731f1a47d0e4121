/*
 * Collects the observations, staged content and changes of one user-level plan and stores them as
 * a unit. Construction makes the staging folder and observes the state file; the caller then
 * checks that observation with requireState, adds its changes, and calls finish once. Observing a
 * path records its hash, and seeing another hash later in the same planning ends it as stale.
 * Until the plan is stored, the builder owns the staging folder and the registered baselines, and
 * its destructor removes them.
 */
#include "LumarcCore/UserLevel/GlobalPlanBuilder.hpp"

#include <cassert>
#include <set>
#include <utility>

#include "LumarcCore/Records/DeploymentError.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Transactions/FileTransactionJournal.hpp"
#include "LumarcCore/Support/DataRootFolders.hpp"
#include "LumarcCore/Support/PathRemovalGuard.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

GlobalPlanBuilder::GlobalPlanBuilder(const GlobalConfigurationManager& manager, MCPHost host, std::string action)
    : manager_(manager), host_(host), action_(std::move(action)), id_(manager.idGenerator()) {
  const GlobalConfigurationLocations& locations = manager_.locations;
  manager_.validateSkillsRoot(host_);
  // The state records both paths as text: one that is not UTF-8 could never be written into it.
  for (const Path& recorded : {locations.skillsRoot(host_), locations.rulesURL(host_)}) {
    if (!text::isValidUtf8(recorded.string())) throw DeploymentError::pathOutsideRoot(recorded.string());
  }
  root_ = locations.transactionRoot(host_);
  stage_ = manager_.paths.stagingRoot() / id_.string();
  createFoldersInDataRoot(manager_.fileManager, manager_.paths.applicationSupportRoot(), stage_);
  // A constructor that throws never reaches the destructor, so this guard removes the folder if
  // observing the state file fails.
  PathRemovalGuard stageGuard(manager_.fileManager, stage_);
  observe(locations.stateURL(host_));
  stageGuard.dismiss();
}

GlobalPlanBuilder::~GlobalPlanBuilder() { cleanup(); }

std::optional<std::string> GlobalPlanBuilder::observe(const Path& url) {
  manager_.check(url, root_);
  std::optional<std::string> hash = manager_.hash(url);
  std::string relative = relativePath(url);
  // A path may be observed repeatedly, as the rules file is by the planner and again by write. The
  // first hash stands, and a different one means the file changed in between.
  if (const auto found = observations_.find(relative); found != observations_.end()) {
    if (found->second.contentHash != hash) throw FileTransactionError::staleFile(relative);
    return hash;
  }
  observations_.emplace(relative, PlannedObservation(relative, hash));
  return hash;
}

void GlobalPlanBuilder::requireState(const std::optional<GlobalConfigurationState>& state) const {
  const std::string relative = relativePath(manager_.locations.stateURL(host_));
  std::optional<std::string> expected;
  // Catches a state file that changed between loading and the builder's first observation. It
  // relies on encode giving back the very bytes that were written; without a state, only an absent
  // file matches.
  if (state) expected = SkillAssetCopier::sha256(GlobalConfigurationManager::encode(*state));
  std::optional<std::string> recorded;
  if (const auto found = observations_.find(relative); found != observations_.end()) {
    recorded = found->second.contentHash;
  }
  if (expected != recorded) throw FileTransactionError::staleFile(relative);
}

// The staging folder mirrors the root: a target "skills/a" below the root is staged as "skills/a"
// below stage_.
Path GlobalPlanBuilder::staged(const Path& url) const { return Path(stage_.string() + "/" + relativePath(url)); }

void GlobalPlanBuilder::append(const Path& url, const std::optional<std::string>& before,
                               const std::optional<std::string>& after, std::string summary) {
  // An unchanged resource, or one absent both before and after, yields no change, though its
  // observation stays in the plan. Otherwise no hash before means "add", no hash after means
  // "remove", and two different hashes mean "update".
  if (before == after) return;
  const char* action = !before ? "add" : !after ? "remove" : "update";
  changes_.emplace_back(action, relativePath(url), before, after, std::move(summary));
}

void GlobalPlanBuilder::write(const std::optional<std::string>& data, const Path& url, std::string summary) {
  const std::optional<std::string> before = observe(url);
  // Without data the target is to be removed: nothing is staged and the hash after stays empty.
  std::optional<std::string> after;
  if (data) {
    const Path target = staged(url);
    manager_.fileManager.createDirectories(target.parent_path());
    // A replaced file keeps its permission bits: a host's rules file may be private.
    std::optional<mode_t> permissions;
    if (before) {
      // Looked up without following a link, so a link's target does not lend its permissions to
      // the new file.
      const FileInfo current = manager_.fileManager.lstatInfo(url);
      if (current.type == FileType::regular) permissions = current.permissions;
    }
    manager_.fileManager.writeAtomically(target, *data, permissions);
    after = SkillAssetCopier::sha256(*data);
  }
  append(url, before, after, std::move(summary));
}

void GlobalPlanBuilder::registerBaseline(const Path& baseline) { newBaselines_.push_back(baseline); }

StoredDeploymentPlan GlobalPlanBuilder::finish(const GlobalConfigurationState& state) {
  assert(!saved_ && "a plan is finished once");
  // Comes before the changes and observations are copied into the plan, since it adds to both; it
  // also puts the state file last among the changes.
  write(GlobalConfigurationManager::encode(state), manager_.locations.stateURL(host_), std::string(kStateSummary));

  DeploymentPlan plan;
  plan.id = id_;
  plan.projectPath = root_.string();
  plan.createdAt = manager_.clock();
  plan.changes = changes_;
  plan.warnings.emplace_back(kScopeWarning);
  if (root_ == Path("/")) plan.warnings.emplace_back(kFileSystemRootWarning);
  plan.warnings.insert(plan.warnings.end(), notes_.begin(), notes_.end());
  plan.isApplied = false;
  plan.metadata = std::map<std::string, std::string>{{"planType", std::string(kPlanTypeGlobalConfiguration)},
                                                     {"globalHost", std::string(toString(host_))},
                                                     {"globalAction", action_},
                                                     {"globalSkillsRoot", state.skillsPath}};
  std::vector<PlannedObservation> sorted;
  sorted.reserve(observations_.size());
  for (const auto& [relative, observation] : observations_) sorted.push_back(observation);
  plan.observations = std::move(sorted);
  // Computed once the fields it covers are filled in; changing one of them afterwards would leave
  // the digest wrong. The check that follows keeps an unsound plan out of the store.
  plan.digest = GlobalConfigurationManager::planDigest(plan);
  manager_.validate(plan);

  // Staged copies and links are written without a flush of their own; they are on disk before the stored plan
  // can send anyone to them. One sync per file system.
  std::set<dev_t> synced;
  for (const Path& folder : {stage_, manager_.versionsRoot()}) {
    const FileInfo info = manager_.fileManager.statInfo(folder);
    // When both folders lie on one device, the second insert fails and that file system is synced
    // once. A path that is not a directory is skipped.
    if (info.type == FileType::directory && synced.insert(info.device).second) {
      manager_.fileManager.syncFileSystem(folder);
    }
  }

  const DeploymentPlanStore store(manager_.paths.plansRoot(), manager_.fileManager, manager_.clock);
  StoredDeploymentPlan stored = store.save(plan, stage_.string());
  // Set only after save has returned: if it throws, the destructor still clears up, and from here
  // on the stored plan needs the staged files.
  saved_ = true;
  return stored;
}

void GlobalPlanBuilder::cleanup() noexcept {
  if (saved_) return;
  // Each removal catches its own errors, so one that fails does not stop the rest, and nothing
  // escapes the destructor.
  const auto removeQuietly = [this](const Path& path) {
    try {
      manager_.fileManager.removeIfPresent(path);
    } catch (...) {  // NOLINT(bugprone-empty-catch): the error that ended the planning is what the caller sees
    }
  };
  removeQuietly(stage_);
  for (const Path& baseline : newBaselines_) removeQuietly(baseline);
}

}  // namespace lumarc
