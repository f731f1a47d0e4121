/*
 * Turns a request to install, update, enable, disable or uninstall a host plugin into a stored
 * deployment plan; the host command is prepared here but not run. makePlan validates the request,
 * scans the inventory once to settle the scope and again to pick the one record the plan is about.
 * It then freezes the host command, stages it as JSON and saves a plan whose metadata and digest
 * pin the observed state. The checks on request, scope, version and risk come before the staging
 * folder is created, so a request they refuse leaves no folder behind.
 */
#include <algorithm>
#include <set>

#include "LumarcCore/Plugins/HostPrograms.hpp"
#include "LumarcCore/Plugins/PluginInventoryManager.hpp"
#include "LumarcCore/Plugins/PluginLifecycleManager.hpp"
#include "LumarcCore/Support/PathRemovalGuard.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCore/Support/Text.hpp"
#include "LumarcCore/Transactions/DeploymentPlanDigest.hpp"

namespace lumarc {

namespace {

// Counted in bytes, which equals characters here because only ASCII passes the check.
constexpr std::size_t kMaxPluginIDLength = 200;
// Caps only the plugin part of the staged file name. A 200-character identifier loses its last 80
// characters there, while the command and the metadata keep it whole.
constexpr std::size_t kSafeComponentLength = 120;
// Compared with the record's component names by exact text. A match ends up in the approval error,
// the plan metadata and the warnings.
constexpr std::array<std::string_view, 5> kExecutableComponents = {
    PluginComponent::hooks, PluginComponent::commands, PluginComponent::mcp, PluginComponent::lsp,
    PluginComponent::userConfig};
// Named in the approval error when the record lists none of the components above, so that the user
// is still told what is being approved.
constexpr std::string_view kWholePackageItem = "宿主执行时解析的完整包";

// Plain range tests keep the result independent of the locale, and a negative char is simply
// rejected, where std::isalnum would need a cast first.
bool isAsciiAlphanumeric(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// "^[A-Za-z0-9][A-Za-z0-9._@:/+-]{0,199}$": never starts with "-" or ".", so no host program can read the
// identifier as an option.
bool isValidPluginID(std::string_view id) {
  // The empty test has to come first, because front() on an empty string is undefined.
  if (id.empty() || id.size() > kMaxPluginIDLength || !isAsciiAlphanumeric(id.front())) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return isAsciiAlphanumeric(c) || std::string_view("._@:/+-").find(c) != std::string_view::npos;
  });
}

// Enabling, disabling and uninstalling go ahead without the acknowledgement.
bool requiresConfirmation(PluginLifecycleAction action) {
  return action == PluginLifecycleAction::install || action == PluginLifecycleAction::update;
}

// The separator is added once the text is no longer empty: "a" and "b" with "," give "a,b", and an
// empty list gives an empty string.
std::string joined(const std::vector<std::string>& items, std::string_view separator) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : std::string(separator)) + item;
  return text;
}

// Works on its own copy, so the inventory record keeps its order.
std::vector<std::string> sorted(std::vector<std::string> values) {
  std::sort(values.begin(), values.end());
  return values;
}

// Everything the executor checks again before it runs the command, and what the window shows of it.
std::map<std::string, std::string> planMetadata(const PluginLifecycleCommand& command,
                                                const PluginLifecycleRequest& request,
                                                const std::vector<std::string>& executableComponents,
                                                const std::string& beforeDigest,
                                                const std::string& identity) {
  namespace Key = PluginPlanMetadata;
  // An absent manifest digest is stored as an empty string, which planDigest later reads as "any".
  // The before digest and the executable identity record what the plan was made against.
  return {
      {"planType", std::string(kPlanTypePluginLifecycle)},
      {std::string(Key::action), std::string(toString(command.action))},
      {std::string(Key::host), std::string(toString(command.host))},
      {std::string(Key::pluginID), command.pluginID},
      {std::string(Key::scope), std::string(toString(command.scope))},
      {std::string(Key::expectedManifestDigest), command.expectedManifestDigest.value_or("")},
      {std::string(Key::keepData), request.keepData ? "true" : "false"},
      {std::string(Key::riskAcknowledged), request.acknowledgeExecutableComponents ? "true" : "false"},
      {std::string(Key::riskComponents), joined(executableComponents, ",")},
      {std::string(Key::beforeDigest), beforeDigest},
      {std::string(Key::workingDirectory), command.workingDirectory},
      {std::string(Key::executable), command.executablePath},
      {std::string(Key::executableIdentity), identity},
      {std::string(Key::arguments), escapedArgumentList(command.arguments)},
      {std::string(Key::commandPreview), command.preview()},
  };
}

}  // namespace

