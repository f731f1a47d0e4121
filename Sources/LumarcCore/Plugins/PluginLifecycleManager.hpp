#pragma once

// The plugin lifecycle: one action (install, update, enable, disable, uninstall) on one host plugin, carried
// out by the host's own program, never by writing the host's files.
//
// makePlan  checks the request, takes two fresh inventories (PluginInventoryManager.hpp) to find the one
// record
//           it means, refuses transitions that make no sense, insists on the user's confirmation before an
//           install or update, finds the host program (HostPrograms.hpp), and stores a pending
//           "plugin-lifecycle" plan whose one change points at the staged command file
//           `<stagingRoot>/<PLAN ID>/plugins/<safe id>-<scope>.json`; its metadata and digest pin the
//           command, the program's identity and the plugin's observed state. Nothing is installed or changed.
//           PluginLifecyclePlanning.cpp.
// execute   runs an approved plan once: proves the staged command is the planned one, reads the plugin's
// state
//           again and refuses a plan whose state changed, journals "applying", refuses (journal
//           "failed-before-launch") a program that is missing, not executable or no longer the planned file,
//           runs it through `commandRunner` (HostCommandRunner.hpp), reads the plugin back, decides the
//           outcome from exit status, time-out and read-back, and journals it with the output cut and
//           redacted. Never retries. PluginCommandExecution.cpp.
// journal   `<operationsRoot>/<OPERATION ID>/plugin-operation.json` (PluginOperationRecords.hpp): written
// before
//           the launch and once the outcome is known; loadOperation reads one back and
//           recoverInterruptedOperations marks those left unfinished ("applying", "executing") as
//           "uncertain-interrupted" without running anything. PluginOperationJournal.cpp.
//
// The manager is a value built with its folders; it keeps nothing between calls and takes no lock (the
// service facade holds the data-root lock around apply). Errors: PluginLifecycleError, the plan store's
// errors, and PlatformError for file-system failures.

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "LumarcCore/Plugins/HostCommandRunner.hpp"
#include "LumarcCore/Plugins/PluginInstallRecords.hpp"
#include "LumarcCore/Plugins/PluginInventory.hpp"
#include "LumarcCore/Plugins/PluginLifecycleError.hpp"
#include "LumarcCore/Plugins/PluginLifecycleRecords.hpp"
#include "LumarcCore/Plugins/PluginOperationRecords.hpp"
#include "LumarcCore/Support/Environment.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/IsoDate.hpp"
#include "LumarcCore/Support/Uuid.hpp"
#include "LumarcCore/Transactions/PlanStore.hpp"

namespace lumarc {

// The metadata keys of a plugin plan.
namespace PluginPlanMetadata {
inline constexpr std::string_view action = "pluginAction";
inline constexpr std::string_view host = "pluginHost";
inline constexpr std::string_view pluginID = "pluginID";
inline constexpr std::string_view scope = "pluginScope";
inline constexpr std::string_view expectedManifestDigest = "pluginExpectedManifestDigest";
inline constexpr std::string_view keepData = "pluginKeepData";
inline constexpr std::string_view riskAcknowledged = "pluginRiskAcknowledged";
inline constexpr std::string_view riskComponents = "pluginRiskComponents";
inline constexpr std::string_view beforeDigest = "pluginBeforeDigest";
inline constexpr std::string_view workingDirectory = "pluginWorkingDirectory";
inline constexpr std::string_view executable = "pluginExecutable";
// The planned program's identity (HostPrograms.hpp): the program planned is the program run.
inline constexpr std::string_view executableIdentity = "pluginExecutableIdentity";
inline constexpr std::string_view arguments = "pluginArguments";
inline constexpr std::string_view commandPreview = "pluginCommandPreview";
}  // namespace PluginPlanMetadata

// The note on every Codex uninstall plan, the plugin identifier between its two parts: `codex plugin remove`
// deletes the plugin's cache, the only place an install plan is made from, while the marketplace stays
// configured in Codex.
inline constexpr std::string_view kCodexUninstallNoteHead =
    "卸载后 Codex 会删除该插件的本地缓存，鸾匣之后无法再为它生成安装计划；插件市场仍保留在 Codex 配置中，"
    "可在终端运行 codex plugin add ";
inline constexpr std::string_view kCodexUninstallNoteTail = " 重新安装。";

class PluginLifecycleManager {
 public:
  static constexpr std::string_view journalFileName = "plugin-operation.json";

  // The three folders are standardised. The hosts' plugin roots are taken from `environment` over
  // `homeDirectory` (PluginHostRoots::inEnvironment). `commandRunner` defaults to HostCommandRunner's
  // built-in runner; `fallbackProgramFolders` to defaultFallbackProgramFolders(homeDirectory).
  PluginLifecycleManager(DeploymentPlanStore planStore, const Path& stagingRoot, const Path& operationsRoot,
                         const Path& homeDirectory, std::map<MCPHost, Path> executableOverrides = {},
                         std::map<std::string, std::string> environment = ::lumarc::processEnvironment(),
                         FileManager fileManager = {}, Clock clock = systemNow,
                         UuidGenerator idGenerator = Uuid::random, PluginCommandRunner commandRunner = {},
                         std::optional<std::vector<Path>> fallbackProgramFolders = std::nullopt);

