/*
 * Finds plugin manifests in the project and in both hosts' plugin caches and turns each into an
 * inventory record. inspect() first collects the manifest paths with their hosts, then loads the
 * install records once, then parses each manifest together with the record that matches it. Folder
 * listing is bounded by a depth and a count, and links met in the caches are not followed. A
 * manifest that cannot be read becomes an issue text and the scan goes on.
 */
#include "LumarcCore/Plugins/PluginInventoryManager.hpp"

#include <algorithm>
#include <array>

#include "LumarcCore/Records/HostHomes.hpp"
#include "LumarcCore/Records/RuntimePaths.hpp"
#include "LumarcCore/Support/Environment.hpp"
#include "LumarcCore/Support/Json.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

namespace {

// Compared with the exact entry name at each level of walk(), before the entry is even looked at.
constexpr std::array<std::string_view, 5> kSkippedEntries = {"node_modules", ".git", "artifacts", "dist",
                                                             "build"};
constexpr std::array<std::string_view, 2> kManifestFolders = {".claude-plugin", ".codex-plugin"};
constexpr std::string_view kCacheRootIsLink = "插件扫描根是软链，已跳过：";

// Manifest keys, in the order they are looked at, and the component each stands for.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kManifestComponentKeys = {{
    {"skills", PluginComponent::skills},
    {"commands", PluginComponent::commands},
    {"agents", PluginComponent::agents},
    {"hooks", PluginComponent::hooks},
    {"mcpServers", PluginComponent::mcp},
    {"lspServers", PluginComponent::lsp},
    {"userConfig", PluginComponent::userConfig},
}};
// Entries beside the manifest folder, in the plugin folder, and the component each stands for.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kFolderComponentEntries = {{
    {".mcp.json", PluginComponent::mcp},
    {".lsp.json", PluginComponent::lsp},
    {"hooks", PluginComponent::hooks},
    {"commands", PluginComponent::commands},
    {"skills", PluginComponent::skills},
}};

// The manifest folder a host's own plugins keep their manifest in.
std::string_view manifestFolder(MCPHost host) {
  return host == MCPHost::codex ? ".codex-plugin" : ".claude-plugin";
}

// Goes by the path alone: a path without a "/.codex-plugin/" part counts as Claude Code. Manifests
// from the caches take the host of their cache in its place.
MCPHost hostOfManifestFolder(const std::string& manifestPath) {
  return manifestPath.find("/.codex-plugin/") != std::string::npos ? MCPHost::codex : MCPHost::claudeCode;
}

