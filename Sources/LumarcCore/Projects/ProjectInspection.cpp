/*
 * Compares a project's skill folders and rules files with its lock, its ownership receipt and a
 * skill catalog, and returns the findings as one report. The inspector settles the state and the
 * targets first, then a walk over the skill folders collects observations, identifiers and issues,
 * then the managed block is read from each target's rules file, and the lists are sorted last. A
 * folder that cannot be hashed or a rules file that cannot be read becomes an issue, so the rest
 * is still examined; a project path that is not a directory throws.
 */
#include "LumarcCore/Projects/ProjectInspection.hpp"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <set>
#include <string_view>

#include "LumarcCore/Projects/ProjectRuleBlocks.hpp"
#include "LumarcCore/Records/DeploymentError.hpp"
#include "LumarcCore/Support/RegularFileRead.hpp"
#include "LumarcCore/Transactions/ManagedBlocks.hpp"
#include "LumarcCore/Transactions/ManagedSkillLink.hpp"
#include "LumarcCore/Records/ProjectLock.hpp"
#include "LumarcCore/Projects/ProjectLockStore.hpp"
#include "LumarcCore/Projects/ProjectOwnershipReader.hpp"
#include "LumarcCore/Projects/ProjectPathSafety.hpp"
#include "LumarcCore/Records/RuntimePaths.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Support/PlatformError.hpp"
#include "LumarcCore/Support/Text.hpp"
#include "LumarcCore/Support/TextSplitting.hpp"

namespace lumarc {

namespace {

constexpr int kBlockSchema = 1;

std::string unverifiable(const std::string& relativePath, const std::exception& error) {
  return relativePath + "：无法核对内容指纹（" + error.what() + "）。";
}

// Takes the targets from a valid lock, otherwise from the manifest, otherwise starts with none.
// Each supported host still absent is then added with the caller's rule block identifier, so a
// project without any state is scanned too. The dereference needs the adapter to know every agent
// it lists.
std::vector<ProjectDeploymentTarget> inspectionTargets(const ProjectStateSnapshot& state,
                                                       const std::string& ruleBlockID) {
  std::vector<ProjectDeploymentTarget> targets;
  const bool fromLock = state.status == "valid" && state.lock;
  if (fromLock) targets = state.lock->targets;
  if (state.manifest) {
    std::vector<ProjectDeploymentTarget> manifestTargets = AgentDeploymentAdapter::targets(*state.manifest);
    if (!fromLock) targets = std::move(manifestTargets);
  }
  for (const std::string& agent : AgentDeploymentAdapter::supportedAgents()) {
    const bool present = std::any_of(targets.begin(), targets.end(),
                                     [&](const ProjectDeploymentTarget& target) { return target.agent == agent; });
    if (!present) targets.push_back(*AgentDeploymentAdapter::target(agent, ruleBlockID));
  }
  return targets;
}

// State of one scan. The reference members point to objects the caller must keep alive, while the
// containers gather results across the skillFolder calls. It is initialised by position, so the
// field order matters.
struct Walk {
  const CatalogDocument& catalog;
  const std::optional<Path>& versionsRoot;
  const FileManager& fileManager;
  const Path& projectRoot;
  const std::vector<LockedSkillRevision>& locked;
  const std::map<std::string, std::string>& owned;

  std::set<std::string> observedIDs;
  std::vector<std::string> ambiguous;
  std::set<std::string> drifted;
  std::vector<std::string> issues;
  std::vector<ProjectSkillObservation> observations;