// hostRoots_ and the default program folders are computed from homeDirectory_, and hostRoots_ also
// reads the environment parameter before it is moved away. Members are initialised in declaration
// order, so the class must declare homeDirectory_ ahead of both and hostRoots_ ahead of
// environment_. An empty command runner is replaced by runProcess. Absent fallback folders get the
// defaults, whereas a list that is present but empty stays empty.
PluginLifecycleManager::PluginLifecycleManager(DeploymentPlanStore planStore, const Path& stagingRoot,
                                               const Path& operationsRoot, const Path& homeDirectory,
                                               std::map<MCPHost, Path> executableOverrides,
                                               std::map<std::string, std::string> environment,
                                               FileManager fileManager, Clock clock,
                                               UuidGenerator idGenerator, PluginCommandRunner commandRunner,
                                               std::optional<std::vector<Path>> fallbackProgramFolders)
    : stagingRoot_(FileManager::standardize(stagingRoot)),
      operationsRoot_(FileManager::standardize(operationsRoot)),
      homeDirectory_(FileManager::standardize(homeDirectory)),
      hostRoots_(PluginHostRoots::inEnvironment(homeDirectory_, environment)),
      planStore_(std::move(planStore)),
      executableOverrides_(std::move(executableOverrides)),
      environment_(std::move(environment)),
      fileManager_(std::move(fileManager)),
      clock_(std::move(clock)),
      idGenerator_(std::move(idGenerator)),
      commandRunner_(commandRunner ? std::move(commandRunner) : PluginCommandRunner(runProcess)),
      fallbackProgramFolders_(fallbackProgramFolders ? std::move(*fallbackProgramFolders)
                                                     : defaultFallbackProgramFolders(homeDirectory_)) {}

