// Building the facade: the migration, the snapshot every operation reads, and the stores.

#include "LumarcCore/Service/LumarcService.hpp"

#include <utility>

#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/Plugins/PluginInventoryManager.hpp"
#include "LumarcCore/Service/PresetStore.hpp"
#include "LumarcCore/Service/TemplateStore.hpp"
#include "LumarcCore/Support/Environment.hpp"
#include "LumarcCore/Support/PathComponent.hpp"

namespace lumarc {

// Carries everything that can be worked out before a member exists from assemble() to the private
// constructor, so a failure there is thrown before any member is built.
struct LumarcService::Assembly {
  LumarcRuntimePaths paths;
  Components components;
  AppSnapshot snapshot;
  std::map<std::string, Path> injectedSkillSourceURLs;
};

namespace {

// The repository's own skill folders, when the repository library is in use. Only a root that holds its
// catalog counts: otherwise the loaded catalog is the bundled one, whose paths mean nothing under that root.
// An entry whose path could leave the root is left out.
std::map<std::string, Path> repositorySkillFolders(const LumarcRuntimePaths& paths,
                                                   const CatalogDocument& loadedCatalog) {
  std::map<std::string, Path> folders;
  const std::optional<Path> catalogFile = paths.repositoryCatalogURL();
  // The order matters: the catalog path is tested before it is dereferenced, and the disk is asked
  // only when the repository library is in use.
  if (!LumarcService::usesRepositoryLibrary() || !catalogFile ||
      FileManager().statInfo(*catalogFile).type != FileType::regular) {
    return folders;
  }
  for (const SkillEntry& entry : loadedCatalog.entries) {
    // Checked before joining, because ".." in an entry's path would climb out of the root.
    if (!hasOnlyPlainComponents(entry.path)) continue;
    // Of entries with the same id the first keeps its folder, since emplace does not replace.
    folders.emplace(entry.id, *paths.repositoryRoot() / entry.path);
  }
  return folders;
}

}  // namespace

LumarcService::LumarcService(LumarcRuntimePaths paths) : LumarcService(std::move(paths), Components{}) {}

LumarcService::LumarcService(LumarcRuntimePaths paths, Components components)
    : LumarcService(assemble(std::move(paths), std::move(components))) {}

LumarcService::Assembly LumarcService::assemble(LumarcRuntimePaths paths, Components components) {
  // Runs before any store reads the data root, so the lists below are merged from the state after
  // migration.
  paths.migrateLegacyState();

  // Kept apart from `working` because the injected folders need the catalog as loaded, even when
  // the caller gave a snapshot or the bundled skills are dropped.
  const AppSnapshot loaded = AppSnapshot::load(paths.repositoryRoot());
  // A given snapshot wins whatever the environment says, and is taken as it stands, bundled skills
  // included.
  AppSnapshot working = components.snapshot ? *components.snapshot
                        : usesRepositoryLibrary() ? loaded
                                                  : loaded.withoutBundledSkills();

  std::map<std::string, Path> injected = repositorySkillFolders(paths, loaded.catalog);
  // The caller's folder replaces the repository's for the same id: with "a" at /repo/a and "a"
  // given as /x/a, /x/a remains.
  for (const auto& [id, folder] : components.skillSourceURLs) injected.insert_or_assign(id, folder);

  const Path dataRoot = paths.applicationSupportRoot();
  // These three stores serve only to read the merged lists. Their order decides which failure is
  // thrown when several records are bad: library, then presets, then templates.
  CatalogDocument catalog = SkillLibraryStore(paths.libraryRoot()).catalog(working.catalog);
  std::vector<PresetRecord> presets = PresetStore(dataRoot).list(working.presets);
  std::vector<TemplateRecord> templates = TemplateStore(dataRoot).list(working.templates);
  AppSnapshot snapshot = working.replacingCatalog(std::move(catalog))
                             .replacingPresets(std::move(presets))
                             .replacingTemplates(std::move(templates));
  // `paths` is moved only here, after the last root has been taken from it.
  return {std::move(paths), std::move(components), std::move(snapshot), std::move(injected)};
}

// Members are initialised in the order the class declares them, not the order written here. paths_
// must stay declared first, since dataRoot() and the defaults read it, and planStore_ before
// pluginLifecycle_, whose default is built over it. A given plan store therefore also reaches the
// default plugin manager, while a given plugin manager is taken as it is.
LumarcService::LumarcService(Assembly assembly)
    : paths_(std::move(assembly.paths)),
      snapshot_(std::move(assembly.snapshot)),
      globalConfiguration_(paths_, assembly.components.globalLocations
                                       ? std::move(*assembly.components.globalLocations)
                                       : GlobalConfigurationLocations::detect(dataRoot(), processEnvironment())),
      projectStore_(assembly.components.projectStore ? std::move(*assembly.components.projectStore)
                                                     : ProjectStore(dataRoot())),
      draftStore_(assembly.components.draftStore ? std::move(*assembly.components.draftStore)
                                                 : ProjectDraftStore(dataRoot())),
      planStore_(assembly.components.planStore ? std::move(*assembly.components.planStore)
                                               : DeploymentPlanStore(paths_.plansRoot())),
      executor_(assembly.components.executor
                    ? std::move(*assembly.components.executor)
                    : FileTransactionExecutor(paths_.operationsRoot(), paths_.versionsRoot())),
      pluginLifecycle_(assembly.components.pluginLifecycleManager
                           ? std::move(*assembly.components.pluginLifecycleManager)
                           : PluginLifecycleManager(planStore_, paths_.stagingRoot(), paths_.operationsRoot(),
                                                    PluginInventoryManager::defaultHomeDirectory())),
      injectedSkillSourceURLs_(std::move(assembly.injectedSkillSourceURLs)) {}

// Construction does not call this: assemble() makes the same choice itself because it also needs
// the loaded catalog.
AppSnapshot LumarcService::defaultSnapshot(const LumarcRuntimePaths& paths) {
  return AppSnapshot::loadDefault(paths);
}

// The qualification is needed: unqualified, the name would find this member and call itself
// without end.
bool LumarcService::usesRepositoryLibrary() { return lumarc::usesRepositoryLibrary(); }

}  // namespace lumarc
