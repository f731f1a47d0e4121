// MCP configuration and plugin plans, and the readers of both hosts' MCP files and plugins.

#include <algorithm>

#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
#include "LumarcCore/MCP/MCPEditTexts.hpp"
#include "LumarcCore/MCP/MCPStoredCredentials.hpp"
#include "LumarcCore/Plugins/PluginInventoryManager.hpp"
#include "LumarcCore/Projects/Deployment.hpp"
#include "LumarcCore/Records/DeploymentError.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Service/PlanContentDigest.hpp"
#include "LumarcCore/Service/StagingSweep.hpp"
#include "LumarcCore/Support/Concat.hpp"
#include "LumarcCore/Support/DataRootFolders.hpp"
#include "LumarcCore/Support/Environment.hpp"
#include "LumarcCore/Support/PathRemovalGuard.hpp"

namespace lumarc {
namespace {

// The one-line summary of an MCP plan's change: what becomes of the server, whatever becomes of its file (a
// server new to a file that exists is added, while the file is updated).
std::string summaryLine(const MCPConfigEditResult& edit, bool remove, bool serverExisted) {
  const std::string verb = remove ? "删除" : serverExisted ? "更新" : "新增";
  return verb + " " + std::string(displayName(edit.target.host)) + " " +
         std::string(displayName(edit.target.scope)) + " MCP Server " + edit.serverName;
}

// Whether an address names a user (and perhaps a password) before its host: "https://user:secret@host/…".
bool addressCarriesUserInfo(std::string_view address) {
  const std::size_t scheme = address.find("://");
  if (scheme == std::string_view::npos) return false;
  const std::string_view rest = address.substr(scheme + 3);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  const std::size_t at = authority.rfind('@');
  return at != std::string_view::npos && at > 0;
}

// What the notes of an MCP plan say about the entry as it will be written.
struct EntryFacts {
  // Where the entry keeps what looks like a credential in clear (mcpcredentials' keys: "args", "env.NAME",
  // …); `storesCredential` also when the file could not be read closely enough to name the place.
  bool storesCredential = false;
  std::vector<std::string> places;
  // The variable an HTTP server sends as its bearer token, if it names one; claudeTokenVariable too for a
  // Claude Code server.
  std::optional<std::string> tokenVariable;
  std::optional<std::string> claudeTokenVariable;
  // The token variable of an HTTP server whose address carries a user name or password: both hosts then send
  // "Authorization: Bearer <token>" instead of the address's Basic credential.
  std::optional<std::string> tokenOverAddressCredentials;
};

// The plan's notes. The sentence about environment variables says what each host does with the names, and
// only where it is true: an entry that keeps what looks like a credential as plain text gets the note that
// says so instead, naming where it is and the file.
std::vector<std::string> mcpWarnings(const MCPConfigurationTarget& target, const std::string& configPath,
                                     const EntryFacts& facts) {
  std::vector<std::string> warnings = {"目标配置：" + configPath};
  if (!facts.storesCredential && facts.claudeTokenVariable) {
    warnings.push_back(concat("Bearer 令牌取自环境变量 ", *facts.claudeTokenVariable, "：Authorization 请求头只写入 ${",
                              *facts.claudeTokenVariable, "} 引用，不读取或复制值。"));
  } else if (!facts.storesCredential) {
    warnings.emplace_back(target.host == MCPHost::codex
                              ? "环境变量只写入名称，由 Codex 从用户环境转发，不读取或复制值。"
                              : "环境变量只写入 ${NAME} 引用，不读取或复制值。");
  }
  if (facts.tokenVariable) {
    warnings.push_back(
        concat(kTokenVariableNoteHead, *facts.tokenVariable,
               target.host == MCPHost::codex ? kCodexTokenVariableNoteTail : kClaudeTokenVariableNoteTail));
  }
  warnings.emplace_back(target.host == MCPHost::codex ? "Codex TOML 只修改选中的服务，其他配置保留。"
                                                      : "Claude JSON 会保留未知键，但对象键顺序会归一化。");
  if (facts.tokenOverAddressCredentials) {
    warnings.push_back(concat(kTokenOverAddressCredentialsNoteHead, *facts.tokenOverAddressCredentials,
                              kTokenOverAddressCredentialsNoteTail));
  }
  if (facts.storesCredential && !facts.places.empty()) {
    std::string places;
    for (const std::string& place : facts.places) places += (places.empty() ? "" : "、") + place;
    warnings.push_back(concat(kPlainTextPlacesNoteHead, places, kPlainTextPlacesNoteMiddle, configPath,
                              kPlainTextPlacesNoteTail));
  } else if (facts.storesCredential) {
    warnings.push_back("命令、地址或参数中有疑似凭据，将以明文写入 " + configPath + "；请改用环境变量。");
  }
  return warnings;
}

}  // namespace

MCPConfigurationManager LumarcService::mcpManager(const std::optional<Path>& projectRoot) const {
  return MCPConfigurationManager(projectRoot ? std::optional(FileManager::resolve(*projectRoot)) : std::nullopt,
                                 dataRoot(), processEnvironment(),
                                 FileManager::standardize(LumarcRuntimePaths::homeDirectory()));
}

std::optional<Path> LumarcService::projectRoot(const std::optional<Uuid>& projectID) const {
  if (!projectID) return std::nullopt;
  return Path(projectStore_.project(*projectID).canonicalPath);
}

std::vector<MCPConfigurationInspection> LumarcService::mcpConfigurations(const std::optional<Uuid>& projectID) const {
  return mcpManager(projectRoot(projectID)).inspectAll();
}

StoredDeploymentPlan LumarcService::makeMCPConfigPlan(const std::optional<Uuid>& projectID,
                                                      const MCPConfigurationDraft& draft,
                                                      const std::optional<MCPObservedServer>& existingServer,
                                                      bool remove, bool replaceArguments) const {
  sweepBeforePlanning();
  const MCPConfigurationManager manager = mcpManager(projectRoot(projectID));
  const std::vector<MCPConfigurationTarget> targets = manager.targets();
  // An existing entry is changed in the file it was seen in (two user files of Claude Code may be listed);
  // a new one goes to the first target of its host and scope, the file the host reads.
  const auto matching = [&](bool sameFile) {
    return std::find_if(targets.begin(), targets.end(), [&](const MCPConfigurationTarget& candidate) {
      return candidate.host == draft.host && candidate.scope == draft.scope &&
             (!sameFile || candidate.configPath() == existingServer->configPath);
    });
  };
  auto target = existingServer ? matching(true) : targets.end();
  if (target == targets.end()) target = matching(false);
  if (target == targets.end()) {
    throw MCPConfigurationError::unsupportedTarget(std::string(toString(draft.host)) + "/" +
                                                   std::string(toString(draft.scope)));
  }
  if (remove && !existingServer) throw MCPConfigurationError::removalUnnamed(draft.name);
  const MCPConfigEditResult edit =
      existingServer ? manager.makeExistingEdit(*target, *existingServer,
                                                remove ? std::nullopt : std::optional(draft), replaceArguments)
                     : manager.makeEdit(*target, draft);
  if (edit.action == kMCPEditNoop) throw DeploymentError::noChanges();
  // A draft without an entry picked from the list may still replace the system's own entry of that name.
  const auto listed = [&] {
    const std::vector<MCPObservedServer> servers = manager.inspect(*target).servers;
    return std::any_of(servers.begin(), servers.end(),
                       [&](const MCPObservedServer& server) { return server.name == edit.serverName; });
  };
  const bool serverExisted = existingServer || (edit.action != kMCPEditAdd && listed());
  // A project's .mcp.json that the system created (this plan, or an earlier one whose entry is still in it)
  // goes with the system's last entry when nothing else is left in it, so the project is as it was. A file
  // the user had, or wrote anything else into, stays.
  const bool projectFile = target->host == MCPHost::claudeCode && target->scope == MCPConfigurationScope::project;
  const bool createdFile = projectFile && (edit.action == kMCPEditAdd || manager.holdsEntryOfCreatedFile(*target));
  const bool deletesFile =
      remove && createdFile && MCPConfigurationManager::holdsNothingButEmptyServers(edit.content);

  // The file and the folders the edit creates for it, from the root of its transaction: the target's own
  // folder, or the nearest one above it that exists when the host's folder is still to be made.
  const MCPConfigurationTarget& written = edit.target;
  DeploymentPlan plan;
  plan.id = Uuid::random();
  const FileManager fileManager;
  PathRemovalGuard staging(fileManager, paths_.stagingRoot() / plan.id.string());
  fileManager.removeIfPresent(staging.path());
  const Path stagedFile = staging.path() / written.relativePath;
  createFoldersInDataRoot(fileManager, dataRoot(), staging.path());
  if (!deletesFile) {
    // A host folder made for the file is as private as the file: the transaction gives it the staged mode.
    if (stagedFile.parent_path() != staging.path()) fileManager.createDirectories(stagedFile.parent_path(), 0700);
    // The staged copy holds the whole new file, tokens included: it is as private as the file it replaces.
    fileManager.writeAtomically(stagedFile, edit.content,
                                stagedHostFileMode(fileManager, Path(written.rootPath) / written.relativePath));
  }

  const std::string configPath = FileManager::standardize(Path(written.rootPath) / written.relativePath).string();
  const std::string host(toString(target->host));
  const std::string scope(toString(target->scope));
  plan.projectPath = written.rootPath;
  plan.createdAt = systemNow();
  plan.changes = {deletesFile ? PlannedChange("remove", written.relativePath, edit.beforeHash, std::nullopt,
                                              summaryLine(edit, remove, serverExisted))
                              : PlannedChange(edit.action, written.relativePath, edit.beforeHash, edit.afterHash,
                                              summaryLine(edit, remove, serverExisted))};
  // The names the entry ends with: the draft's, or the entry's own when the draft names none.
  const std::vector<std::string>& names =
      draft.envKeys.empty() && existingServer ? existingServer->envKeys : draft.envKeys;
  EntryFacts facts;
  if (!remove) {
    facts.storesCredential = mcpcredentials::entryStoresCredential(target->host, edit.content, edit.serverName);
    if (facts.storesCredential)
      facts.places = mcpcredentials::entryCredentialPlaces(target->host, edit.content, edit.serverName);
    if (draft.transport != "stdio" && names.size() == 1) {
      facts.tokenVariable = names.front();
      if (target->host == MCPHost::claudeCode) facts.claudeTokenVariable = names.front();
      // The address as the entry keeps it: the one drafted, or the listed one where the draft kept it.
      const std::string& address =
          draft.commandOrURL.empty() && existingServer ? existingServer->command : draft.commandOrURL;
      if (addressCarriesUserInfo(address)) facts.tokenOverAddressCredentials = names.front();
    }
  }
  plan.warnings = mcpWarnings(*target, configPath, facts);
  plan.warnings.insert(plan.warnings.end(), edit.notes.begin(), edit.notes.end());
  plan.metadata = std::map<std::string, std::string>{
      {"planType", std::string(kPlanTypeMCPConfiguration)},
      {"mcpAction", remove ? "remove" : "upsert"},
      {"host", host},
      {"scope", scope},
      {"serverName", edit.serverName},
      {"configPath", configPath},
      {"projectID", projectID ? projectID->string() : ""},
  };
  // Recorded with the entry, so that its removal may delete the file; absent (as in earlier plans) otherwise.
  if (createdFile) (*plan.metadata)["createdFile"] = "true";
  plan.digest = mcpPlanDigest(plan);
  StoredDeploymentPlan stored = planStore_.save(plan, staging.path().string());
  staging.dismiss();
  return stored;
}

PluginInventorySnapshot LumarcService::plugins(const std::optional<Uuid>& projectID) const {
  const std::optional<Path> root = projectRoot(projectID);
  return PluginInventoryManager(root ? std::optional(FileManager::resolve(*root)) : std::nullopt,
                                PluginInventoryManager::defaultHostRoots())
      .inspect();
}

StoredDeploymentPlan LumarcService::makePluginLifecyclePlan(const std::optional<Uuid>& projectID,
                                                            const PluginLifecycleRequest& request) const {
  sweepBeforePlanning();
  return pluginLifecycle_.makePlan(request, projectRoot(projectID));
}

PluginLifecycleOperation LumarcService::pluginOperation(const Uuid& operationID) const {
  return pluginLifecycle_.loadOperation(operationID);
}

}  // namespace lumarc
