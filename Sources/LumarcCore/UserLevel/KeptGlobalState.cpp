/*
 * Rebuilds a host's state file for an operation that is kept as it stands, so that it claims just
 * those resources whose hashes the disk still bears out. keepPlanned saves the planned state
 * beforehand; record finds it by hash, looks up the earlier state, compares the paths owned by
 * either with the disk, and writes the filtered result. Both start from stateStepOf and search the
 * places plannedPlaces lists. record changes the journal in memory; storing it is left to the
 * caller.
 */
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
  // No hash means the journal names no state on that side, for example beforeHash when there was
  // no state file yet.
  if (!expected) return std::nullopt;
  for (const Path& place : places) {
    try {
      if (fileManager.typeOf(place) != FileType::regular) continue;
      const std::string bytes = fileManager.readFile(place);
      // The hash is taken from the very bytes that are parsed, so a file replaced between two
      // reads cannot slip in. A mismatch or a failed parse moves on to the next place.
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
    // For the rules file the hash covers the block's body, as in the state's record, so text
    // around the block does not affect ownership.
    if (path != state.rulesPath) return manager.hash(Path(path));
    const Path rules(path);
    if (manager.fileManager.typeOf(rules) != FileType::regular) return std::nullopt;
    const std::optional<std::string> body = GlobalConfigurationManager::ruleBody(
        readRegularFile(manager.fileManager, rules, GlobalRuleEditing::kRulesFileByteLimit));
    if (!body) return std::nullopt;
    return SkillAssetCopier::sha256(*body);
  } catch (const std::exception&) {
    // An absent hash makes record() drop the path, which leaves the resource to the user.
    return std::nullopt;
  }
}

// The host's state file of a user-level journal, and the journal's step of it.
struct StateStep {
  Path stateFile;
  std::string relative;
  // An index instead of a pointer lets keepPlanned read a const journal and record change its own.
  std::size_t index;
};

std::optional<StateStep> stateStepOf(const GlobalConfigurationManager& manager, const FileTransactionJournal& journal) {
  if (!journal.metadata) return std::nullopt;
  const auto hostName = journal.metadata->find("globalHost");
  if (hostName == journal.metadata->end()) return std::nullopt;
  const std::optional<MCPHost> host = parseMCPHost(hostName->second);
  if (!host || journal.projectPath != manager.locations.transactionRoot(*host).string()) return std::nullopt;
  const Path stateFile = manager.locations.stateURL(*host);
  std::string relative =
      GlobalConfigurationManager::rootRelativePath(stateFile, manager.locations.transactionRoot(*host));
  const auto step =
      std::find_if(journal.steps.begin(), journal.steps.end(),
                   [&](const FileTransactionStep& step) { return step.relativePath == relative; });
  if (step == journal.steps.end()) return std::nullopt;
  return StateStep{stateFile, std::move(relative), static_cast<std::size_t>(step - journal.steps.begin())};
}

// Where the plan's state may lie: at its place, beside it on its way there, staged, or kept by a choice.
std::vector<Path> plannedPlaces(const StateStep& state, const FileTransactionStep& step,
                                const std::optional<Path>& stagingFolder, const std::optional<Path>& keptPlanned) {
  std::vector<Path> planned{state.stateFile};
  if (step.temporaryPath) planned.emplace_back(*step.temporaryPath);
  if (stagingFolder) planned.push_back(GlobalConfigurationManager::appendRelative(*stagingFolder, state.relative));
  if (keptPlanned) planned.push_back(*keptPlanned);
  return planned;
}

}  // namespace

void keepPlanned(const GlobalConfigurationManager& manager, const FileTransactionJournal& journal,
                 const std::optional<Path>& stagingFolder, const Path& copy) {
  const std::optional<StateStep> state = stateStepOf(manager, journal);
  if (!state) return;
  const FileTransactionStep& step = journal.steps[state->index];
  if (!step.afterHash) return;
  const FileManager& fileManager = manager.fileManager;
  // A matching copy from an earlier call ends the work, even when the other places are already
  // gone.
  if (fileManager.typeOf(copy) == FileType::regular && fileManager.sha256OfFile(copy) == *step.afterHash) return;
  for (const Path& place : plannedPlaces(*state, step, stagingFolder, std::nullopt)) {
    std::string bytes;
    try {
      if (fileManager.typeOf(place) != FileType::regular) continue;
      bytes = fileManager.readFile(place);
    } catch (const std::exception&) {
      continue;
    }
    if (SkillAssetCopier::sha256(bytes) != *step.afterHash) continue;
    // These writes stand outside the try: an unreadable place is skipped, but a failure to store
    // the copy reaches the caller.
    fileManager.createDirectories(copy.parent_path());
    fileManager.writeAtomically(copy, bytes);
    return;
  }
}

bool record(const GlobalConfigurationManager& manager, FileTransactionJournal& journal,
            const std::optional<Path>& stagingFolder,
            const std::function<std::optional<Path>(const std::string& relativePath)>& original,
            const std::optional<Path>& keptPlanned) {
  const std::optional<StateStep> state = stateStepOf(manager, journal);
  if (!state) return false;
  const Path& stateFile = state->stateFile;
  const std::string& relative = state->relative;
  FileTransactionStep* step = &journal.steps[state->index];

  const FileManager& fileManager = manager.fileManager;
  const std::vector<Path> planned = plannedPlaces(*state, *step, stagingFolder, keptPlanned);
  std::optional<GlobalConfigurationState> kept = stateAt(fileManager, planned, step->afterHash);
  if (!kept) return false;
  // An operation cut short before its last write still has the earlier state in place; otherwise
  // the copy original() names is tried. If neither matches, the earlier state counts as empty and
  // a resource can be claimed through the plan's records only.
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
    // The plan's record is tried first. Example: a skill went from h1 to h2; h2 on disk takes the
    // plan's record, h1 the earlier one, and h3 matches neither, so the path is left out.
    for (const GlobalConfigurationState* source : {&std::as_const(*kept), &earlier}) {
      const auto found = source->managed.find(path);
      if (found != source->managed.end() && found->second.hash == *current) {
        held.emplace(path, found->second);
        break;
      }
    }
  }
  // The other fields, the selection among them, stay as planned; just the owned resources are
  // replaced.
  kept->managed = std::move(held);

  const std::string bytes = GlobalConfigurationManager::encode(*kept);
  const std::string written = SkillAssetCopier::sha256(bytes);
  if (fileManager.typeOf(stateFile) != FileType::regular || fileManager.sha256OfFile(stateFile) != written) {
    fileManager.createDirectories(stateFile.parent_path());
    fileManager.writeAtomically(stateFile, bytes);
  }
  // Set after the write, so a failed write leaves the journal as it was. A repeated call with this
  // journal finds the filtered state at its own place through the new hash.
  step->afterHash = written;
  return true;
}

}  // namespace lumarc::KeptGlobalState
