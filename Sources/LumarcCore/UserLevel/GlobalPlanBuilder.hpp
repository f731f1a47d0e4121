#pragma once

// GlobalPlanBuilder assembles one user-level plan (deploy, restore, undo) for one planning call: it owns the
// plan's staging folder <data root>/staging/<PLAN ID>, records every file state it looks at as an observation,
// stages new content, collects the changes, and at the end stages the new state file as the last change,
// computes the digest, validates and stores the plan as pending. It never touches the user's files.
//
// Lifecycle: constructed (skills root validated, staging folder created, state file observed) -> collecting
// (observe, write, staged + append, registerBaseline) -> finished (plan stored) or abandoned. Whatever way the
// planning call leaves, the builder removes what it created unless the plan was stored: its staging folder
// and the baseline copies registered with it. This happens in cleanup() and, at the latest, when the builder
// is destroyed, so no error path can forget it. A stored plan keeps both: apply needs the staging folder, and
// restore and undo need the baselines.
//
// Every change and observation is relative to the host's transaction root and has no scope. A path observed
// twice must show the same content both times (PLAN_STALE with its relative path otherwise), so a plan covers
// exactly the states it was computed from; the digest covers every observation, sorted by relative path.
//
// Errors pass through unchanged from the manager's checks and hashes, the file system, validate() and the
// plan store; the builder raises FileTransactionError::staleFile itself.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Transactions/DeploymentPlan.hpp"
#include "LumarcCore/Transactions/PlanStore.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationManager.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

class GlobalPlanBuilder {
 public:
  // The one warning every user-level plan carries.
  static constexpr std::string_view kScopeWarning = "此操作影响当前用户在该 AI 工具中的全部项目。";
  // Added when the host's folders share no folder below "/" with the data root, so the plan's root is "/".
  static constexpr std::string_view kFileSystemRootWarning =
      "此计划以文件系统根目录 / 为事务根目录：该 AI 工具的配置目录与鸾匣数据目录不在同一主目录下。";
  static constexpr std::string_view kStateSummary = "保存全局配置与本机管理归属";

  // Validates the skills root (and that the paths the state records are UTF-8), creates the staging folder and
  // observes the state file. Nothing is left on disk when this throws.
  GlobalPlanBuilder(const GlobalConfigurationManager& manager, MCPHost host, std::string action);
  ~GlobalPlanBuilder();
  GlobalPlanBuilder(const GlobalPlanBuilder&) = delete;
  GlobalPlanBuilder& operator=(const GlobalPlanBuilder&) = delete;

  const GlobalConfigurationManager& manager() const noexcept { return manager_; }
  MCPHost host() const noexcept { return host_; }
  const std::string& action() const noexcept { return action_; }
  const Uuid& id() const noexcept { return id_; }
  const Path& root() const noexcept { return root_; }
  const Path& stage() const noexcept { return stage_; }
  const std::vector<PlannedChange>& changes() const noexcept { return changes_; }
  const std::map<std::string, PlannedObservation>& observations() const noexcept { return observations_; }
  const std::vector<Path>& newBaselines() const noexcept { return newBaselines_; }
  bool saved() const noexcept { return saved_; }

  // Checks the path against the root, hashes it and records the observation; returns the hash.
  std::optional<std::string> observe(const Path& url);
  // PLAN_STALE unless the state file observed at construction is exactly encode(state) (absent for none).
  void requireState(const std::optional<GlobalConfigurationState>& state) const;
  // <stage>/<relative path of url>
  Path staged(const Path& url) const;
  // Adds the change for content the caller staged (or a removal); nothing when both hashes are absent or equal.
  void append(const Path& url, const std::optional<std::string>& before, const std::optional<std::string>& after,
              std::string summary);
  // Observes the path and stages `data` as its new content (a replaced file's permission bits kept), or plans
  // its removal when `data` is absent; adds the change as append() does.
  void write(const std::optional<std::string>& data, const Path& url, std::string summary);
  // A note for the reviewer, after the plan's fixed ones.
  void note(std::string text) { notes_.push_back(std::move(text)); }
  // A baseline copy this build is about to make: removed with the staging folder unless the plan is stored.
  void registerBaseline(const Path& baseline);
  // Stages the state file as the last change, validates, digests and stores the plan. Once only.
  StoredDeploymentPlan finish(const GlobalConfigurationState& state);
  // Removes the staging folder and the registered baselines unless the plan was stored; failures are ignored.
  void cleanup() noexcept;

  std::string relativePath(const Path& url) const { return GlobalConfigurationManager::rootRelativePath(url, root_); }

 private:
  GlobalConfigurationManager manager_;
  MCPHost host_;
  std::string action_;
  Uuid id_;
  Path root_;
  Path stage_;
  std::vector<PlannedChange> changes_;
  std::vector<std::string> notes_;
  std::map<std::string, PlannedObservation> observations_;  // by relative path
  std::vector<Path> newBaselines_;
  bool saved_ = false;
};

}  // namespace lumarc
