#pragma once

// What the hosts themselves record about their plugins, read for the plugin inventory: a manifest found on
// disk says what a plugin holds, these records say whether the host installed and enabled it.
//
// Files read (never written), below each host's root (PluginHostRoots):
//   <claude root>/plugins/installed_plugins.json   Claude Code's install index: {"plugins": {<key>: [record,
//                                             ...]}}, of each record "installPath", "scope", "gitCommitSha",
//                                             "enabled"
//   <claude root>/settings.json, <claude root>/settings.local.json, then `.claude/settings.json` and
//                                             `.claude/settings.local.json` under the project root when there
//                                             is one: "enabledPlugins" {<key>: bool}; a later file overrides
//   <codex root>/config.toml                  Codex: `[plugins."<key>"]` tables and their `enabled` lines
// The caches are `<claude root>/plugins/cache` and `<codex root>/plugins/cache`: the install facts come from
// the same installation as the cache the manifests are found in.
//
// A plugin's cache identity is read from its folder's place in a cache:
// `<cache>/<marketplace>/<name>/<version>`.
//
// Nothing here throws. The two Claude Code readers append issue texts (each followed directly by the file's
// path) and go on: "Claude 插件安装索引无法读取：", "Claude 插件安装索引格式无法识别：", "Claude
// 插件启用设置无法读取：". Missing files, an unreadable Codex file, values of the wrong type and lines that
// do not match give nothing and no issue. With no install index the settings files are not read at all.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Records/MCP.hpp"
#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

// Where each host keeps its plugins: Claude Code under `$CLAUDE_CONFIG_DIR`, Codex under `$CODEX_HOME`, each
// `<home>/.claude` or `<home>/.codex` when its variable is unset, blank or not an absolute path (the rule
// every part of the program takes the hosts' roots by). Standardised, never resolved: the hosts record
// install folders as they reach them, link and all, and the inventory compares its manifests with those
// records as text.
struct PluginHostRoots {
  Path home;
  Path codexRoot;
  Path claudeRoot;

  // Both roots in their default places under `home`.
  static PluginHostRoots underHome(const Path& home);
  // The roots CODEX_HOME and CLAUDE_CONFIG_DIR of `environment` name, else the defaults under `home`.
  static PluginHostRoots inEnvironment(const Path& home,
                                       const std::map<std::string, std::string>& environment);

  bool operator==(const PluginHostRoots&) const = default;
};

// One host fact: the host has this plugin installed.
struct PluginInstallation {
  std::string pluginID;                         // the host's key, normally "<name>@<marketplace>"
  std::optional<std::string> installationPath;  // standardised install folder (Claude Code only)
  std::optional<std::string> marketplaceID;     // the key's marketplace part
  std::optional<std::string> scope;             // Claude Code's "scope" text; "host" for Codex
  std::optional<std::string> revision;          // Claude Code's "gitCommitSha"
  bool installed = true;
  std::optional<bool> enabled;

  bool operator==(const PluginInstallation&) const = default;
};

struct PluginCacheIdentity {
  std::string marketplace;
  std::string name;
  std::string version;

  bool operator==(const PluginCacheIdentity&) const = default;
};

// The marketplace of a plugin key: what follows the first "@" that comes after some text, when that is not
// empty ("a@b@c" -> "b@c"; "@a", "a@" and "a" have none).
std::optional<std::string> pluginKeyMarketplace(std::string_view key);

class PluginInstallRecords {
 public:
  // The folders are used as given; the inventory standardises them first.
  PluginInstallRecords(PluginHostRoots roots, std::optional<Path> projectRoot, FileManager fileManager = {});
  // The roots in their default places under `homeDirectory`.
  PluginInstallRecords(const Path& homeDirectory, std::optional<Path> projectRoot,
                       FileManager fileManager = {});

  Path claudeCacheRoot() const { return roots_.claudeRoot / "plugins/cache"; }
  Path codexCacheRoot() const { return roots_.codexRoot / "plugins/cache"; }

  // Claude Code's install records, each with its enabled flag (its own, else the settings', else false).
  std::vector<PluginInstallation> loadClaudeInstallations(std::vector<std::string>& issues) const;
  // The settings' enable flags by plugin key, later files overriding earlier ones.
  std::map<std::string, bool> loadClaudeEnabledPlugins(std::vector<std::string>& issues) const;
  // Codex's plugin tables in file order, each with scope "host".
  std::vector<PluginInstallation> loadCodexInstallations() const;

  std::optional<PluginCacheIdentity> cacheIdentity(const Path& folder) const;
  // The install record a manifest of `host` belongs to: for Claude Code the first Claude Code record whose
  // install folder is the plugin folder or contains it; for Codex, when the manifest lies in the Codex cache,
  // the first Codex record keyed "<name>@<marketplace>" of its cache identity; otherwise none.
  std::optional<PluginInstallation> installation(const Path& manifest, MCPHost host,
                                                 const std::vector<PluginInstallation>& claude,
                                                 const std::vector<PluginInstallation>& codex) const;

 private:
  PluginHostRoots roots_;
  std::optional<Path> projectRoot_;
  FileManager fileManager_;
};

}  // namespace lumarc