// The order matters: scope decides the working folder, the folder decides what the second scan
// covers, and the selected record decides whether the action is allowed. Only then are the program
// resolved, the command built and files written. Throws PluginLifecycleError for a request it
// refuses.
StoredDeploymentPlan PluginLifecycleManager::makePlan(const PluginLifecycleRequest& request,
                                                      const std::optional<Path>& projectRoot) const {
  // Trimmed before the check because whitespace is not an allowed character; the trimmed form is
  // what the command and the plan carry.
  const std::string pluginID = text::trimWhitespaceAndNewlines(request.pluginID);
  if (!isValidPluginID(pluginID)) throw PluginLifecycleError::invalidPluginID(pluginID);
  validateHostSupport(request.host, request.action);
  std::optional<std::string> expectedDigest;
  if (request.expectedManifestDigest) {
    // Lower-cased because selectRecord compares digests as plain text. The error below still
    // quotes the digest as the caller wrote it.
    expectedDigest = text::asciiLowercased(text::trimWhitespaceAndNewlines(*request.expectedManifestDigest));
    if (!Sha256::isHexDigest(*expectedDigest)) {
      throw PluginLifecycleError::manifestDigestInvalid(*request.expectedManifestDigest);
    }
  }

  std::vector<PluginInventoryRecord> candidates;
  // This first scan has no project root and serves to find the plugin and its recorded scopes. The
  // loop binds to a member of the temporary snapshot, which keeps the snapshot alive, so matching
  // records can be moved out of it.
  for (PluginInventoryRecord& record : inventory(std::nullopt).records) {
    if (record.host == request.host && record.pluginID == pluginID) candidates.push_back(std::move(record));
  }
  // The plugin must show up in the scan without a project root, even when the request names
  // another scope.
  if (candidates.empty()) throw PluginLifecycleError::pluginNotFound(pluginID);
  const PluginLifecycleScope scope = resolvedScope(request, candidates);
  const Path workingFolder = workingDirectory(scope, projectRoot);

  // In user scope the working folder is the home directory, which must not be scanned as if it
  // were a project.
  const std::optional<Path> scanRoot =
      scope == PluginLifecycleScope::user ? std::nullopt : std::optional<Path>(workingFolder);
  // Kept in a named local because record below is a reference into its list and is used until the
  // warnings are built.
  const PluginInventorySnapshot snapshot = inventory(scanRoot);
  const PluginInventoryRecord& record =
      selectRecord(pluginID, request.host, scope, expectedDigest, snapshot.records);
  validateTransition(record, request.action);

  std::vector<std::string> executableComponents;
  // Keeps the order of the record, so the error, the metadata and the warning list the components
  // alike.
  for (const std::string& component : record.components) {
    if (std::find(kExecutableComponents.begin(), kExecutableComponents.end(), component) !=
        kExecutableComponents.end()) {
      executableComponents.push_back(component);
    }
  }
  // Thrown before any program is looked up or file written; the caller can ask the user and send
  // the request again with the acknowledgement set.
  if (requiresConfirmation(request.action) && !request.acknowledgeExecutableComponents) {
    throw PluginLifecycleError::riskApprovalRequired(
        pluginID, executableComponents.empty() ? std::vector<std::string>{std::string(kWholePackageItem)}
                                               : executableComponents);
  }
  const Path executable = resolveExecutable(request.host);
  // Empty only when the program vanished this very moment; execute() then refuses to run anything.
  const std::string identity = executableIdentity(fileManager_, executable).value_or("");

  PluginLifecycleCommand command;
  command.host = request.host;
  command.pluginID = pluginID;
  command.action = request.action;
  command.scope = scope;
  command.expectedManifestDigest = expectedDigest;
  command.workingDirectory = workingFolder.string();
  command.executablePath = executable.string();
  command.arguments = hostCommandArguments(request.host, request.action, pluginID, scope, request.keepData);
  command.keepData = request.keepData;
  // The clock is read once and the value reused for the plan, so the staged command and the plan
  // carry the same time.
  command.createdAt = clock_();
  // Its digest becomes the "before" side of the planned change and is repeated in the metadata.
  const PluginLifecycleObservation before = observation(record, pluginID, scope);

  const Uuid planID = idGenerator_();
  const Path stagingFolder = stagingRoot_ / planID.string();
  // Clears anything left under the same identifier, so the folder holds just the file written
  // below.
  if (fileManager_.exists(stagingFolder)) fileManager_.removeItem(stagingFolder);
  fileManager_.createDirectories(stagingFolder);
  // Stays armed until dismiss(), so an exception while writing or saving does not leave a
  // half-filled staging folder.
  PathRemovalGuard removeStaging(fileManager_, stagingFolder);

  // Serialised once, so the hash in the planned change covers exactly the bytes written to the
  // staged file.
  const std::string bytes = stagedCommandBytes(command);
  const std::string relativePath =
      "plugins/" + safePathComponent(pluginID) + "-" + std::string(toString(scope)) + ".json";
  fileManager_.createDirectories((stagingFolder / relativePath).parent_path());
  fileManager_.writeAtomically(stagingFolder / relativePath, bytes);

  const std::string actionName(toString(request.action));
  const PlannedChange change(actionName, relativePath, before.digest(), Sha256::hex(bytes),
                             std::string(displayName(request.action)) + "：" + command.preview());
  const std::map<std::string, std::string> metadata =
      planMetadata(command, request, executableComponents, before.digest(), identity);

  DeploymentPlan plan;
  plan.id = planID;
  plan.projectPath = command.workingDirectory;
  plan.createdAt = command.createdAt;
  plan.changes = {change};
  plan.warnings = warnings(record, scope, command, executableComponents);
  plan.metadata = metadata;
  // Has to follow the assignment of path, changes and metadata, because the digest is computed
  // from them.
  plan.digest = planDigest(plan);
  StoredDeploymentPlan stored = planStore_.save(plan, stagingFolder.string());
  // Only after a successful save does the folder belong to a stored plan and have to stay.
  removeStaging.dismiss();
  return stored;
}

