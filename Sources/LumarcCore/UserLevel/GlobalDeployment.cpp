#include <algorithm>
#include <set>

#include "LumarcCore/Library/SkillDocumentSize.hpp"
#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/Library/SkillLicense.hpp"
#include "LumarcCore/Projects/CodexReach.hpp"
#include "LumarcCore/Records/DeploymentError.hpp"
#include "LumarcCore/Records/LumarcServiceError.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Records/SourceSkillImportError.hpp"
#include "LumarcCore/Records/TargetPathError.hpp"
#include "LumarcCore/Support/FreedMemoryRelease.hpp"
#include "LumarcCore/Support/RegularFileRead.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCore/Support/Text.hpp"
#include "LumarcCore/Transactions/ManagedBlocks.hpp"
#include "LumarcCore/Transactions/ManagedSkillLink.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationError.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationManager.hpp"
#include "LumarcCore/UserLevel/GlobalPlanBuilder.hpp"
#include "LumarcCore/UserLevel/GlobalRuleEditing.hpp"

// The deployment plan of a host's user-level selection. The changes come in this order: the selected skills
// in selection order, the rules file, the resources no longer selected (by path), the state file.

namespace lumarc {

namespace {

constexpr std::string_view kLinkSummary = "软链接到鸾匣固定版本";
constexpr std::string_view kCopySummary = "复制全局技能完整包";
constexpr std::string_view kTakeOverSummary = "接管全局技能并保留原始备份";
constexpr std::string_view kRulesSummary = "更新全局规则，保留标记外内容";

// One planning call's inputs and the state it builds.
struct Deployment {
  const GlobalConfigurationManager& manager;
  GlobalPlanBuilder& builder;
  MCPHost host;
  const std::optional<GlobalConfigurationState>& saved;
  GlobalConfigurationState& next;
  const std::map<std::string, Path>& sourceURLs;
  bool takeOverExisting;
  SkillInstallMethod installMethod;
  // New version folders of this plan, named together after one sync of their file system.
  ManagedSkillLink::PendingVersions& pendingVersions;
  std::set<std::string> slugs;
  std::set<std::string> keptPaths;

