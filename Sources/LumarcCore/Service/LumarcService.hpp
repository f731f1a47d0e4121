#pragma once

// LumarcService: the one facade through which the application model (and the companion executable) reaches
// the core. A plain value built from the runtime paths: it wires one store per kind of state under the data
// root and assembles, once, the content snapshot every operation reads. Every operation is synchronous, runs
// on the caller's thread and works on the files of the data root; nothing is kept in memory between calls.
//
// Construction, in this order (the first failure is thrown unchanged and no facade exists):
//   1. the one-time legacy migration of the runtime paths (PlatformError);
//   2. the user-level configuration manager over the given locations, else those detected from the process
//      environment;
//   3. the built-in content (AppSnapshot::load over the repository root; never fails);
//   4. the working snapshot: the given one, else the built-in content without its bundled skills and
//      sources unless LUMARC_REPOSITORY_LIBRARY is "1" (defaultSnapshot);
//   5. the injected skill folders: with LUMARC_REPOSITORY_LIBRARY "1" and a repository root that holds
//      registry/catalog.json, every entry of that catalog whose path is a plain relative path maps to the
//      folder under the root (an entry path with "..", or a catalog taken from the resources instead of the
//      root, would name folders outside the repository); the given skillSourceURLs are laid over them;
//   6. the catalog: the library's records merged over the working catalog (SkillLibraryError);
//   7. the presets: presets.json over the working presets (PresetStoreError::corrupt);
//   8. the templates: templates.json over the working templates (TemplateStoreError::corrupt);
//   9. the stores, each the given one or the default over the data root.
// It writes nothing beyond what the migration moves. The snapshot is fixed from then on: a change made to the
// library, presets or templates afterwards is seen only by a facade built after it. Any number of facades
// over one data root may exist; they share the files, never memory.
//
// The repository root in `paths` must be one LumarcRuntimePaths::detect found (it never searches the current
// directory): with LUMARC_REPOSITORY_LIBRARY its catalog's skill folders become planning sources.


#include <map>
#include <optional>
#include <string>

#include "LumarcCore/Plugins/PluginLifecycleManager.hpp"
#include "LumarcCore/Projects/ProjectDraftStore.hpp"
#include "LumarcCore/Projects/ProjectStore.hpp"
#include "LumarcCore/Records/RuntimePaths.hpp"
#include "LumarcCore/Records/Snapshot.hpp"
#include "LumarcCore/Service/ServiceRecords.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCore/Transactions/PlanStore.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationLocations.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationManager.hpp"

namespace lumarc {

class LumarcService {
 public:
  // What a caller may supply instead of the defaults; everything left out is built over the data root.
  struct Components {
    std::optional<ProjectStore> projectStore;
    std::optional<ProjectDraftStore> draftStore;
    std::optional<DeploymentPlanStore> planStore;
    std::optional<FileTransactionExecutor> executor;
    std::optional<PluginLifecycleManager> pluginLifecycleManager;
    std::optional<GlobalConfigurationLocations> globalLocations;
    std::optional<AppSnapshot> snapshot;
    std::map<std::string, Path> skillSourceURLs;  // laid over the repository's skill folders
  };

  explicit LumarcService(LumarcRuntimePaths paths, Components components = {});

  // The snapshot construction starts from when none is given (step 4). Never fails.
  static AppSnapshot defaultSnapshot(const LumarcRuntimePaths& paths);
  // LUMARC_REPOSITORY_LIBRARY is exactly "1", read anew on every call.
  static bool usesRepositoryLibrary();

  const LumarcRuntimePaths& paths() const noexcept { return paths_; }
  const AppSnapshot& snapshot() const noexcept { return snapshot_; }
  const GlobalConfigurationManager& globalConfiguration() const noexcept { return globalConfiguration_; }
  // The extra skill folders the planners use besides the library's packages (step 5).
  const std::map<std::string, Path>& injectedSkillSourceURLs() const noexcept { return injectedSkillSourceURLs_; }


 private:
  struct Assembly;
  static Assembly assemble(LumarcRuntimePaths paths, Components components);
  explicit LumarcService(Assembly assembly);

  Path dataRoot() const { return paths_.applicationSupportRoot(); }

  LumarcRuntimePaths paths_;
  AppSnapshot snapshot_;
  GlobalConfigurationManager globalConfiguration_;
  ProjectStore projectStore_;
  ProjectDraftStore draftStore_;
  DeploymentPlanStore planStore_;
  FileTransactionExecutor executor_;
  PluginLifecycleManager pluginLifecycle_;
  std::map<std::string, Path> injectedSkillSourceURLs_;
};

}  // namespace lumarc