// Needs nothing but the plan itself, so the digest can be recomputed from a stored plan and
// compared. The plan's id, creation time and warnings are not passed in directly, so a change to
// one of those fields alone leaves the digest as it was.
std::string PluginLifecycleManager::planDigest(const DeploymentPlan& plan) {
  // Missing metadata and a missing key both read as an empty string, so a plan of another shape
  // gives a different digest instead of an exception.
  const auto value = [&](std::string_view key) {
    if (!plan.metadata) return std::string();
    const auto found = plan.metadata->find(std::string(key));
    return found == plan.metadata->end() ? std::string() : found->second;
  };
  namespace Key = PluginPlanMetadata;
  const std::string expected = value(Key::expectedManifestDigest);
  // Takes the form "plugin:<host>:<id>:<action>:<scope>:<digest>", ending in "any" when no
  // manifest was pinned. Changing the layout changes the digest of every plugin plan.
  const std::string selectionKey = "plugin:" + value(Key::host) + ":" + value(Key::pluginID) + ":" +
                                   value(Key::action) + ":" + value(Key::scope) + ":" +
                                   (expected.empty() ? std::string("any") : expected);
  return calculatePlanDigest(plan.projectPath, "", plan.changes, {selectionKey}, plan.metadata,
                             plan.ownershipReceipt, plan.observations);
}

// Codex is limited to user scope. For other hosts an explicit scope wins, then the single scope
// found in the inventory, then user scope when no record names a readable one. Two different
// scopes are an error, so the caller has to choose.
PluginLifecycleScope PluginLifecycleManager::resolvedScope(
    const PluginLifecycleRequest& request, const std::vector<PluginInventoryRecord>& candidates) const {
  if (request.host == MCPHost::codex) {
    if (request.scope && *request.scope != PluginLifecycleScope::user) {
      throw PluginLifecycleError::scopeUnsupported("Codex Plugin 当前只按用户配置管理");
    }
    return PluginLifecycleScope::user;
  }
  if (request.scope) return *request.scope;
  // A set, so several versions recorded in the same scope count once and are not taken for
  // ambiguity.
  std::set<PluginLifecycleScope> scopes;
  for (const PluginInventoryRecord& record : candidates) {
    if (!record.scope) continue;
    if (const auto scope = parsePluginLifecycleScope(*record.scope)) scopes.insert(*scope);
  }
  if (scopes.size() > 1) throw PluginLifecycleError::scopeAmbiguous(request.pluginID);
  return scopes.empty() ? PluginLifecycleScope::user : *scopes.begin();
}

// User scope ignores projectRoot and runs from the home directory. The others need an existing
// folder, and links are resolved so that plan and command name the real location.
Path PluginLifecycleManager::workingDirectory(PluginLifecycleScope scope,
                                              const std::optional<Path>& projectRoot) const {
  if (scope == PluginLifecycleScope::user) return FileManager::resolve(homeDirectory_);
  if (!projectRoot) throw PluginLifecycleError::projectRootRequired();
  const Path resolved = FileManager::resolve(*projectRoot);
  bool isFolder = false;
  // A platform error during the check counts as "not a folder", so the caller gets the same
  // projectRootRequired error as for a missing path.
  try {
    isFolder = fileManager_.isDirectoryFollowingLinks(resolved);
  } catch (const PlatformError&) {
  }
  if (!isFolder) throw PluginLifecycleError::projectRootRequired();
  return resolved;
}

// Codex records fit whatever scope is passed, since resolvedScope has already limited that host to
// user scope.
bool PluginLifecycleManager::fitsScope(const PluginInventoryRecord& record, PluginLifecycleScope scope) {
  if (record.host == MCPHost::codex) return true;
  const std::optional<PluginLifecycleScope> recorded =
      record.scope ? parsePluginLifecycleScope(*record.scope) : std::nullopt;
  // A record without a readable scope fits only while it is not installed: a cached copy can go
  // into any scope, but an installed plugin of unknown scope must not be acted on as if it were in
  // this one.
  return recorded ? *recorded == scope : !record.installed;
}