  const Path& stagingRoot() const noexcept { return stagingRoot_; }
  const Path& operationsRoot() const noexcept { return operationsRoot_; }
  const Path& homeDirectory() const noexcept { return homeDirectory_; }
  const PluginHostRoots& hostRoots() const noexcept { return hostRoots_; }

  // ---- planning ----
  // Throws PluginLifecycleError (which one is decided by the order of the checks), the plan store's errors or
  // PlatformError. A failure after the staging folder was made removes it again; no plan is stored then.
  StoredDeploymentPlan makePlan(const PluginLifecycleRequest& request,
                                const std::optional<Path>& projectRoot = std::nullopt) const;

  // The steps of makePlan.
  PluginLifecycleScope resolvedScope(const PluginLifecycleRequest& request,
                                     const std::vector<PluginInventoryRecord>& candidates) const;
  Path workingDirectory(PluginLifecycleScope scope, const std::optional<Path>& projectRoot) const;
  const PluginInventoryRecord& selectRecord(const std::string& pluginID, MCPHost host,
                                            PluginLifecycleScope scope,
                                            const std::optional<std::string>& expectedManifestDigest,
                                            const std::vector<PluginInventoryRecord>& records) const;
  static void validateTransition(const PluginInventoryRecord& record, PluginLifecycleAction action);
  // The digest of a plugin plan from the plan alone: its selection (host, plugin, action, scope, expected
  // manifest digest) is read back from the metadata the plan carries.
  static std::string planDigest(const DeploymentPlan& plan);
  Path resolveExecutable(MCPHost host) const;
  static PluginLifecycleObservation observation(const PluginInventoryRecord& record,
                                                const std::string& pluginID, PluginLifecycleScope scope);
  // Letters and digits (Unicode), ".", "_" and "-" kept, anything else "-"; at most 120 characters.
  static std::string safePathComponent(const std::string& pluginID);
  static std::vector<std::string> warnings(const PluginInventoryRecord& record, PluginLifecycleScope scope,
                                           const PluginLifecycleCommand& command,
                                           const std::vector<std::string>& executableComponents);

  // ---- execution ----
  // Throws PluginLifecycleError (stagedCommandInvalid, stateChanged, versionAmbiguous, commandLaunchFailed)
  // or the PlatformError of a failed journal write. Blocks while the host program runs.
  PluginLifecycleExecution execute(const StoredDeploymentPlan& stored) const;
  // The staged command, proven to be the one the plan describes.
  PluginLifecycleCommand stagedCommand(const StoredDeploymentPlan& stored) const;
  // The plugin as the inventory shows it now (the absent observation when it shows nothing).
  PluginLifecycleObservation currentObservation(MCPHost host, const std::string& pluginID,
                                                PluginLifecycleScope scope,
                                                const std::optional<std::string>& expectedManifestDigest,
                                                const Path& workingDirectory) const;
  // The child's environment (hostProcessEnvironment over this manager's environment and home folder), without
  // CODEX_HOME or CLAUDE_CONFIG_DIR where the value counts as unset here: the host program works in the root
  // the inventory reads.
  std::map<std::string, std::string> processEnvironment(const Path& executable) const;
  // The built-in runner with its defaults (120 s, then TERM and KILL after 5 s; 65536 bytes a stream); the
  // runner a manager uses when it is given none.
  static PluginCommandOutput runProcess(const Path& executable, const std::vector<std::string>& arguments,
                                        const Path& workingDirectory,
                                        const std::map<std::string, std::string>& environment);

  // ---- journal ----
  Path journalPath(const Uuid& operationID) const;
  // Creates the operation folder when missing and replaces the journal atomically. Throws PlatformError.
  void write(const PluginLifecycleOperation& operation) const;
  // Throws operationNotFound (no journal) or operationCorrupt (unreadable or undecodable).
  PluginLifecycleOperation loadOperation(const Uuid& operationID) const;
  // The identifiers of the journals it marked, in listing order. Throws PlatformError when the operations
  // folder cannot be listed or a journal cannot be written back (those marked before stay marked). The
  // folders of `transactionOperations` hold a file transaction's journal, read already: not looked into.
  std::vector<Uuid> recoverInterruptedOperations(const std::set<Uuid>& transactionOperations = {}) const;

 private:
  PluginInventorySnapshot inventory(const std::optional<Path>& projectRoot) const;
  // A Claude Code record fits a scope when it names that scope, or names none of the three and is not
  // installed (a cached copy); for Codex every record fits.
  static bool fitsScope(const PluginInventoryRecord& record, PluginLifecycleScope scope);

  Path stagingRoot_;
  Path operationsRoot_;
  Path homeDirectory_;
  PluginHostRoots hostRoots_;
  DeploymentPlanStore planStore_;
  std::map<MCPHost, Path> executableOverrides_;
  std::map<std::string, std::string> environment_;
  FileManager fileManager_;
  Clock clock_;
  UuidGenerator idGenerator_;
  PluginCommandRunner commandRunner_;
  std::vector<Path> fallbackProgramFolders_;
};

}  // namespace lumarc
