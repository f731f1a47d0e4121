#include "LumarcCore/UserLevel/KeptGlobalState.hpp"

#include <algorithm>
#include <exception>
#include <set>
#include <utility>

#include "LumarcCore/Records/MCP.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Support/RegularFileRead.hpp"
#include "LumarcCore/UserLevel/GlobalRuleEditing.hpp"

namespace lumarc::KeptGlobalState {

namespace {

// The state a file at one of `places` holds with the hash `expected`.
std::optional<GlobalConfigurationState> stateAt(const FileManager& fileManager,
                                                const std::vector<Path>& places,
                                                const std::optional<std::string>& expected) {
  if (!expected) return std::nullopt;
  for (const Path& place : places) {
    try {
      if (fileManager.typeOf(place) != FileType::regular) continue;
      const std::string bytes = fileManager.readFile(place);
      if (SkillAssetCopier::sha256(bytes) != *expected) continue;
      return json::parse(bytes).get<GlobalConfigurationState>();
    } catch (const std::exception&) {
      continue;
    }
  }
  return std::nullopt;
}

// What the disk holds at an owned path, as the state records it; nothing when it cannot be judged.
std::optional<std::string> heldHash(const GlobalConfigurationManager& manager,
                                    const GlobalConfigurationState& state, const std::string& path) {
  try {
    if (path != state.rulesPath) return manager.hash(Path(path));
    const Path rules(path);
    if (manager.fileManager.typeOf(rules) != FileType::regular) return std::nullopt;
    const std::optional<std::string> body = GlobalConfigurationManager::ruleBody(
        readRegularFile(manager.fileManager, rules, GlobalRuleEditing::kRulesFileByteLimit));
    if (!body) return std::nullopt;
    return SkillAssetCopier::sha256(*body);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

bool record(const GlobalConfigurationManager& manager, FileTransactionJournal& journal,
            const std::optional<Path>& stagingFolder,
            const std::function<std::optional<Path>(const std::string& relativePath)>& original) {
  if (!journal.metadata) return false;
  const auto hostName = journal.metadata->find("globalHost");
  if (hostName == journal.metadata->end()) return false;
  const std::optional<MCPHost> host = parseMCPHost(hostName->second);
  if (!host || journal.projectPath != manager.locations.transactionRoot(*host).string()) return false;
  const Path stateFile = manager.locations.stateURL(*host);
  const std::string relative =
      GlobalConfigurationManager::rootRelativePath(stateFile, manager.locations.transactionRoot(*host));
  const auto step =
      std::find_if(journal.steps.begin(), journal.steps.end(),
                   [&](const FileTransactionStep& step) { return step.relativePath == relative; });
  if (step == journal.steps.end()) return false;

  const FileManager& fileManager = manager.fileManager;
  std::vector<Path> planned{stateFile};
  if (step->temporaryPath) planned.emplace_back(*step->temporaryPath);
  if (stagingFolder) planned.push_back(GlobalConfigurationManager::appendRelative(*stagingFolder, relative));
  std::optional<GlobalConfigurationState> kept = stateAt(fileManager, planned, step->afterHash);
  if (!kept) return false;
  std::vector<Path> before{stateFile};
  if (const std::optional<Path> copy = original(relative)) before.push_back(*copy);
  const GlobalConfigurationState earlier =
      stateAt(fileManager, before, step->beforeHash).value_or(GlobalConfigurationState{});

  std::set<std::string> paths;
  for (const auto& [path, resource] : kept->managed) paths.insert(path);
  for (const auto& [path, resource] : earlier.managed) paths.insert(path);
  std::map<std::string, GlobalManagedResource> held;
  for (const std::string& path : paths) {
    const std::optional<std::string> current = heldHash(manager, *kept, path);
    if (!current) continue;
    for (const GlobalConfigurationState* source : {&std::as_const(*kept), &earlier}) {
      const auto found = source->managed.find(path);
      if (found != source->managed.end() && found->second.hash == *current) {
        held.emplace(path, found->second);
        break;
      }
    }
  }
  kept->managed = std::move(held);

  const std::string bytes = GlobalConfigurationManager::encode(*kept);
  const std::string written = SkillAssetCopier::sha256(bytes);
  if (fileManager.typeOf(stateFile) != FileType::regular || fileManager.sha256OfFile(stateFile) != written) {
    fileManager.createDirectories(stateFile.parent_path());
    fileManager.writeAtomically(stateFile, bytes);
  }
  step->afterHash = written;
  return true;
}

}  // namespace lumarc::KeptGlobalState