// Returns a reference into records, so the caller must keep that list alive. It picks a record
// only when the choice is unique and otherwise throws.
const PluginInventoryRecord& PluginLifecycleManager::selectRecord(
    const std::string& pluginID, MCPHost host, PluginLifecycleScope scope,
    const std::optional<std::string>& expectedManifestDigest,
    const std::vector<PluginInventoryRecord>& records) const {
  std::vector<const PluginInventoryRecord*> matches;
  for (const PluginInventoryRecord& record : records) {
    if (record.host == host && record.pluginID == pluginID && fitsScope(record, scope))
      matches.push_back(&record);
  }
  if (matches.empty()) throw PluginLifecycleError::pluginNotFound(pluginID);
  const auto installedAmong = [](const std::vector<const PluginInventoryRecord*>& list) {
    std::vector<const PluginInventoryRecord*> installed;
    for (const PluginInventoryRecord* record : list) {
      if (record->installed) installed.push_back(record);
    }
    return installed;
  };
  const std::vector<const PluginInventoryRecord*> installed = installedAmong(matches);

  // Without a digest the installed version wins over cached copies: one installed and two cached
  // give the installed one, while none installed and two cached are ambiguous.
  if (!expectedManifestDigest) {
    if (installed.size() == 1) return *installed.front();
    if (installed.empty() && matches.size() == 1) return *matches.front();
    throw PluginLifecycleError::versionAmbiguous(pluginID);
  }
  std::vector<const PluginInventoryRecord*> digestMatches;
  for (const PluginInventoryRecord* record : matches) {
    // A record without a manifest digest never equals the expected text, so it cannot be picked
    // this way.
    if (record->manifestDigest == *expectedManifestDigest) digestMatches.push_back(record);
  }
  if (digestMatches.empty()) throw PluginLifecycleError::versionNotFound(pluginID, *expectedManifestDigest);
  const std::vector<const PluginInventoryRecord*> installedDigestMatches = installedAmong(digestMatches);
  // An installed match is preferred even if cached copies carry the same digest.
  if (installedDigestMatches.size() == 1) return *installedDigestMatches.front();
  if (installedDigestMatches.size() > 1) throw PluginLifecycleError::versionAmbiguous(pluginID);
  // A cached copy is chosen only when no version is installed in this scope.
  if (installed.size() == 1) throw PluginLifecycleError::versionNotFound(pluginID, *expectedManifestDigest);
  // No installed version has the digest at this point. Several installed versions, or several
  // cached copies sharing the digest, leave no single answer.
  if (installed.size() > 1 || digestMatches.size() > 1)
    throw PluginLifecycleError::versionAmbiguous(pluginID);
  return *digestMatches.front();
}

// Judges the action by the selected record, so a command that would change nothing, such as
// enabling an enabled plugin, is refused while planning.
void PluginLifecycleManager::validateTransition(const PluginInventoryRecord& record,
                                                PluginLifecycleAction action) {
  switch (action) {
    case PluginLifecycleAction::install:
      if (record.installed) throw PluginLifecycleError::pluginAlreadyInstalled(record.pluginID);
      return;
    case PluginLifecycleAction::update:
    case PluginLifecycleAction::uninstall:
      if (!record.installed) throw PluginLifecycleError::pluginNotInstalled(record.pluginID);
      return;
    case PluginLifecycleAction::enable:
      if (!record.installed) throw PluginLifecycleError::pluginNotInstalled(record.pluginID);
      // An unknown enabled state equals neither true nor false, so such a plugin may be both
      // enabled and disabled.
      if (record.enabled == true) throw PluginLifecycleError::pluginAlreadyEnabled(record.pluginID);
      return;
    case PluginLifecycleAction::disable:
      if (!record.installed) throw PluginLifecycleError::pluginNotInstalled(record.pluginID);
      if (record.enabled == false) throw PluginLifecycleError::pluginAlreadyDisabled(record.pluginID);
      return;
  }
}

Path PluginLifecycleManager::resolveExecutable(MCPHost host) const {
  return resolveHostExecutable(host, executableOverrides_, environment_, fallbackProgramFolders_,
                               fileManager_);
}

