/*
 * Works out which configuration files of the two hosts matter for one user and project, reads them
 * under a type and size check, and keeps the registry of owned entries in step with applied plans.
 * The constructor fixes the paths, and the target list and the ownership questions are answered
 * from them. After an apply, a plan's metadata is first reduced to a registry change. A Claude
 * Code write then needs an entry fingerprint, taken only from bytes whose SHA-256 equals the
 * plan's after-hash. Marking straight after the apply trusts the plan, while marking in a later
 * run first compares the entry now in the file.
 */
#include "LumarcCore/MCP/MCPConfigurationManager.hpp"

#include <algorithm>
#include <cerrno>

#include "LumarcCore/MCP/ClaudeJson.hpp"
#include "LumarcCore/MCP/ClaudeUserFile.hpp"
#include "LumarcCore/Records/HostHomes.hpp"
#include "LumarcCore/Support/Sha256.hpp"

namespace lumarc {
namespace {

// Null means the key is absent, which callers keep apart from an empty value. The pointer leads
// into the map, so it is good only while the map lives unchanged.
const std::string* metadataValue(const std::map<std::string, std::string>& metadata, const std::string& key) {
  const auto found = metadata.find(key);
  return found == metadata.end() ? nullptr : &found->second;
}

}  // namespace

// The initialisers rely on member order: fileManager_ is declared before registry_, so it takes
// its copy before the parameter is moved into the registry.
MCPConfigurationManager::MCPConfigurationManager(const std::optional<Path>& projectRoot,
                                                 const Path& applicationSupportRoot,
                                                 const std::map<std::string, std::string>& environment,
                                                 const Path& homeDirectory, FileManager fileManager,
                                                 Clock clock)
    : fileManager_(fileManager), registry_(applicationSupportRoot, std::move(fileManager), std::move(clock)) {
  // Only the hosts' own folders are taken from the environment: the user's home is the caller's.
  const HostHomes homes(homeDirectory, HostHomes::folderVariable(environment, "CODEX_HOME"));
  homeDirectory_ = homes.home;
  codexRoot_ = homes.codexRoot;
  const ClaudeUserFile claudeUserFile = ClaudeUserFile::locate(homeDirectory, environment, fileManager_);
  claudeUserFolder_ = claudeUserFile.folder;
  claudeUserFileName_ = claudeUserFile.name;
  // Needs the file located just above, since the others are worked out relative to the one in use.
  // targets() and isUnreadByHost() both depend on this list.
  otherClaudeUserFiles_ = ClaudeUserFile::otherFiles(homeDirectory, environment, claudeUserFile);
  if (projectRoot) projectRoot_ = FileManager::resolve(*projectRoot);
}

std::vector<MCPConfigurationTarget> MCPConfigurationManager::targets() const {
  std::vector<MCPConfigurationTarget> targets = {
      {MCPHost::codex, MCPConfigurationScope::user, codexRoot_.string(), "config.toml"},
      {MCPHost::claudeCode, MCPConfigurationScope::user, claudeUserFolder_.string(), claudeUserFileName_},
  };
  if (projectRoot_) {
    targets.push_back(
        {MCPHost::claudeCode, MCPConfigurationScope::project, projectRoot_->string(), ".mcp.json"});
  }
  for (const Path& file : otherClaudeUserFiles_) {
    const MCPConfigurationTarget other{MCPHost::claudeCode, MCPConfigurationScope::user,
                                       file.parent_path().string(), file.filename().string()};
    // A file the host no longer reads is offered only while the registry has records under its
    // path, so it drops out of the list once the last of them is forgotten.
    if (registry_.hasRecords(other.configPath())) targets.push_back(other);
  }
  return targets;
}

Path MCPConfigurationManager::claudeUserFile() const { return claudeUserFolder_ / claudeUserFileName_; }

bool MCPConfigurationManager::isUnreadByHost(const MCPConfigurationTarget& target) const {
  if (target.host != MCPHost::claudeCode || target.scope != MCPConfigurationScope::user) return false;
  // The stored list is standardised, so the target's path has to be brought to the same form or
  // the equality search would miss it.
  const Path file = FileManager::standardize(Path(target.configPath()));
  return std::find(otherClaudeUserFiles_.begin(), otherClaudeUserFiles_.end(), file) != otherClaudeUserFiles_.end();
}

std::string MCPConfigurationManager::readHostFile(const Path& path) const {
  const FileType type = fileManager_.statInfo(path).type;
  if (type == FileType::directory) throw PlatformError("read", path, EISDIR);
  // A missing file passes this test on purpose, which leaves the failure to readFile rather than
  // reporting EINVAL for it.
  if (type != FileType::regular && type != FileType::missing) throw PlatformError("read", path, EINVAL);
  // The limit also holds for a file swapped for something else after the test above.
  return fileManager_.readFile(path, hostFileByteLimit);
}

namespace {

// What an applied MCP plan changes in the registry: the pair, and whether the entry was removed.
struct RegistryChange {
  // Both references point into the plan's metadata, so a RegistryChange must not outlive the plan
  // it was made from.
  const std::string& configPath;
  const std::string& serverName;
  bool removal;
};

// Acts as the gate for the recording methods: once it returns a value, metadata, both names and a
// first change exist, and for a write the after-hash too. The callers dereference these without
// checking again.
std::optional<RegistryChange> registryChangeOf(const DeploymentPlan& plan) {
  if (!plan.metadata || plan.metadata->empty()) return std::nullopt;
  const std::map<std::string, std::string>& metadata = *plan.metadata;
  const std::string* planType = metadataValue(metadata, "planType");
  if (planType == nullptr || *planType != kPlanTypeMCPConfiguration) return std::nullopt;
  const std::string* configPath = metadataValue(metadata, "configPath");
  const std::string* serverName = metadataValue(metadata, "serverName");
  const std::string* action = metadataValue(metadata, "mcpAction");
  // A plan without an action counts as a write and so must carry an after-hash.
  const bool removal = action != nullptr && *action == "remove";
  // A removal may delete the file the system created, leaving nothing to hash.
  if (configPath == nullptr || serverName == nullptr || plan.changes.empty() ||
      (!removal && !plan.changes.front().afterHash)) {
    return std::nullopt;
  }
  return RegistryChange{*configPath, *serverName, removal};
}

// Whether the plan created the file it writes, or wrote into one the system had created (bound by its digest).
bool createsFile(const DeploymentPlan& plan) {
  const std::string* created = metadataValue(*plan.metadata, "createdFile");
  return created != nullptr && *created == "true";
}

// The fingerprint of the entry `serverName` in the Claude Code file `bytes` were read from (at `path`); none
// when the file holds no such entry. Throws the parser's errors.
std::optional<std::string> entryFingerprintIn(const std::string& bytes, const std::string& serverName,
                                              const Path& path) {
  const Json document = claudejson::parseExact(bytes, path.string());
  const auto servers = document.find("mcpServers");
  if (!document.is_object() || servers == document.end() || !servers->is_object() ||
      !servers->contains(serverName)) {
    return std::nullopt;
  }
  return claudejson::entryFingerprint(servers->at(serverName));
}

}  // namespace

void MCPConfigurationManager::recordApplied(const DeploymentPlan& plan, const DataRootLock& held,
                                            const std::optional<std::string>& keptEntryHash) const {
  const std::optional<RegistryChange> change = registryChangeOf(plan);
  if (!change) return;
  if (change->removal) {
    registry_.forget(change->configPath, change->serverName, held);
    return;
  }
  // The after-hash covers the whole file, while the entry hash covers one server. The second still
  // matches after the host rewrites other parts of the file.
  registry_.record(change->configPath, change->serverName, *plan.changes.front().afterHash,
                   appliedEntryHash(plan, keptEntryHash), held, createsFile(plan));
}

void MCPConfigurationManager::recordFinishedApply(const DeploymentPlan& plan, const DataRootLock& held,
                                                  const std::optional<std::string>& keptEntryHash) const {
  const std::optional<RegistryChange> change = registryChangeOf(plan);
  if (!change) return;
  const std::string* host = metadataValue(*plan.metadata, "host");
  // Codex entries are owned by their marker lines in the file itself; a record proves nothing there.
  const std::optional<std::string> current =
      host != nullptr && *host == toString(MCPHost::codex)
          ? std::nullopt
          : currentEntryFingerprint(Path(change->configPath), change->serverName);
  if (change->removal) {
    // Example: a plan removes "a", a later plan writes "a" again and records it, and only then is
    // the removal marked. The current fingerprint matches the newer record, so forgetting it here
    // would disown a live entry.
    if (current && registry_.isManaged(change->configPath, change->serverName, *current)) return;
    registry_.forget(change->configPath, change->serverName, held);
    return;
  }
  const std::optional<std::string> entryHash = appliedEntryHash(plan, keptEntryHash);
  // An entry that is gone gives none, which differs from any hash, so it is not recorded either.
  // For Codex there is no fingerprint to compare unless the caller passes one, and the record is
  // made.
  if (entryHash && current != entryHash) return;
  registry_.record(change->configPath, change->serverName, *plan.changes.front().afterHash, entryHash, held,
                   createsFile(plan));
}

bool MCPConfigurationManager::holdsEntryOfCreatedFile(const MCPConfigurationTarget& target) const {
  if (target.host != MCPHost::claudeCode) return false;
  const std::string configPath = FileManager::standardize(Path(target.configPath())).string();
  for (const ManagedMCPServerRecord& record : registry_.fileRecords(configPath)) {
    // Records without an entry hash must be skipped: a missing file also yields none, and two
    // empty optionals compare equal, which would count as proof.
    if (!record.createdFile || !record.entryHash) continue;
    if (currentEntryFingerprint(Path(configPath), record.serverName) == record.entryHash) return true;
  }
  return false;
}

bool MCPConfigurationManager::holdsNothingButEmptyServers(std::string_view content) {
  try {
    // The comparison is with the whole document, so {"mcpServers":{}} passes in any layout, while
    // {} or the same object with one more key does not.
    return claudejson::parseExact(content) == Json{{"mcpServers", Json::object()}};
  } catch (const std::exception&) {
    return false;
  }
}

// A kept hash wins, because it needs no file at all. Otherwise the host file is tried before the
// staged copy. The plan must already have passed registryChangeOf(), as the metadata values are
// dereferenced unchecked.
std::optional<std::string> MCPConfigurationManager::appliedEntryHash(const DeploymentPlan& plan,
                                                                     const std::optional<std::string>& kept) const {
  if (kept) return kept;
  const std::string& configPath = *metadataValue(*plan.metadata, "configPath");
  return writtenEntryHash(plan, *metadataValue(*plan.metadata, "serverName"), {Path(configPath), stagedCopy(plan)});
}

std::optional<std::string> MCPConfigurationManager::currentEntryFingerprint(const Path& configPath,
                                                                            const std::string& serverName) const {
  try {
    if (fileManager_.statInfo(configPath).type != FileType::regular) return std::nullopt;
    return entryFingerprintIn(readHostFile(configPath), serverName, configPath);
  } catch (const SimulatedCrash&) {
    // Rethrown ahead of the general handler, so that a simulated crash is not turned into "no such
    // entry".
    throw;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Makes its own checks because it does not go through registryChangeOf(). It offers the staged
// copy as the only candidate, since before the commit the host file does not yet hold the new
// content.
std::optional<std::string> MCPConfigurationManager::stagedEntryHash(const DeploymentPlan& plan) const {
  if (!plan.metadata || plan.changes.empty() || !plan.changes.front().afterHash) return std::nullopt;
  const std::string* planType = metadataValue(*plan.metadata, "planType");
  const std::string* serverName = metadataValue(*plan.metadata, "serverName");
  const std::string* action = metadataValue(*plan.metadata, "mcpAction");
  if (planType == nullptr || *planType != kPlanTypeMCPConfiguration || serverName == nullptr ||
      (action != nullptr && *action == "remove")) {
    return std::nullopt;
  }
  return writtenEntryHash(plan, *serverName, {stagedCopy(plan)});
}

// Needs at least one change in the plan. A first change with relative path ".mcp.json" gives
// staging/<plan id>/.mcp.json under the registry's root.
Path MCPConfigurationManager::stagedCopy(const DeploymentPlan& plan) const {
  return registry_.rootURL() / "staging" / plan.id.string() / plan.changes.front().relativePath;
}

// The fingerprint of the JSON entry the plan wrote, taken from content proven to be what it wrote (its
// SHA-256 is the change's after-hash): the file itself, or, when a host has rewritten it since, the plan's
// staged copy. None for a Codex file, or when neither can be proven; the entry then does not count as the
// system's.
std::optional<std::string> MCPConfigurationManager::writtenEntryHash(
    const DeploymentPlan& plan, const std::string& serverName, const std::vector<Path>& candidates) const {
  const std::string* host = metadataValue(*plan.metadata, "host");
  if (host != nullptr && *host == toString(MCPHost::codex)) return std::nullopt;
  const PlannedChange& change = plan.changes.front();
  for (const Path& candidate : candidates) {
    try {
      if (fileManager_.statInfo(candidate).type != FileType::regular) continue;
      const std::string bytes = readHostFile(candidate);
      // The same bytes are hashed and then parsed, so a rewrite of the file between the two steps
      // cannot slip in an unproven entry. A mismatch moves on to the next candidate.
      if (Sha256::hex(bytes) != *change.afterHash) continue;
      return entryFingerprintIn(bytes, serverName, candidate);
    } catch (const SimulatedCrash&) {
      throw;
    } catch (const std::exception&) {
      // An unreadable candidate is treated like one with the wrong hash, so a broken host file
      // still leaves the staged copy to be tried.
      continue;
    }
  }
  return std::nullopt;
}

}  // namespace lumarc