bool isOneOf(std::string_view name, const auto& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::optional<std::string> stringMember(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// A top-level "dependencies" wins even when it cannot be counted: a string there gives 0 without a
// look into "extensions". Otherwise extensions, `extensionKey`, dependencies is followed. Arrays
// and objects count their entries, so {"a": 1, "b": 2} gives 2.
std::int64_t dependencyCount(const Json& manifest, std::string_view extensionKey) {
  const Json* dependencies = nullptr;
  if (const auto direct = manifest.find("dependencies"); direct != manifest.end()) {
    dependencies = &*direct;
  } else if (const auto extensions = manifest.find("extensions");
             extensions != manifest.end() && extensions->is_object()) {
    const auto maker = extensions->find(std::string(extensionKey));
    if (maker != extensions->end() && maker->is_object()) {
      if (const auto nested = maker->find("dependencies"); nested != maker->end()) dependencies = &*nested;
    }
  }
  if (dependencies == nullptr) return 0;
  if (dependencies->is_array() || dependencies->is_object())
    return static_cast<std::int64_t>(dependencies->size());
  return 0;
}

}  // namespace

// The project root is resolved, the host roots are only standardised, because install folders are
// compared with them as text. `installRecords_` is built from the other members, and members are
// initialised in declaration order, so it must stay declared after them.
PluginInventoryManager::PluginInventoryManager(std::optional<Path> projectRoot, const PluginHostRoots& roots,
                                               FileManager fileManager, int maxDirectories, int maxDepth)
    : projectRoot_(projectRoot ? std::optional<Path>(FileManager::resolve(*projectRoot)) : std::nullopt),
      roots_{FileManager::standardize(roots.home), FileManager::standardize(roots.codexRoot),
             FileManager::standardize(roots.claudeRoot)},
      fileManager_(std::move(fileManager)),
      maxDirectories_(maxDirectories),
      maxDepth_(maxDepth),
      installRecords_(roots_, projectRoot_, fileManager_) {}

PluginInventoryManager::PluginInventoryManager(std::optional<Path> projectRoot, const Path& homeDirectory,
                                               FileManager fileManager, int maxDirectories, int maxDepth)
    : PluginInventoryManager(std::move(projectRoot),
                             PluginHostRoots::underHome(FileManager::standardize(homeDirectory)),
                             std::move(fileManager), maxDirectories, maxDepth) {}

Path PluginInventoryManager::defaultHomeDirectory() {
  return defaultHomeDirectory(processEnvironment());
}

// Standardised, never resolved: the hosts record install folders under the home as the user reaches it, link
// and all, and the inventory matches its manifests against those records as text.
Path PluginInventoryManager::defaultHomeDirectory(const std::map<std::string, std::string>& environment) {
  return FileManager::standardize(
      HostHomes::folderVariable(environment, "LUMARC_HOME").value_or(LumarcRuntimePaths::homeDirectory()));
}

PluginHostRoots PluginInventoryManager::defaultHostRoots() {
  return defaultHostRoots(processEnvironment());
}

PluginHostRoots PluginInventoryManager::defaultHostRoots(
    const std::map<std::string, std::string>& environment) {
  // One environment serves both steps, so LUMARC_HOME moves the default roots too: with it at /t
  // and CODEX_HOME unset, the Codex root is /t/.codex.
  return PluginHostRoots::inEnvironment(defaultHomeDirectory(environment), environment);
}

PluginInventorySnapshot PluginInventoryManager::inspect() const {
  FoundManifests manifests;
  if (projectRoot_) {
    // Both manifest folders of the project are taken, so one project can give two records, while
    // walk() takes at most one manifest per folder.
    for (const std::string_view folder : kManifestFolders) {
      const Path manifest = *projectRoot_ / folder / "plugin.json";
      if (fileManager_.exists(manifest)) {
        const std::string path = FileManager::standardize(manifest).string();
        manifests.emplace(path, hostOfManifestFolder(path));
      }
    }
  }

  std::vector<std::string> issues;
  // Shared by both caches: the limit holds for the whole scan, and folders listed in the Claude
  // Code cache leave fewer for Codex.
  int listedDirectories = 0;
  const std::array<std::pair<Path, MCPHost>, 2> caches = {
      {{installRecords_.claudeCacheRoot(), MCPHost::claudeCode},
       {installRecords_.codexCacheRoot(), MCPHost::codex}}};
  for (const auto& [cache, host] : caches) {
    FileInfo info;
    try {
      // Looks at the cache root without following it, so that a linked root can be told apart,
      // reported and skipped.
      info = fileManager_.lstatInfo(cache);
    } catch (const PlatformError&) {
      continue;  // cannot be looked at: nothing to walk
    }
    if (info.type == FileType::missing) continue;
    if (info.type == FileType::symlink) {
      issues.push_back(std::string(kCacheRootIsLink) + cache.string());
      continue;
    }
    walk(FileManager::standardize(cache), host, 0, listedDirectories, manifests);
  }

  const std::vector<PluginInstallation> claude = installRecords_.loadClaudeInstallations(issues);
  const std::vector<PluginInstallation> codex = installRecords_.loadCodexInstallations();
  std::vector<PluginInventoryRecord> records;
  for (const auto& [manifest, host] : manifests) {
    // Caught per manifest, so that one unreadable file costs its own record and not the whole
    // inventory.
    try {
      records.push_back(
          parseManifest(manifest, host, installRecords_.installation(manifest, host, claude, codex)));
    } catch (const PluginInventoryError& error) {
      issues.push_back(error.message());
    }
  }

  // Both caches are listed even when they are missing or were skipped above. The snapshot's
  // constructor sorts all three lists, so the order of pushing does not matter.
  std::vector<std::string> scannedRoots = {caches[0].first.string(), caches[1].first.string()};
  if (projectRoot_) scannedRoots.push_back(projectRoot_->string());
  return PluginInventorySnapshot(std::move(records), std::move(issues), std::move(scannedRoots));
}

// Goes depth first, with the cache root at depth 0 and `maxDepth_` itself still listed. A manifest
// of cache/tools/fmt/1.0 is seen while listing 1.0 at depth 3, so a smaller limit would miss it.
// The search does not stop at a plugin, so plugins nested inside one are found too.
void PluginInventoryManager::walk(const Path& directory, MCPHost host, int depth, int& listedDirectories,
                                  FoundManifests& manifests) const {
  if (depth > maxDepth_ || listedDirectories >= maxDirectories_) return;
  ++listedDirectories;  // counted before listing: a folder that cannot be listed still costs one
  std::vector<std::string> names;
  try {
    names = fileManager_.listNames(directory);
  } catch (const PlatformError&) {
    return;
  }
  std::optional<Path> ownManifest;
  std::optional<Path> otherManifest;
  for (const std::string& name : names) {
    if (isOneOf(name, kSkippedEntries)) continue;
    const Path entry = directory / name;
    FileInfo info;
    try {
      info = fileManager_.lstatInfo(entry);  // never follows a link
    } catch (const PlatformError&) {
      continue;
    }
    // Links and plain files end here. As links are never entered, a link back to a parent cannot
    // make the walk circle.
    if (info.type != FileType::directory) continue;
    // Manifest folders are only probed for plugin.json; they are not entered and do not count
    // towards the folder limit.
    if (isOneOf(name, kManifestFolders)) {
      if (fileManager_.exists(entry / "plugin.json")) {
        (name == manifestFolder(host) ? ownManifest : otherManifest) = entry / "plugin.json";
      }
      continue;
    }
    walk(entry, host, depth + 1, listedDirectories, manifests);
  }
  // The manifest in the host's own folder is preferred whatever order the names came in. The other
  // one is a fallback and is still filed under the cache's host, so a lone .codex-plugin manifest
  // in the Claude Code cache counts as Claude Code.
  if (const std::optional<Path>& manifest = ownManifest ? ownManifest : otherManifest) {
    manifests.emplace(manifest->string(), host);
  }
}

PluginInventoryRecord PluginInventoryManager::parseManifest(
    const Path& manifest, const std::optional<PluginInstallation>& installation) const {
  return parseManifest(manifest, hostOfManifestFolder(manifest.string()), installation);
}

PluginInventoryRecord PluginInventoryManager::parseManifest(
    const Path& manifest, MCPHost host, const std::optional<PluginInstallation>& installation) const {
  const std::string manifestPath = manifest.string();
  std::string bytes;
  Json document;
  try {
    const FileInfo info = fileManager_.lstatInfo(manifest);
    // A link, a folder or a file over the cap is refused before its content is read.
    if (info.type != FileType::regular || static_cast<std::uint64_t>(info.size) > maxManifestBytes) {
      throw PluginInventoryError::manifestUnreadable(manifestPath);
    }
    // One byte past the cap tells a file that grew since it was looked at from one that fits.
    bytes = fileManager_.readPrefix(manifest, maxManifestBytes + 1, /*noFollow=*/true);
    if (bytes.size() > maxManifestBytes) throw PluginInventoryError::manifestUnreadable(manifestPath);
    document = json::parse(bytes);  // refuses nesting deeper than the reader's limit
  } catch (const PlatformError&) {
    throw PluginInventoryError::manifestUnreadable(manifestPath);
  } catch (const JsonDecodeError&) {
    throw PluginInventoryError::manifestUnreadable(manifestPath);
  }
  if (!document.is_object()) throw PluginInventoryError::manifestUnreadable(manifestPath);

  const Path pluginFolder = manifest.parent_path().parent_path();
  const std::optional<PluginCacheIdentity> identity = installRecords_.cacheIdentity(pluginFolder);

  // Three sources, weakest first: the plugin folder's name, the name from the cache path, the
  // manifest's own "name". A declared "  fmt " becomes "fmt"; a blank one leaves the earlier
  // choice.
  std::string name = identity ? identity->name : pluginFolder.filename().string();
  if (const auto declared = stringMember(document, "name")) {
    std::string trimmed = text::trimWhitespaceAndNewlines(*declared);
    if (!trimmed.empty()) name = std::move(trimmed);
  }
  std::optional<std::string> marketplaceID;
  if (installation && installation->marketplaceID) {
    marketplaceID = installation->marketplaceID;
  } else if (identity) {
    marketplaceID = identity->marketplace;
  }
  // The host's key is used as it stands when there is a record. Otherwise the key is made from the
  // chosen name: cache/tools/formatter/1.0 declaring "fmt" gives "fmt@tools". Outside a cache the
  // bare name has to do.
  std::string pluginID = name;
  if (installation) {
    pluginID = installation->pluginID;
  } else if (identity) {
    pluginID = name + "@" + identity->marketplace;
  }

  std::vector<std::string> components;
  // The presence of a key is enough, whatever its value. A component can enter the list twice, as
  // with a "hooks" key and a hooks folder; pluginRisks() still gives one label for it.
  for (const auto& [key, component] : kManifestComponentKeys) {
    if (document.contains(key)) components.emplace_back(component);
  }
  for (const auto& [entry, component] : kFolderComponentEntries) {
    if (fileManager_.exists(pluginFolder / entry)) components.emplace_back(component);
  }

  // Without a record the plugin is not installed and its flag is empty, which pluginState()
  // reports as cached only.
  const bool installed = installation && installation->installed;
  const std::optional<bool> enabled = installation ? installation->enabled : std::nullopt;
  // Computed before the return statement, because `components` is moved into the record there and
  // the order in which arguments are evaluated is not fixed.
  std::vector<std::string> risks = pluginRisks(components, installed);
  return PluginInventoryRecord(
      host, std::move(pluginID), std::move(name), std::move(marketplaceID), stringMember(document, "version"),
      installation ? installation->revision : std::nullopt, installation ? installation->scope : std::nullopt,
      installed, enabled, stringMember(document, "description").value_or(""), manifestPath,
      pluginFolder.string(), Sha256::hex(bytes), std::move(components),
      dependencyCount(document, codexExtensionKey), stringMember(document, "license"), std::move(risks),
      std::string(pluginState(installed, enabled)));
}

}  // namespace lumarc