  // Adds exactly one observation for the entry, whichever way it returns. The status starts as
  // "unknown", and the exits for a non-directory and a failed hash leave it so.
  void entry(const ProjectDeploymentTarget& target, const std::string& name) {
    const std::string relativePath = target.skillsRoot + "/" + name;
    const Path location = projectRoot / relativePath;
    const auto ownedHash = owned.find(relativePath);
    const bool isOwned = ownedHash != owned.end();
    ProjectSkillObservation observation{target.agent, relativePath, std::nullopt, isOwned ? "managed" : "existing",
                                        "unknown"};
    const bool isLink = fileManager.typeOf(location) == FileType::symlink;
    // A link the receipt does not name is reported without being followed or raising an issue. One
    // the receipt names goes on to be hashed.
    if (isLink && !isOwned) {
      observation.status = "symlink";
      observations.push_back(std::move(observation));
      return;
    }
    // This check follows links, so an owned link passes when it leads to a directory and fails
    // when it dangles.
    if (fileManager.statInfo(location).type != FileType::directory) {
      issues.push_back(relativePath + "：不是 Skill 目录。");
      observations.push_back(std::move(observation));
      return;
    }
    std::string contentHash;
    std::optional<std::string> comparedHash;
    // Two hashes answer two questions: contentHash finds which skill the files are, through lock
    // and catalog, while comparedHash tells whether an owned entry is still as the receipt has it.
    // For a link the second comes from ManagedSkillLink and may be empty, which counts as drifted.
    try {
      contentHash = SkillAssetCopier::analyze(location, fileManager).contentHash;
      comparedHash = isLink ? ManagedSkillLink::hash(location, versionsRoot, fileManager) : contentHash;
    } catch (const std::exception& error) {
      issues.push_back(unverifiable(relativePath, error));
      observations.push_back(std::move(observation));
      return;
    }

    std::vector<const LockedSkillRevision*> lockCandidates;
    bool lockKnowsName = false;
    // A match by name alone is remembered too: it later separates a known skill with other content
    // from a folder of no known source.
    for (const LockedSkillRevision& skill : locked) {
      if (lockedSkillFolderName(skill.id) != name) continue;
      lockKnowsName = true;
      if (skill.contentHash == contentHash) lockCandidates.push_back(&skill);
    }
    bool catalogKnowsName = false;
    std::vector<std::string> identifiers;
    for (const SkillEntry& candidate : catalog.entries) {
      if (candidate.slug != name || candidate.isBlocked()) continue;
      catalogKnowsName = true;
      if (candidate.contentHash == contentHash) identifiers.push_back(candidate.id);
    }
    // A single lock match settles the identifier. Two catalog entries with the same slug and hash
    // give a list of two; if the lock holds just one of them, the list shrinks to one and the
    // folder is not ambiguous. With no lock match, or several, the catalog's list stands.
    if (lockCandidates.size() == 1) identifiers = {lockCandidates.front()->id};

    if (isOwned) {
      observation.status = comparedHash && *comparedHash == ownedHash->second ? "matching" : "drifted";
    } else {
      observation.status = identifiers.empty() ? "unknown" : "matching";
    }
    if (identifiers.size() == 1) {
      observation.skillID = identifiers.front();
      observedIDs.insert(identifiers.front());
    } else if (identifiers.size() > 1) {
      ambiguous.push_back(name);
    } else if (catalogKnowsName || lockKnowsName) {
      drifted.insert(name);
    } else {
      issues.push_back(relativePath + "：目录存在，但 catalog 和项目锁中没有来源。");
    }
    observations.push_back(std::move(observation));
  }

