#pragma once

// Finds both hosts' plugins on the machine and describes each as a PluginInventoryRecord. It only reads: it
// never runs a plugin, a host program or a script, and never writes a file. A plain value, built afresh for
// every scan; nothing is cached.
//
// Where it looks:
//   - a project, when one is given: `<project>/.claude-plugin/plugin.json` and
//   `<project>/.codex-plugin/plugin.json`
//     (the project is not walked further);
//   - the caches `<home>/.claude/plugins/cache` then `<home>/.codex/plugins/cache`, walked depth first
//   without
//     ever following a symbolic link. A cache folder that is itself a link is not walked (one issue). The
//     walk lists at most `maxDirectories` folders over both caches together and none deeper than `maxDepth`
//     below a cache (the cache is level 0), so a manifest folder is found down to maxDepth + 1 levels; it
//     never enters "node_modules", ".git", "artifacts", "dist", "build" or a manifest folder. Hitting a limit
//     is silent.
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
#include <set>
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

  // `projectRoot` is stored with its links resolved, standardised; `homeDirectory` standardised only.
  PluginInventoryManager(std::optional<Path> projectRoot, const Path& homeDirectory,
                         FileManager fileManager = {}, int maxDirectories = defaultMaxDirectories,
                         int maxDepth = defaultMaxDepth);

  // LUMARC_HOME when it is set to an absolute path that is not blank, else the user's home folder (the homes
  // every host-facing component uses). The process environment by default.
  static Path defaultHomeDirectory();
  static Path defaultHomeDirectory(const std::map<std::string, std::string>& environment);

  const std::optional<Path>& projectRoot() const noexcept { return projectRoot_; }
  const Path& homeDirectory() const noexcept { return homeDirectory_; }

  PluginInventorySnapshot inspect() const;

  // One manifest described; throws PluginInventoryError::manifestUnreadable with the manifest's path.
  PluginInventoryRecord parseManifest(const Path& manifest,
                                      const std::optional<PluginInstallation>& installation) const;

 private:
  void walk(const Path& directory, int depth, int& listedDirectories, std::set<std::string>& manifests) const;

  std::optional<Path> projectRoot_;
  Path homeDirectory_;
  FileManager fileManager_;
  int maxDirectories_;
  int maxDepth_;
  PluginInstallRecords installRecords_;
};

}  // namespace lumarc
