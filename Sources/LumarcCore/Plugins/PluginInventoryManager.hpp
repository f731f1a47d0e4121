#pragma once

// Finds both hosts' plugins on the machine and describes each as a PluginInventoryRecord. It only reads: it
// never runs a plugin, a host program or a script, and never writes a file. A plain value, built afresh for
// every scan; nothing is cached.
//
// Where it looks:
//   - a project, when one is given: `<project>/.claude-plugin/plugin.json` and
//     `<project>/.codex-plugin/plugin.json` (the project is not walked further);
//   - the caches below each host's root (PluginHostRoots): `<claude root>/plugins/cache` then
//     `<codex root>/plugins/cache`, walked depth first without ever following a symbolic link. A cache folder
//     that is itself a link is not walked (one issue). The walk lists at most `maxDirectories` folders over
//     both caches together and none deeper than `maxDepth` below a cache (the cache is level 0), so a
//     manifest folder is found down to maxDepth + 1 levels; it never enters "node_modules", ".git",
//     "artifacts", "dist", "build" or a manifest folder. Hitting a limit is silent.
//
// A manifest in a project belongs to the host its folder names. A manifest under a host's cache belongs to
// that host only: the host installed the folder and reads it (Codex reads a `.claude-plugin` manifest when
// the folder has no `.codex-plugin` one), and the other host knows nothing of it. A plugin folder holding
// both manifest folders is one plugin of the cache's host, described by that host's own manifest.
//
// Each manifest found (`plugin.json` in a `.claude-plugin` or `.codex-plugin` folder, each path once) is read
// (a regular file of at most 2 MiB, not a link, a JSON object nested no deeper than the JSON reader allows),
// joined with the hosts' install records (PluginInstallRecords.hpp) and described: host, identifier, name,
// marketplace, components, dependency count, risks and state. A manifest that cannot be read becomes the
// issue "插件 manifest 无法读取：<path>" and no record; the other manifests are unaffected.
//
// inspect() never throws: every problem is a text in the snapshot's issues.

#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "LumarcCore/Plugins/PluginInstallRecords.hpp"
#include "LumarcCore/Plugins/PluginInventory.hpp"
#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

class PluginInventoryManager {
 public:
  static constexpr int defaultMaxDirectories = 2000;
  static constexpr int defaultMaxDepth = 7;
  static constexpr std::uint64_t maxManifestBytes = 2u << 20;  // a file of exactly this size is read
  // The key under a Codex manifest's "extensions" that may declare dependencies (the host maker's
  // reverse-domain name).
  static constexpr std::string_view codexExtensionKey = "com.openai";

  // `projectRoot` is stored with its links resolved, standardised; the host roots standardised only.
  PluginInventoryManager(std::optional<Path> projectRoot, const PluginHostRoots& roots,
                         FileManager fileManager = {}, int maxDirectories = defaultMaxDirectories,
                         int maxDepth = defaultMaxDepth);
  // Both hosts' roots in their default places under `homeDirectory`.
  PluginInventoryManager(std::optional<Path> projectRoot, const Path& homeDirectory,
                         FileManager fileManager = {}, int maxDirectories = defaultMaxDirectories,
                         int maxDepth = defaultMaxDepth);

  // LUMARC_HOME when it is set to an absolute path that is not blank, else the user's home folder (the homes
  // every host-facing component uses). The process environment by default.
  static Path defaultHomeDirectory();
  static Path defaultHomeDirectory(const std::map<std::string, std::string>& environment);
  // That home with the roots CODEX_HOME and CLAUDE_CONFIG_DIR name (PluginHostRoots::inEnvironment).
  static PluginHostRoots defaultHostRoots();
  static PluginHostRoots defaultHostRoots(const std::map<std::string, std::string>& environment);

  const std::optional<Path>& projectRoot() const noexcept { return projectRoot_; }
  const Path& homeDirectory() const noexcept { return roots_.home; }
  const PluginHostRoots& hostRoots() const noexcept { return roots_; }

  PluginInventorySnapshot inspect() const;

  // One manifest of `host` described; throws PluginInventoryError::manifestUnreadable with the manifest's
  // path.
  PluginInventoryRecord parseManifest(const Path& manifest, MCPHost host,
                                      const std::optional<PluginInstallation>& installation) const;
  // The same, the host told by the manifest's folder: Codex for `.codex-plugin`, Claude Code otherwise.
  PluginInventoryRecord parseManifest(const Path& manifest,
                                      const std::optional<PluginInstallation>& installation) const;

 private:
  // Manifest paths and the host each belongs to.
  using FoundManifests = std::map<std::string, MCPHost>;
  void walk(const Path& directory, MCPHost host, int depth, int& listedDirectories,
            FoundManifests& manifests) const;

  std::optional<Path> projectRoot_;
  PluginHostRoots roots_;
  FileManager fileManager_;
  int maxDirectories_;
  int maxDepth_;
  PluginInstallRecords installRecords_;
};

}  // namespace lumarc
