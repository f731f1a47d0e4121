#include "LumarcCore/Projects/KeptProjectOwnership.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "LumarcCore/Projects/ProjectLockStore.hpp"
#include "LumarcCore/Projects/ProjectOwnershipReader.hpp"
#include "LumarcCore/Projects/ProjectPathSafety.hpp"
#include "LumarcCore/Projects/ProjectRuleBlocks.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Support/RegularFileRead.hpp"
#include "LumarcCore/Transactions/ManagedBlocks.hpp"

namespace lumarc::KeptProjectOwnership {

namespace {

constexpr const char* kProjectStateScope = "project-state";
constexpr int kBlockSchema = 1;

using Hashes = std::map<std::string, std::string>;

// The bytes the plan meant for one state file: at its place already, or still in the plan's staging folder.
// Where the operation keeps its copies of the records the plan meant, for "保留现状" to write once its steps
// (which delete the copies the apply left beside the state files) are done.
constexpr const char* kRecordsPlannedFolder = "records-planned";

Path operationFolderOf(const FileTransactionJournal& journal, const Path& operationsRoot) {
  return FileManager::standardize(operationsRoot) / journal.operationID.string();
}

std::optional<std::string> plannedStateFile(const FileTransactionJournal& journal,
                                            const ProjectLockStore& store, const Path& operationsRoot,
                                            const std::optional<Path>& stagingFolder, const char* name) {
  const FileManager& fileManager = store.fileManager();
  const auto step =
      std::find_if(journal.steps.begin(), journal.steps.end(), [&](const FileTransactionStep& step) {
        return step.scope == kProjectStateScope && step.relativePath == name;
      });
  // Where the apply left it: at its place, beside it on its way there, or still staged; or the copy the choice
  // kept of it before it began.
  std::vector<Path> places{store.directoryURL() / name};
  if (step != journal.steps.end() && step->temporaryPath) places.emplace_back(*step->temporaryPath);
  if (stagingFolder) places.push_back(*stagingFolder / name);
  places.push_back(operationFolderOf(journal, operationsRoot) / kRecordsPlannedFolder / name);
  for (const Path& place : places) {
    try {
      if (fileManager.typeOf(place) != FileType::regular) continue;
      std::string bytes = fileManager.readFile(place);
      // A file the plan left as it was holds what it wanted.
      if (step == journal.steps.end() || SkillAssetCopier::sha256(bytes) == step->afterHash) return bytes;
    } catch (const std::exception&) {
      continue;
    }
  }
  return std::nullopt;
}

// What the disk holds at a skill folder path, as receipts record it; nothing when it cannot be judged.
std::optional<std::string> skillHashAt(const ProjectPathSafety& safety, const Path& location) {
  try {
    return safety.directoryDigest(location);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The hash of the body of the block a rule key ("<file>#<block id>") names, as the disk holds it.
std::optional<std::string> ruleHashAt(const Path& projectRoot, const std::string& key,
                                      const FileManager& fileManager) {
  const std::size_t mark = key.rfind('#');
  if (mark == std::string::npos) return std::nullopt;
  try {
    const Path file = projectRoot / key.substr(0, mark);
    if (fileManager.typeOf(file) != FileType::regular) return std::nullopt;
    const std::string content = readRegularFile(fileManager, file, ProjectRuleBlocks::kRulesFileByteLimit);
    const std::optional<std::string> body =
        ManagedBlocks::extract(content, key.substr(mark + 1), kBlockSchema);
    if (!body) return std::nullopt;
    return SkillAssetCopier::sha256(*body);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Of two receipts' entries for the same paths, the one the disk holds: the operation's own first.
template <class HashAt>
Hashes heldEntries(const Hashes& written, const Hashes& before, HashAt hashAt,
                   std::set<std::string>& fromBefore) {
  std::set<std::string> paths;
  for (const auto& [path, hash] : written) paths.insert(path);
  for (const auto& [path, hash] : before) paths.insert(path);
  Hashes held;
  for (const std::string& path : paths) {
    const std::optional<std::string> current = hashAt(path);
    if (!current) continue;
    const auto ours = written.find(path);
    const auto earlier = before.find(path);
    if (ours != written.end() && ours->second == *current) {
      held.emplace(path, *current);
    } else if (earlier != before.end() && earlier->second == *current) {
      held.emplace(path, *current);
      fromBefore.insert(path);
    }
  }
  return held;
}

// Where the operation keeps its copy of the records it replaced: the first "保留现状" puts the lock in force
// before the operation there before it writes its own records over it, so that the choice taken again after a
// cut reads the same records, never the ones the cut left on disk.
constexpr const char* kRecordsBeforeFolder = "records-before";

// A state file as it was before the operation, from the operation's own copies, each taken only while it holds
// exactly the bytes the journal names: the copy an earlier choice kept, its backup, a sibling the apply set it
// aside in, or the file itself while the operation never wrote it. Kept in the operation's folder once found,
// before anything writes over the file.
std::optional<std::string> earlierStateFile(const FileTransactionJournal& journal, const ProjectLockStore& store,
                                            const Path& operationsRoot, const std::string& name,
                                            const std::optional<std::string>& hash) {
  if (!hash) return std::nullopt;
  const FileManager& fileManager = store.fileManager();
  const Path operation = FileManager::standardize(operationsRoot) / journal.operationID.string();
  const Path kept = operation / kRecordsBeforeFolder / name;
  std::vector<Path> places{kept, operation / "backup" / name};
  for (const FileTransactionStep& step : journal.steps) {
    if (step.scope != kProjectStateScope || step.relativePath != name) continue;
    for (const auto* sibling : {&step.temporaryPath, &step.displacedPath, &step.restorePath, &step.discardedPath}) {
      if (*sibling) places.emplace_back(**sibling);
    }
  }
  places.push_back(store.directoryURL() / name);
  for (const Path& place : places) {
    std::string bytes;
    try {
      if (fileManager.typeOf(place) != FileType::regular) continue;
      bytes = readRegularFile(fileManager, place, ProjectLockStore::lockByteLimit);
      if (SkillAssetCopier::sha256(bytes) != *hash) continue;
    } catch (const std::exception&) {
      continue;  // a copy that cannot be read proves nothing; the next one may
    }
    if (place != kept) {
      fileManager.createDirectories(kept.parent_path());
      fileManager.writeAtomically(kept, bytes);
    }
    return bytes;
  }
  return std::nullopt;
}

std::optional<ProjectLockDocument> earlierLockOf(const FileTransactionJournal& journal, const ProjectLockStore& store,
                                                 const Path& operationsRoot, const std::optional<std::string>& hash) {
  const std::optional<std::string> bytes =
      earlierStateFile(journal, store, operationsRoot, ProjectLockStore::lockFileName, hash);
  if (!bytes) return std::nullopt;
  try {
    return decodeProjectLock(*bytes);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The journal's step for a state file, if the operation was to write it.
const FileTransactionStep* stateStep(const FileTransactionJournal& journal, const std::string& name) {
  const auto step = std::find_if(journal.steps.begin(), journal.steps.end(), [&](const FileTransactionStep& step) {
    return step.scope == kProjectStateScope && step.relativePath == name;
  });
  return step == journal.steps.end() ? nullptr : &*step;
}

bool inTarget(const ProjectDeploymentTarget& target, const std::set<std::string>& skills,
              const std::set<std::string>& rules) {
  const std::string prefix = target.skillsRoot + "/";
  return std::any_of(skills.begin(), skills.end(), [&](const std::string& path) { return path.starts_with(prefix); }) ||
         std::any_of(rules.begin(), rules.end(), [&](const std::string& key) {
           return key.substr(0, key.rfind('#')) == target.instructionsFile;
         });
}

// What the operation never reached stays as the earlier records had it, so the records written now name it
// again: a host the plan dropped whose skill folders or rule block the disk still holds as before keeps its
// place, and a skill the plan dropped whose folder the disk still holds as before keeps its earlier lock entry
// and its place in the selection, which the lock must pin exactly. The plan's lock and manifest are returned
// unchanged when nothing was left behind.
void keepUnreached(std::string& manifestBytes, std::string& lockBytes,
                   const std::optional<ProjectLockDocument>& earlierLock,
                   const std::set<std::string>& skillsFromBefore, const std::set<std::string>& rulesFromBefore) {
  if (!earlierLock || (skillsFromBefore.empty() && rulesFromBefore.empty())) return;
  ProjectManifest manifest = decodeProjectManifest(manifestBytes);
  ProjectLockDocument lock = decodeProjectLock(lockBytes);
  std::vector<std::string> agents = manifest.agents;
  for (const ProjectDeploymentTarget& earlier : earlierLock->targets) {
    if (std::find(agents.begin(), agents.end(), earlier.agent) != agents.end()) continue;
    if (earlier.ruleBlockID != manifest.ruleBlockID || !inTarget(earlier, skillsFromBefore, rulesFromBefore)) continue;
    agents.push_back(earlier.agent);
  }
  const ProjectManifest withHosts(manifest.schemaVersion, agents, manifest.skills, manifest.instructions,
                                  manifest.ruleBlockID);
  const std::vector<ProjectDeploymentTarget> targets = AgentDeploymentAdapter::targets(withHosts);
  std::vector<std::string> selection = manifest.skills;
  std::vector<LockedSkillRevision> skills = lock.skills;
  for (const LockedSkillRevision& skill : earlierLock->skills) {
    const bool planned = std::any_of(lock.skills.begin(), lock.skills.end(),
                                     [&](const LockedSkillRevision& kept) { return kept.id == skill.id; });
    const std::string name = lockedSkillFolderName(skill.id);
    const bool leftBehind = std::any_of(targets.begin(), targets.end(), [&](const ProjectDeploymentTarget& target) {
      return skillsFromBefore.contains(target.skillsRoot + "/" + name);
    });
    if (planned || !leftBehind) continue;
    selection.push_back(skill.id);
    skills.push_back(skill);
  }
  if (skills.size() == lock.skills.size() && targets == lock.targets) return;
  const ProjectManifest kept(manifest.schemaVersion, std::move(agents), std::move(selection), manifest.instructions,
                             manifest.ruleBlockID);
  const ProjectLockDocument keptLock(lock.schemaVersion, kept.digest(), lock.hashAlgorithm, lock.objectStore,
                                     lock.adapterVersion, targets, std::move(skills), lock.instructions,
                                     lock.managementRevision);
  keptLock.validate(kept);
  manifestBytes = kept.encodedData();
  lockBytes = keptLock.encodedData();
}

}  // namespace

std::optional<ProjectOwnershipReceipt> record(const FileTransactionJournal& journal,
                                              const Path& operationsRoot,
                                              const std::optional<Path>& stagingFolder,
                                              const std::optional<Path>& versionsRoot,
                                              const FileManager& fileManager) {
  if (!journal.ownershipReceipt) return std::nullopt;
  const ProjectOwnershipReceipt& written = *journal.ownershipReceipt;
  const Path projectRoot(journal.projectPath);
  const ProjectLockStore store(projectRoot, FileManager::standardize(operationsRoot).parent_path(),
                               fileManager);
  std::optional<std::string> manifest =
      plannedStateFile(journal, store, operationsRoot, stagingFolder, ProjectLockStore::manifestFileName);
  std::optional<std::string> lock =
      plannedStateFile(journal, store, operationsRoot, stagingFolder, ProjectLockStore::lockFileName);
  if (!manifest || !lock || SkillAssetCopier::sha256(*lock) != written.lockHash) return std::nullopt;

  // What the records in force before the operation proved, for the lock it found.
  const auto lockStep =
      std::find_if(journal.steps.begin(), journal.steps.end(), [](const FileTransactionStep& step) {
        return step.scope == kProjectStateScope && step.relativePath == ProjectLockStore::lockFileName;
      });
  std::optional<ProjectOwnershipReceipt> before;
  const std::optional<std::string> lockBeforeHash =
      lockStep == journal.steps.end() ? written.lockHash : lockStep->beforeHash;
  if (lockBeforeHash) {
    try {
      before = ProjectOwnershipReader::receiptProving(projectRoot, operationsRoot, *lockBeforeHash, fileManager);
    } catch (const std::exception&) {
      before.reset();  // records that cannot be read prove nothing
    }
  }
  const ProjectOwnershipReceipt earlier = before.value_or(ProjectOwnershipReceipt{});
  const std::optional<ProjectLockDocument> earlierLock = earlierLockOf(journal, store, operationsRoot, lockBeforeHash);

  const ProjectPathSafety safety{fileManager, versionsRoot};
  std::set<std::string> skillsFromBefore;
  std::set<std::string> rulesFromBefore;
  ProjectOwnershipReceipt kept{
      written.lockHash,
      heldEntries(
          written.skillHashes, earlier.skillHashes,
          [&](const std::string& path) { return skillHashAt(safety, projectRoot / path); }, skillsFromBefore),
      heldEntries(
          written.ruleHashes.value_or(Hashes{}), earlier.ruleHashes.value_or(Hashes{}),
          [&](const std::string& key) { return ruleHashAt(projectRoot, key, fileManager); },
          rulesFromBefore)};
  // A block's separator and a created file go with the receipt its block was found as.
  Hashes separators;
  std::set<std::string> created;
  for (const auto& [key, hash] : *kept.ruleHashes) {
    const ProjectOwnershipReceipt& source = rulesFromBefore.contains(key) ? earlier : written;
    if (source.ruleSeparators) {
      if (const auto found = source.ruleSeparators->find(key); found != source.ruleSeparators->end()) {
        separators.insert(*found);
      }
    }
    const std::string file = key.substr(0, key.rfind('#'));
    const std::vector<std::string> files = source.createdRuleFiles.value_or(std::vector<std::string>{});
    if (std::find(files.begin(), files.end(), file) != files.end()) created.insert(file);
  }
  if (!separators.empty()) kept.ruleSeparators = std::move(separators);
  if (!created.empty()) kept.createdRuleFiles.emplace(created.begin(), created.end());
  try {
    keepUnreached(*manifest, *lock, earlierLock, skillsFromBefore, rulesFromBefore);
  } catch (const std::exception&) {
    return std::nullopt;  // records that no longer fit together prove nothing
  }
  kept.lockHash = SkillAssetCopier::sha256(*lock);

  // The manifest in force before is kept with the lock, before either is written over: putting the original
  // back after a choice cut here puts both back.
  if (const FileTransactionStep* step = stateStep(journal, ProjectLockStore::manifestFileName)) {
    earlierStateFile(journal, store, operationsRoot, ProjectLockStore::manifestFileName, step->beforeHash);
  }
  // The manifest first: a lock without its manifest is never in force, and the receipt names the lock.
  fileManager.createDirectories(store.directoryURL());
  const std::array<std::pair<Path, const std::string*>, 2> files{std::pair{store.manifestURL(), &*manifest},
                                                                 std::pair{store.lockURL(), &*lock}};
  for (const auto& [path, bytes] : files) {
    const bool holds = fileManager.typeOf(path) == FileType::regular &&
                       fileManager.sha256OfFile(path) == SkillAssetCopier::sha256(*bytes);
    if (!holds) fileManager.writeAtomically(path, *bytes);
  }
  return kept;
}

void keepCopies(const FileTransactionJournal& journal, const Path& operationsRoot,
                const std::optional<Path>& stagingFolder, const FileManager& fileManager) {
  const FileTransactionStep* manifestStep = stateStep(journal, ProjectLockStore::manifestFileName);
  const FileTransactionStep* lockStep = stateStep(journal, ProjectLockStore::lockFileName);
  if (!manifestStep && !lockStep) return;
  const ProjectLockStore store(Path(journal.projectPath), FileManager::standardize(operationsRoot).parent_path(),
                               fileManager);
  // The records from before: read from the operation's own copies and kept (earlierStateFile keeps them).
  if (manifestStep) {
    earlierStateFile(journal, store, operationsRoot, ProjectLockStore::manifestFileName, manifestStep->beforeHash);
  }
  const std::optional<std::string> lockBefore =
      lockStep ? lockStep->beforeHash
               : (journal.ownershipReceipt ? std::optional(journal.ownershipReceipt->lockHash) : std::nullopt);
  earlierStateFile(journal, store, operationsRoot, ProjectLockStore::lockFileName, lockBefore);
  // The records the plan meant, wherever the apply left them.
  const Path planned = operationFolderOf(journal, operationsRoot) / kRecordsPlannedFolder;
  for (const char* name : {ProjectLockStore::manifestFileName, ProjectLockStore::lockFileName}) {
    const std::optional<std::string> bytes = plannedStateFile(journal, store, operationsRoot, stagingFolder, name);
    if (!bytes) continue;
    const Path kept = planned / name;
    if (fileManager.typeOf(kept) == FileType::regular &&
        fileManager.sha256OfFile(kept) == SkillAssetCopier::sha256(*bytes)) {
      continue;
    }
    fileManager.createDirectories(planned);
    fileManager.writeAtomically(kept, *bytes);
  }
}

void restoreEarlier(const FileTransactionJournal& journal, const Path& operationsRoot,
                    const FileManager& fileManager) {
  if (!stateStep(journal, ProjectLockStore::manifestFileName) && !stateStep(journal, ProjectLockStore::lockFileName))
    return;
  const ProjectLockStore store(Path(journal.projectPath), FileManager::standardize(operationsRoot).parent_path(),
                               fileManager);
  // The manifest first when writing, the lock first when removing: a lock without its manifest is never in
  // force.
  const auto restore = [&](const std::string& name) {
    const FileTransactionStep* step = stateStep(journal, name);
    if (!step) return;
    const Path path = store.directoryURL() / name;
    const bool present = fileManager.typeOf(path) != FileType::missing;
    if (!step->beforeHash) {
      if (present) fileManager.removeItem(path);  // there were no records before the operation
      return;
    }
    if (present && fileManager.typeOf(path) == FileType::regular &&
        fileManager.sha256OfFile(path) == *step->beforeHash) {
      return;
    }
    if (const std::optional<std::string> bytes =
            earlierStateFile(journal, store, operationsRoot, name, step->beforeHash)) {
      fileManager.writeAtomically(path, *bytes);
    }
  };
  const FileTransactionStep* manifest = stateStep(journal, ProjectLockStore::manifestFileName);
  if (manifest && manifest->beforeHash) {
    restore(ProjectLockStore::manifestFileName);
    restore(ProjectLockStore::lockFileName);
  } else {
    restore(ProjectLockStore::lockFileName);
    restore(ProjectLockStore::manifestFileName);
  }
}

}  // namespace lumarc::KeptProjectOwnership