  const GlobalManagedResource* savedRecord(const std::string& path) const {
    if (!saved) return nullptr;
    const auto found = saved->managed.find(path);
    return found == saved->managed.end() ? nullptr : &found->second;
  }
};

// Where a catalog skill's package lies: the library's folder for it, else its path under the repository root,
// which it must not leave (a catalog names packages of the repository, never other folders of the disk).
Path sourceFolder(const GlobalConfigurationManager& manager, const SkillEntry& entry,
                  const std::map<std::string, Path>& sourceURLs) {
  if (const auto found = sourceURLs.find(entry.id); found != sourceURLs.end()) return found->second;
  const std::optional<Path>& repositoryRoot = manager.paths.repositoryRoot();
  if (!repositoryRoot) throw LumarcServiceError::repositoryNotFound();
  const Path composed = GlobalConfigurationManager::appendRelative(*repositoryRoot, entry.path);
  if (!FileManager::isStrictlyInside(FileManager::resolve(composed), FileManager::resolve(*repositoryRoot))) {
    throw DeploymentError::pathOutsideRoot(composed.string());
  }
  return composed;
}

const SkillEntry* catalogEntry(const CatalogDocument& catalog, const std::string& id) {
  const auto found = std::find_if(catalog.entries.begin(), catalog.entries.end(),
                                  [&](const SkillEntry& entry) { return entry.id == id; });
  return found == catalog.entries.end() ? nullptr : &*found;
}

// Stages the skill at the target's place in the staging folder; returns the hash the target will have.
//
// The source must hold exactly the catalog's content. Hashing it is the costly part of a plan, so it is
// hashed once where that can be done on the way: a copy hashes what it copies, and so does the first
// preparation of a pinned version folder. Only a version folder that already exists is checked apart from its
// source.
std::string stageSkill(const Deployment& run, const SkillEntry& entry, const Path& source,
                       const Path& staged) {
  const FileManager& fileManager = run.manager.fileManager;
  // No folder can have another content hash; this one also names a version folder.
  if (!Sha256::isHexDigest(entry.contentHash)) throw DeploymentError::skillSourceChanged(source.string());
  if (run.installMethod == SkillInstallMethod::copy) {
    const auto copied = SkillAssetCopier::copy(source, staged, fileManager, {}, Durability::deferred);
    if (copied.contentHash != entry.contentHash) throw DeploymentError::skillSourceChanged(source.string());
    return copied.contentHash;
  }
  const Path versionsRoot = run.manager.versionsRoot();
  if (fileManager.exists(versionsRoot / entry.contentHash) &&
      SkillAssetCopier::analyze(source, fileManager).contentHash != entry.contentHash) {
    throw DeploymentError::skillSourceChanged(source.string());
  }
  Path pinned;
  try {
    pinned =
        ManagedSkillLink::prepare(source, entry.contentHash, versionsRoot, fileManager, run.pendingVersions);
  } catch (const SourceSkillImportError& error) {
    if (error.kind() != SourceSkillImportError::Case::changed) throw;
    throw DeploymentError::skillSourceChanged(source.string());
  }
  fileManager.createDirectories(staged.parent_path(), 0755, Durability::deferred);
  fileManager.createSymlink(pinned, staged, Durability::deferred);
  // prepare() has just verified the pinned folder's content, so its link hash needs no second walk.
  return ManagedSkillLink::linkHash(pinned, entry.contentHash);
}

// A file of the user's where a folder above `target` belongs (the host's folder, its skills folder): named
// with what to do, since the apply could only fail there, halfway, with the file system's bare word.
void requireFoldersAbove(const Deployment& run, const Path& target) {
  const std::string root = run.manager.locations.transactionRoot(run.host).string();
  for (Path folder = target.parent_path(); folder.string().starts_with(root + "/"); folder = folder.parent_path()) {
    const FileType type = run.manager.fileManager.typeOf(folder);
    if (type == FileType::regular || type == FileType::other) {
      throw TargetPathError::fileInsteadOfFolderAbove(folder.string(), target.string());
    }
  }
}

// Keeps a copy of an unowned folder about to be taken over; returns its identifier.
Uuid keepBaseline(const Deployment& run, const Path& target, const std::optional<std::string>& before) {
  const GlobalConfigurationManager& manager = run.manager;
  const Uuid id = manager.idGenerator();
  const Path baseline = manager.baselineURL(id);
  manager.check(baseline, manager.locations.stateRoot);
  manager.fileManager.createDirectories(baseline.parent_path());
  // Registered before the copy exists, so that no way out of this plan can leave it behind.
  run.builder.registerBaseline(baseline);
  manager.fileManager.copyItem(target, baseline);
  const std::optional<std::string> copied = manager.hash(baseline);
  if (!copied || copied != before) throw GlobalConfigurationError::baselineMissing();
  return id;
}

void placeSkill(Deployment& run, const CatalogDocument& catalog, const std::string& id) {
  const GlobalConfigurationManager& manager = run.manager;
  const SkillEntry* entry = catalogEntry(catalog, id);
  if (!entry) throw DeploymentError::skillNotFound(id);
  if (entry->isBlocked()) throw DeploymentError::skillBlocked(id);
  const Path target =
      GlobalConfigurationManager::appendRelative(manager.locations.skillsRoot(run.host), entry->slug);
  if (!manager.allowedResource(target, run.host)) throw DeploymentError::invalidPlan();
  if (!run.slugs.insert(entry->slug).second) throw DeploymentError::invalidPlan();
  run.keptPaths.insert(target.string());

  const std::optional<std::string> before = run.builder.observe(target);
  const GlobalManagedResource* existing = run.savedRecord(target.string());
  if (existing) {
    if (before != existing->hash) throw DeploymentError::managedSkillDrift(target.string());
  } else if (before && !run.takeOverExisting) {
    if (*before == entry->contentHash) return;  // the identical unowned folder stays unowned
    throw DeploymentError::unmanagedSkillConflict(target.string());
  }

  requireFoldersAbove(run, target);
  const Path source = sourceFolder(manager, *entry, run.sourceURLs);
  requireReadableSkillDocument(source, entry->slug, manager.fileManager);
  const std::string after = stageSkill(run, *entry, source, run.builder.staged(target));
  if (run.host == MCPHost::codex) {
    const bool byLink = run.installMethod == SkillInstallMethod::symlink;
    for (std::string& note : CodexReach::skillNotes(entry->slug, source, byLink, manager.fileManager)) {
      run.builder.note(std::move(note));
    }
  }

  GlobalManagedResource record{after, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  if (existing) {
    record.baselineID = existing->baselineID;
    record.baselineHash = existing->baselineHash;
  } else if (before) {
    record.baselineID = keepBaseline(run, target, before);
    record.baselineHash = before;
  }
  run.next.managed[target.string()] = record;

  const bool takenOver = before && !existing;
  const std::string_view summary = takenOver                                          ? kTakeOverSummary
                                   : run.installMethod == SkillInstallMethod::symlink ? kLinkSummary
                                                                                      : kCopySummary;
  run.builder.append(target, before, after, std::string(summary));
}

void planRules(Deployment& run, const GlobalConfigurationDraft& selection,
               const std::map<std::string, std::string>& fragments) {
  std::string joined;
  for (std::size_t index = 0; index < selection.instructionIDs.size(); ++index) {
    const std::string& id = selection.instructionIDs[index];
    const auto fragment = fragments.find(id);
    if (fragment == fragments.end()) throw LumarcServiceError::unknownInstruction(id);
    ManagedBlocks::requireClosedCode(fragment->second, id);
    if (index > 0) joined += "\n\n";
    joined += fragment->second;
  }
  const std::string body = text::trimWhitespaceAndNewlines(joined);
  if (body.empty()) return;

  const GlobalConfigurationManager& manager = run.manager;
  const Path rules = manager.locations.rulesURL(run.host);
  run.keptPaths.insert(rules.string());
  run.builder.observe(rules);
  std::optional<std::string> current;
  std::optional<std::string> block;
  if (manager.fileManager.exists(rules)) {
    current = readRegularFile(manager.fileManager, rules, GlobalRuleEditing::kRulesFileByteLimit);
    block = GlobalConfigurationManager::ruleBody(*current, rules.string());
  }

  const GlobalManagedResource* existing = run.savedRecord(rules.string());
  if (existing) {
    if (!block || SkillAssetCopier::sha256(*block) != existing->hash) {
      throw DeploymentError::managedRuleDrift(rules.string());
    }
  } else if (block && !run.takeOverExisting) {
    if (*block == body) return;  // the same block, not the system's: left as it is
    throw DeploymentError::unmanagedRuleConflict(rules.string());
  }

  requireFoldersAbove(run, rules);
  const auto id = GlobalConfigurationManager::kRuleBlockID;
  const auto schema = GlobalConfigurationManager::kRuleBlockSchema;
  std::string newText = ManagedBlocks::upsert(current.value_or(""), id, body, schema, rules.string()).content;
  const std::optional<std::string> original = existing ? existing->originalRules : current;
  run.next.managed[rules.string()] = GlobalManagedResource{
      SkillAssetCopier::sha256(body), std::nullopt, std::nullopt, original,
      ManagedBlocks::upsert(original.value_or(""), id, body, schema, rules.string()).content};
  run.builder.write(std::move(newText), rules, std::string(kRulesSummary));
  if (run.host == MCPHost::codex) {
    if (std::optional<std::string> note = CodexReach::userRuleNote(manager.locations.codexRoot, manager.fileManager)) {
      run.builder.note(std::move(*note));
    }
  }
}

}  // namespace

StoredDeploymentPlan GlobalConfigurationManager::makeDeploymentPlan(
    MCPHost host, const GlobalConfigurationDraft& selection, const CatalogDocument& catalog,
    const std::map<std::string, Path>& sourceURLs, const std::map<std::string, std::string>& fragments,
    bool takeOverExisting, SkillInstallMethod installMethod) const {
  // Declared first, so it runs last: once what the plan's hashing workers read is gone.
  const FreedMemoryRelease release;
  if (selection.skillIDs.size() > kSelectionLimit)
    throw LumarcServiceError::tooManySelections(selection.skillIDs.size());
  // Every package read from the repository must lie inside it; checked before anything is created.
  if (paths.repositoryRoot()) {
    for (const std::string& id : selection.skillIDs) {
      if (const SkillEntry* entry = catalogEntry(catalog, id)) sourceFolder(*this, *entry, sourceURLs);
    }
  }

  const std::optional<GlobalConfigurationState> saved = loadState(host);
  GlobalConfigurationState next = saved ? *saved : emptyState(host);
  next.selection = selection;

  GlobalPlanBuilder builder(*this, host, "deploy");
  builder.requireState(saved);
  ManagedSkillLink::PendingVersions pendingVersions;
  Deployment run{*this,         builder,         host, saved, next, sourceURLs, takeOverExisting,
                 installMethod, pendingVersions, {},   {}};
  // The licence of each skill the plan copies or links in is put before the reviewer, as a project plan does;
  // a skill it leaves as it stands, or only removes, is passed on by no one.
  std::vector<PlannedSkillFolder> licensed;
  for (const std::string& id : selection.skillIDs) {
    const std::size_t changesBefore = builder.changes().size();
    placeSkill(run, catalog, id);
    const SkillEntry* entry = catalogEntry(catalog, id);
    if (entry && builder.changes().size() > changesBefore) {
      licensed.push_back({*entry, sourceFolder(*this, *entry, sourceURLs)});
    }
  }
  const std::set<std::string> installed =
      SkillLibraryStore(paths.libraryRoot()).installedSkillIDs(paths.localImportsRoot());
  for (std::string& note : skillLicenceNotes(licensed, installed, LicenceNoteTarget::userLevel, fileManager)) {
    builder.note(std::move(note));
  }
  // The staged links already name their version folders; from here on those folders exist.
  ManagedSkillLink::publish(pendingVersions, fileManager);
  planRules(run, selection, fragments);

  if (saved) {
    for (const auto& [path, record] : saved->managed) {
      if (run.keptPaths.contains(path)) continue;
      restore(record, Path(path), host, builder);
      next.managed.erase(path);
    }
  }

  if (builder.changes().empty() && saved && saved->selection == selection && saved->managed == next.managed) {
    throw DeploymentError::noChanges();
  }
  next.revision = idGenerator();
  return builder.finish(next);
}

}  // namespace lumarc