// Identifier and scope come from the caller because the record's own scope may be missing or
// unreadable.
PluginLifecycleObservation PluginLifecycleManager::observation(const PluginInventoryRecord& record,
                                                               const std::string& pluginID,
                                                               PluginLifecycleScope scope) {
  PluginLifecycleObservation observed;
  observed.host = record.host;
  observed.pluginID = pluginID;
  observed.scope = scope;
  observed.installed = record.installed;
  observed.enabled = record.enabled;
  observed.manifestDigest = record.manifestDigest;
  observed.sourceRevision = record.sourceRevision;
  observed.manifestPath = record.manifestPath;
  // Sorted because the digest depends on list order; otherwise the same plugin listed in another
  // order would look changed.
  observed.components = sorted(record.components);
  observed.risks = sorted(record.risks);
  observed.state = record.state;
  return observed;
}

// Turns the identifier into a single file name: "a/b@c" becomes "a-b-c", where a kept "/" would
// create a subfolder. Different identifiers can end up equal, which does no harm as each plan has
// its own staging folder with one command file.
std::string PluginLifecycleManager::safePathComponent(const std::string& pluginID) {
  std::u32string safe;
  for (const char32_t scalar : text::decode(pluginID)) {
    safe.push_back(
        text::isLetterOrDigit(scalar) || scalar == U'.' || scalar == U'_' || scalar == U'-' ? scalar : U'-');
  }
  // Cut by grapheme and not by byte, so a multi-byte character is never split.
  return std::string(text::graphemePrefix(text::encode(safe), kSafeComponentLength));
}

// The first three lines are in every plan; the rest depend on the components, the action, the host
// and the recorded risks.
std::vector<std::string> PluginLifecycleManager::warnings(
    const PluginInventoryRecord& record, PluginLifecycleScope scope, const PluginLifecycleCommand& command,
    const std::vector<std::string>& executableComponents) {
  std::vector<std::string> lines = {
      "宿主：" + std::string(displayName(record.host)) + "；范围：" + std::string(displayName(scope)) +
          "；工作目录：" + command.workingDirectory,
      "只执行固定白名单宿主命令，不通过 shell，不接受任意附加参数。",
      "执行前会重新读取插件状态；manifest 或安装状态变化会使计划失效。",
  };
  if (!executableComponents.empty()) {
    lines.push_back("该插件包含需人工核对的组件：" + joined(executableComponents, "、") + "。");
  }
  // Both conditions are needed, because keepData can be set on a request for any action.
  if (command.action == PluginLifecycleAction::uninstall && command.keepData) {
    lines.emplace_back("卸载会保留宿主持久化插件数据目录。");
  }
  if (command.action == PluginLifecycleAction::uninstall && command.host == MCPHost::codex) {
    lines.push_back(std::string(kCodexUninstallNoteHead) + command.pluginID +
                    std::string(kCodexUninstallNoteTail));
  }
  if (command.action == PluginLifecycleAction::install || command.action == PluginLifecycleAction::update ||
      command.action == PluginLifecycleAction::enable) {
    lines.emplace_back("宿主可能要求重启会话；回读只证明配置事实，不证明当前会话已加载。");
  }
  // Looks for the lower-case text "hook" anywhere in a risk entry, independent of the component
  // list and of the action.
  if (std::any_of(record.risks.begin(), record.risks.end(),
                  [](const std::string& risk) { return risk.find("hook") != std::string::npos; })) {
    lines.emplace_back("禁用或卸载不会撤销已经运行过的 hook 副作用。");
  }
  return lines;
}

// Inspects anew on each call, so the two scans in makePlan may differ if the disk changes between
// them; the record comes from the second.
PluginInventorySnapshot PluginLifecycleManager::inventory(const std::optional<Path>& projectRoot) const {
  return PluginInventoryManager(projectRoot, hostRoots_, fileManager_,
                                PluginInventoryManager::defaultMaxDirectories,
                                PluginInventoryManager::defaultMaxDepth)
      .inspect();
}

}  // namespace lumarc
