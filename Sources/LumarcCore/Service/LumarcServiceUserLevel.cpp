// User-level plans: skills installed for one host on top of what it has, and the complete user-level selection.

#include <algorithm>
#include <set>

#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/Records/DeploymentError.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Support/PathComponent.hpp"

namespace lumarc {
namespace {

// The last non-empty "/"-separated component of a saved identifier.
std::string retainedName(const std::string& id) {
  // Overwrites the name at each non-empty component, so the last one wins. For "a/b/" it takes "a"
  // (0 to 1), then "b" (2 to 3); the empty part at 4 is skipped and "b" is returned. An identifier
  // that is empty or only slashes gives an empty name. The min turns "not found" into the length,
  // which makes the next start exceed it and ends the loop.
  std::string name;
  std::size_t start = 0;
  while (start <= id.size()) {
    const std::size_t slash = std::min(id.find('/', start), id.size());
    if (slash > start) name = id.substr(start, slash - start);
    start = slash + 1;
  }
  return name;
}

// Stands in for a catalog entry when a selected skill is no longer in the catalog. Hash, file
// count and size come from the analysis of the installed folder, so the entry describes what is on
// disk now.
SkillEntry retainedEntry(const std::string& id, const std::string& name, const SkillAssetCopyResult& analysis) {
  SkillEntry entry;
  entry.id = id;
  entry.slug = name;
  entry.declaredName = name;
  entry.metadataReview = "retained";
  entry.sourceId = "retained";
  entry.path = "retained/" + name;
  entry.contentHash = analysis.contentHash;
  entry.fileCount = static_cast<std::int64_t>(analysis.fileManifest.size());
  entry.bytes = analysis.bytes;
  entry.integrity = "snapshotted";
  entry.licenseReview = "required";
  return entry;
}

// Compares paths as exact strings. The result points into the inspection's resources and is valid
// only while that inspection lives unchanged; null means the folder was not observed.
const GlobalResourceObservation* observationAt(const GlobalConfigurationInspection& inspection, const Path& folder) {
  const auto found = std::find_if(inspection.resources.begin(), inspection.resources.end(),
                                  [&](const GlobalResourceObservation& o) { return o.path == folder.string(); });
  return found == inspection.resources.end() ? nullptr : &*found;
}

// Whether apply, which validates against the facade's own locations, could accept a plan made for `other`.
bool sameUserLevelFiles(const GlobalConfigurationLocations& other, const GlobalConfigurationLocations& own,
                        MCPHost host) {
  // All four paths must match for the chosen host; a difference that touches another host only
  // does not matter.
  return other.skillsRoot(host) == own.skillsRoot(host) && other.transactionRoot(host) == own.transactionRoot(host) &&
         other.rulesURL(host) == own.rulesURL(host) && other.stateURL(host) == own.stateURL(host);
}

}  // namespace

// The plan describes the complete user-level selection, not just the additions: the skills already
// selected for the host are joined with the requested ones, and each is given an entry and a
// source before the manager plans them. Everything up to the final call only reads and checks,
// apart from the sweep.
StoredDeploymentPlan LumarcService::makeUserSkillPlan(const std::vector<std::string>& skillIDs,
                                                      const std::vector<std::string>& agents,
                                                      SkillInstallMethod installMethod, bool adoptExistingSkills,
                                                      const Path& homeDirectory) const {
  sweepBeforePlanning();
  // Exactly one agent is accepted, and its name must parse as a host; no agents, two agents or an
  // unknown name give an invalid plan.
  const std::optional<MCPHost> host = agents.size() == 1 ? parseMCPHost(agents[0]) : std::nullopt;
  if (!host) throw DeploymentError::invalidPlan();

  // Declared at this level because the manager reference below may point into it until the plan is
  // returned.
  std::optional<GlobalConfigurationManager> otherHome;
  if (FileManager::standardize(homeDirectory) != FileManager::standardize(LumarcRuntimePaths::homeDirectory())) {
    otherHome.emplace(paths_, GlobalConfigurationLocations(homeDirectory, dataRoot(), homeDirectory / ".codex",
                                                           homeDirectory / ".claude"));
    // Apply validates against the facade's own locations and would always refuse this plan: refuse it now,
    // before anything is staged or stored.
    if (!sameUserLevelFiles(otherHome->locations, globalConfiguration_.locations, *host)) {
      throw DeploymentError::invalidPlan();
    }
  }
  const GlobalConfigurationManager& manager = otherHome ? *otherHome : globalConfiguration_;
  const GlobalConfigurationInspection inspection = manager.inspect(*host);
  std::map<std::string, Path> sources = resolvedSkillSources();
  // A copy, so that the entries added for retained skills do not change the shared snapshot.
  std::vector<SkillEntry> entries = snapshot_.catalog.entries;

  const Path skillsRoot = manager.locations.skillsRoot(*host);
  // A selected skill that has left the catalog would otherwise have neither entry nor source in
  // the new plan, so both are rebuilt from its installed folder.
  for (const std::string& id : inspection.selection.skillIDs) {
    if (std::any_of(entries.begin(), entries.end(), [&](const SkillEntry& entry) { return entry.id == id; })) {
      continue;
    }
    const std::string name = retainedName(id);
    // A saved identifier is read from a state file: only a plain folder name may become a path.
    if (!isPlainPathComponent(name)) throw DeploymentError::pathOutsideRoot(id);
    const Path folder = skillsRoot / name;
    const GlobalResourceObservation* observed = observationAt(inspection, folder);
    // The installed folder is about to serve as the skill's source. It therefore has to be one the
    // inspection saw, counts as managed and found unmodified; otherwise hand-made changes would be
    // taken over as the skill's content.
    if (!observed || !observed->managed || observed->modified) throw DeploymentError::managedSkillDrift(folder.string());
    entries.push_back(retainedEntry(id, name, SkillAssetCopier::analyze(folder, FileManager())));
    sources.insert_or_assign(id, folder);
  }

  // Only requested skills whose folder exists unmanaged are checked; missing or already managed
  // folders pass.
  if (adoptExistingSkills) {
    const std::map<std::string, SourceSkillOrigin> origins = SkillLibraryStore(paths_.libraryRoot()).sourceOrigins();
    for (const SkillEntry& entry : entries) {
      if (std::find(skillIDs.begin(), skillIDs.end(), entry.id) == skillIDs.end()) continue;
      const Path folder = skillsRoot / entry.slug;
      const GlobalResourceObservation* observed = observationAt(inspection, folder);
      if (!observed || observed->managed) continue;
      const std::string existing = SkillAssetCopier::analyze(folder, FileManager()).contentHash;
      const auto origin = origins.find(entry.id);
      // The folder may match either the library's current content or the content recorded at the
      // skill's origin. With a folder hash H1 and an entry hash H2, an origin hash of H1 lets it
      // pass; an origin of H3, or none, is a conflict.
      if (existing != entry.contentHash && (origin == origins.end() || existing != origin->second.contentHash)) {
        throw DeploymentError::unmanagedSkillConflict(folder.string());
      }
    }
  }

  // The set drops duplicates and sorts: saved b, a and requested a, c become a, b, c.
  std::set<std::string> joined(inspection.selection.skillIDs.begin(), inspection.selection.skillIDs.end());
  joined.insert(skillIDs.begin(), skillIDs.end());
  // The saved instructions are carried over unchanged, since the draft stands for the whole
  // selection.
  const GlobalConfigurationDraft selection{{joined.begin(), joined.end()}, inspection.selection.instructionIDs,
                                           installMethod};
  CatalogDocument catalog;
  catalog.schemaVersion = 1;
  catalog.hashAlgorithm = snapshot_.catalog.hashAlgorithm;
  catalog.entries = std::move(entries);
  return manager.makeDeploymentPlan(*host, selection, catalog, sources, fragmentBodies(), adoptExistingSkills,
                                    installMethod);
}

// Takes the given selection as complete: unlike makeUserSkillPlan it adds nothing from what the
// host already has. A selection without an install method is planned with symlinks.
StoredDeploymentPlan LumarcService::makeGlobalPlan(MCPHost host, const GlobalConfigurationDraft& selection,
                                                   bool takeOverExisting) const {
  sweepBeforePlanning();
  return globalConfiguration_.makeDeploymentPlan(host, selection, snapshot_.catalog,
                                                 SkillLibraryStore(paths_.libraryRoot()).sourceURLs(), fragmentBodies(),
                                                 takeOverExisting,
                                                 selection.installMethod.value_or(SkillInstallMethod::symlink));
}

}  // namespace lumarc
