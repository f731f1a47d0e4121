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
std::optional<std::string> plannedStateFile(const FileTransactionJournal& journal,
                                            const ProjectLockStore& store,
                                            const std::optional<Path>& stagingFolder, const char* name) {
  const FileManager& fileManager = store.fileManager();
  const auto step =
      std::find_if(journal.steps.begin(), journal.steps.end(), [&](const FileTransactionStep& step) {
        return step.scope == kProjectStateScope && step.relativePath == name;
      });
  // Where the apply left it: at its place, beside it on its way there, or still staged.
  std::vector<Path> places{store.directoryURL() / name};
  if (step != journal.steps.end() && step->temporaryPath) places.emplace_back(*step->temporaryPath);
  if (stagingFolder) places.push_back(*stagingFolder / name);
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

// The lock in force before the operation, while its file still holds it: an operation cut short never wrote
// its own.
std::optional<ProjectLockDocument> lockBeforeOnDisk(const ProjectLockStore& store,
                                                    const std::optional<std::string>& lockBefore) {
  if (!lockBefore) return std::nullopt;
  try {
    const FileManager& fileManager = store.fileManager();
    if (fileManager.typeOf(store.lockURL()) != FileType::regular) return std::nullopt;
    const std::string bytes = readRegularFile(fileManager, store.lockURL(), ProjectLockStore::lockByteLimit);
    if (SkillAssetCopier::sha256(bytes) != *lockBefore) return std::nullopt;
    return decodeProjectLock(bytes);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A skill the plan dropped whose folder the operation never reached stays as the earlier records had it, so
// the records written now name it again: its earlier lock entry, and its place in the selection, which the
// lock must pin exactly. The plan's lock and manifest are returned unchanged when nothing was left behind.
void keepUnreachedSkills(std::string& manifestBytes, std::string& lockBytes,
                         const std::optional<ProjectLockDocument>& earlierLock,
                         const std::set<std::string>& skillsFromBefore) {
  if (!earlierLock || skillsFromBefore.empty()) return;
  ProjectManifest manifest = decodeProjectManifest(manifestBytes);
  ProjectLockDocument lock = decodeProjectLock(lockBytes);
  std::vector<std::string> selection = manifest.skills;
  std::vector<LockedSkillRevision> skills = lock.skills;
  for (const LockedSkillRevision& skill : earlierLock->skills) {
    const bool planned = std::any_of(lock.skills.begin(), lock.skills.end(),
                                     [&](const LockedSkillRevision& kept) { return kept.id == skill.id; });
    const std::string name = lockedSkillFolderName(skill.id);
    const bool leftBehind = std::any_of(lock.targets.begin(), lock.targets.end(), [&](const auto& target) {
      return skillsFromBefore.contains(target.skillsRoot + "/" + name);
    });
    if (planned || !leftBehind) continue;
    selection.push_back(skill.id);
    skills.push_back(skill);
  }
  if (skills.size() == lock.skills.size()) return;
  const ProjectManifest kept(manifest.schemaVersion, manifest.agents, std::move(selection),
                             manifest.instructions, manifest.ruleBlockID);
  const ProjectLockDocument keptLock(lock.schemaVersion, kept.digest(), lock.hashAlgorithm, lock.objectStore,
                                     lock.adapterVersion, lock.targets, std::move(skills), lock.instructions,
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
      plannedStateFile(journal, store, stagingFolder, ProjectLockStore::manifestFileName);
  std::optional<std::string> lock =
      plannedStateFile(journal, store, stagingFolder, ProjectLockStore::lockFileName);
  if (!manifest || !lock || SkillAssetCopier::sha256(*lock) != written.lockHash) return std::nullopt;

  // What the records in force before the operation proved, for the lock it found.
  const auto lockStep =
      std::find_if(journal.steps.begin(), journal.steps.end(), [](const FileTransactionStep& step) {
        return step.scope == kProjectStateScope && step.relativePath == ProjectLockStore::lockFileName;
      });
  std::optional<ProjectOwnershipReceipt> before;
  const std::optional<std::string> lockBefore =
      lockStep == journal.steps.end() ? written.lockHash : lockStep->beforeHash;
  if (lockBefore) {
    try {
      before = ProjectOwnershipReader::receiptProving(projectRoot, operationsRoot, *lockBefore, fileManager);
    } catch (const std::exception&) {
      before.reset();  // records that cannot be read prove nothing
    }
  }
  const ProjectOwnershipReceipt earlier = before.value_or(ProjectOwnershipReceipt{});
  const std::optional<ProjectLockDocument> earlierLock = lockBeforeOnDisk(store, lockBefore);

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
    keepUnreachedSkills(*manifest, *lock, earlierLock, skillsFromBefore);
  } catch (const std::exception&) {
    return std::nullopt;  // records that no longer fit together prove nothing
  }
  kept.lockHash = SkillAssetCopier::sha256(*lock);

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

}  // namespace lumarc::KeptProjectOwnership