  // Tests the root one component at a time: for a/b both a and a/b are checked, and a link at
  // either level stops the scan before anything is listed. A folder that does not exist adds no
  // issue.
  void skillFolder(const ProjectDeploymentTarget& target) {
    Path folder = projectRoot;
    for (const std::string& part : text::splitDroppingEmpty(target.skillsRoot, '/')) {
      folder /= part;
      if (fileManager.typeOf(folder) == FileType::symlink) {
        issues.push_back(target.skillsRoot + "：父目录是软链，未扫描。");
        return;
      }
    }
    if (!fileManager.exists(folder)) return;
    std::vector<std::string> names = fileManager.listNames(folder);
    std::erase_if(names, [](const std::string& name) { return name.starts_with("."); });
    std::sort(names.begin(), names.end(), text::Less{});
    for (const std::string& name : names) entry(target, name);
  }
};

}  // namespace

void to_json(Json& json, const ProjectSkillObservation& observation) {
  json = Json::object();
  json["agent"] = observation.agent;
  json["relativePath"] = observation.relativePath;
  json::setOptional(json, "skillID", observation.skillID);
  json["ownership"] = observation.ownership;
  json["status"] = observation.status;
}

void from_json(const Json& json, ProjectSkillObservation& observation) {
  json::requireObject(json);
  observation.agent = json::field<std::string>(json, "agent");
  observation.relativePath = json::field<std::string>(json, "relativePath");
  observation.skillID = json::optionalField<std::string>(json, "skillID");
  observation.ownership = json::field<std::string>(json, "ownership");
  observation.status = json::field<std::string>(json, "status");
}

ProjectInspection ProjectInspector::inspect(const Path& projectURL, const CatalogDocument& catalog,
                                            const std::string& ruleBlockID, const std::optional<Path>& operationsRoot,
                                            const std::optional<Path>& versionsRoot, const FileManager& fileManager) {
  // A. The project, its state and the issues the lock store reports.
  const Path projectRoot = FileManager::resolve(projectURL);
  if (fileManager.statInfo(projectRoot).type != FileType::directory) {
    throw DeploymentError::projectNotFound(projectRoot.string());
  }
  // The state root is the folder that contains operationsRoot: /data/operations gives /data.
  const Path stateRoot = operationsRoot ? FileManager::standardize(*operationsRoot).parent_path()
                                        : LumarcRuntimePaths::standardApplicationSupportRoot();
  const ProjectStateSnapshot state = ProjectLockStore(projectRoot, stateRoot, fileManager).inspect();

  ProjectInspection inspection;
  inspection.lockStatus = state.status;
  std::vector<std::string> issues;
  if (state.status != "valid" && state.status != "absent") issues = state.issues;

  // B. Targets: both hosts, always.
  const std::vector<ProjectDeploymentTarget> targets = inspectionTargets(state, ruleBlockID);

  // C. Ownership evidence, only for a lock that matches its manifest.
  std::vector<LockedSkillRevision> locked;
  // Stays empty unless the lock is valid and a receipt is found; skill folders then count as
  // "existing", not "managed".
  std::map<std::string, std::string> owned;
  if (state.status == "valid") {
    if (state.lock) locked = state.lock->skills;
    if (const auto receipt = ProjectOwnershipReader::receipt(projectRoot, operationsRoot, fileManager)) {
      owned = receipt->skillHashes;
    }
  }

  // D. Skill folders; a folder shared by two targets is walked once.
  Walk walk{catalog, versionsRoot, fileManager, projectRoot, locked, owned, {}, {}, {}, {}, {}};
  std::set<std::string> walked;
  // The first target that names a shared folder gives its agent to the observations made there.
  for (const ProjectDeploymentTarget& target : targets) {
    if (!walked.insert(target.skillsRoot).second) continue;
    walk.skillFolder(target);
  }
  issues.insert(issues.end(), walk.issues.begin(), walk.issues.end());

  // E. Rule blocks.
  std::vector<ProjectDeploymentTarget> byFile = targets;
  std::stable_sort(byFile.begin(), byFile.end(), [](const auto& a, const auto& b) {
    return text::less(a.instructionsFile, b.instructionsFile);
  });
  // Targets may name the same file; each looks for its own block, and in ruleBodies a later one
  // replaces an earlier one.
  for (const ProjectDeploymentTarget& target : byFile) {
    const Path file = projectRoot / target.instructionsFile;
    const FileType type = fileManager.typeOf(file);
    if (type == FileType::missing) continue;
    if (type == FileType::symlink) {
      issues.push_back(target.instructionsFile + "：文件是软链，不读取受管块。");
      continue;
    }
    try {
      const std::string content = readRegularFile(fileManager, file, ProjectRuleBlocks::kRulesFileByteLimit);
      // Thrown inside the try so that invalid UTF-8 becomes an issue for this file, like a failed
      // read, and the loop goes on.
      if (!text::isValidUtf8(content)) throw PlatformError("decode", file, EILSEQ);
      if (std::optional<std::string> body = ManagedBlocks::extract(content, target.ruleBlockID, kBlockSchema)) {
        inspection.ruleBodies[target.instructionsFile] = *body;
        if (target.instructionsFile == "AGENTS.md") inspection.ruleBody = *body;
      }
    } catch (const std::exception& error) {
      issues.push_back(target.instructionsFile + "：受管块无法解析（" + error.what() + "）。");
    }
  }
  // Without a block in AGENTS.md, a lone body from another file is used. With two such bodies
  // neither is chosen and ruleBody stays empty.
  if (!inspection.ruleBody && inspection.ruleBodies.size() == 1) {
    inspection.ruleBody = inspection.ruleBodies.begin()->second;
  }

  // F. Result order.
  inspection.observedSkillIDs.assign(walk.observedIDs.begin(), walk.observedIDs.end());
  // The set keeps plain string order, so the list is sorted again with text::Less like the others.
  std::sort(inspection.observedSkillIDs.begin(), inspection.observedSkillIDs.end(), text::Less{});
  inspection.ambiguousSlugs = std::move(walk.ambiguous);
  std::sort(inspection.ambiguousSlugs.begin(), inspection.ambiguousSlugs.end(), text::Less{});
  inspection.driftedSlugs.assign(walk.drifted.begin(), walk.drifted.end());
  std::sort(inspection.driftedSlugs.begin(), inspection.driftedSlugs.end(), text::Less{});
  std::sort(issues.begin(), issues.end(), text::Less{});
  inspection.issues = std::move(issues);
  inspection.skillObservations = std::move(walk.observations);
  std::stable_sort(inspection.skillObservations.begin(), inspection.skillObservations.end(),
                   [](const auto& a, const auto& b) { return text::less(a.relativePath, b.relativePath); });
  return inspection;
}

}  // namespace lumarc
