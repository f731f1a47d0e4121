/*
 * Reads what Claude Code and Codex record about their plugins and matches manifests found on disk
 * to those records. The two installation loaders turn the hosts' files into lists, which the
 * caller passes back to installation() for each manifest, so the files are not read again each
 * time. Claude Code records match by install folder, Codex records by a key rebuilt from the
 * plugin's place in the cache. Both ways compare path text, so both sides must be standardised
 * alike.
 */
#include "LumarcCore/Plugins/PluginInstallRecords.hpp"

#include "LumarcCore/Records/HostHomes.hpp"
#include "LumarcCore/Support/Json.hpp"
#include "LumarcCore/Support/RegularFileRead.hpp"
#include "LumarcCore/Support/Text.hpp"
#include "LumarcCore/Support/TextSplitting.hpp"

namespace lumarc {

namespace {

// The largest host record read (8 MiB): the install index, a settings file, Codex's config.toml. A file past it,
// or one that is not a regular file (a link to a device, a FIFO), counts as unreadable.
constexpr std::uint64_t kHostFileByteLimit = 8u << 20;

constexpr std::string_view kInstallIndexUnreadable = "Claude 插件安装索引无法读取：";
constexpr std::string_view kInstallIndexUnrecognised = "Claude 插件安装索引格式无法识别：";
constexpr std::string_view kSettingsUnreadable = "Claude 插件启用设置无法读取：";

// The document at `path` as JSON; nothing when it cannot be read or parsed, or is not a regular file within
// the cap (a link to a device must not fill the memory).
std::optional<Json> readJson(const FileManager& fileManager, const Path& path) {
  // A missing file and a broken one end in the same empty result, so the callers ask exists()
  // first and report an issue just for a file that is there.
  try {
    return json::parse(readRegularFile(fileManager, path, kHostFileByteLimit));
  } catch (const PlatformError&) {
  } catch (const JsonDecodeError&) {
  }
  return std::nullopt;
}

// The type test runs before get(), so a number where a string belongs counts as an absent member
// and raises no conversion error.
template <class T>
std::optional<T> memberIf(const Json& object, const char* key, bool (Json::*isType)() const noexcept) {
  const auto found = object.find(key);
  if (found == object.end() || !((*found).*isType)()) return std::nullopt;
  return found->get<T>();
}

// One element that is not an object fails the whole list, and the caller then skips that plugin
// key. An empty array passes and yields no records.
bool isListOfObjects(const Json& value) {
  if (!value.is_array()) return false;
  for (const Json& element : value) {
    if (!element.is_object()) return false;
  }
  return true;
}

std::string trimSpacesAndTabs(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// Text comparison of two standardised paths: `path` equals `folder` or starts with `folder` + "/" (so a
// folder recorded as "/" holds nothing). The scan matches every manifest against every install record, so
// this must not standardise the two again each time.
bool isSameOrBelow(std::string_view path, std::string_view folder) {
  // The character after the folder must be a slash, so "/p/ab" is not below "/p/a". A bare
  // trailing slash, "/p/a/", is refused too; cacheIdentity() relies on some text being left after
  // it.
  return path.starts_with(folder) &&
         (path.size() == folder.size() || (path.size() > folder.size() + 1 && path[folder.size()] == '/'));
}

// The lines between line feeds, empty ones kept.
std::vector<std::string_view> linesKeepingEmpty(std::string_view text) {
  // The views point into `text`, which must outlive them. A final line feed gives a last empty
  // line: "a\n" becomes "a" and "".
  std::vector<std::string_view> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

// `[plugins."<key>"]`, exactly: the opening and the closing quote must be two different characters.
std::optional<std::string> pluginTableKey(const std::string& line) {
  constexpr std::string_view opening = "[plugins.\"";
  constexpr std::string_view closing = "\"]";
  // The opening has 10 characters and the closing 2, so a line needs 12. The 11 characters of
  // [plugins."] would pass both text tests by sharing one quote, and the length computed below
  // would wrap around.
  if (line.size() < opening.size() + closing.size() || !line.starts_with(opening) ||
      !line.ends_with(closing)) {
    return std::nullopt;
  }
  return line.substr(opening.size(), line.size() - opening.size() - closing.size());
}

}  // namespace

std::optional<std::string> pluginKeyMarketplace(std::string_view key) {
  // Leading "@" characters are stepped over before the separator is sought, so "@scope@m" gives
  // "m" and not "scope@m".
  const auto start = key.find_first_not_of('@');
  if (start == std::string_view::npos) return std::nullopt;
  const auto separator = key.find('@', start);
  if (separator == std::string_view::npos || separator + 1 == key.size()) return std::nullopt;
  return std::string(key.substr(separator + 1));
}

PluginHostRoots PluginHostRoots::underHome(const Path& home) {
  return {home, home / ".codex", home / ".claude"};
}

PluginHostRoots PluginHostRoots::inEnvironment(const Path& home,
                                               const std::map<std::string, std::string>& environment) {
  // The defaults go in first and each variable replaces just its own root, so one host can be
  // moved while the other stays under `home`.
  PluginHostRoots roots = underHome(home);
  if (const auto codex = HostHomes::folderVariable(environment, "CODEX_HOME")) {
    roots.codexRoot = FileManager::standardize(*codex);
  }
  if (const auto claude = HostHomes::folderVariable(environment, "CLAUDE_CONFIG_DIR")) {
    roots.claudeRoot = FileManager::standardize(*claude);
  }
  return roots;
}

PluginInstallRecords::PluginInstallRecords(PluginHostRoots roots, std::optional<Path> projectRoot,
                                           FileManager fileManager)
    : roots_(std::move(roots)), projectRoot_(std::move(projectRoot)), fileManager_(std::move(fileManager)) {}

PluginInstallRecords::PluginInstallRecords(const Path& homeDirectory, std::optional<Path> projectRoot,
                                           FileManager fileManager)
    : PluginInstallRecords(PluginHostRoots::underHome(homeDirectory), std::move(projectRoot),
                           std::move(fileManager)) {}

std::vector<PluginInstallation> PluginInstallRecords::loadClaudeInstallations(
    std::vector<std::string>& issues) const {
  const Path index = roots_.claudeRoot / "plugins/installed_plugins.json";
  if (!fileManager_.exists(index)) return {};
  // Read before the index is parsed, so problems in the settings files are reported even when the
  // index turns out to be unreadable.
  const std::map<std::string, bool> enabledPlugins = loadClaudeEnabledPlugins(issues);

  const std::optional<Json> document = readJson(fileManager_, index);
  if (!document) {
    issues.push_back(std::string(kInstallIndexUnreadable) + index.string());
    return {};
  }
  // A document that is not an object is mapped to end(), so the one test below covers a wrong top
  // level as well as a missing or mistyped "plugins".
  const auto plugins = document->is_object() ? document->find("plugins") : document->end();
  if (plugins == document->end() || !plugins->is_object()) {
    issues.push_back(std::string(kInstallIndexUnrecognised) + index.string());
    return {};
  }

  std::vector<PluginInstallation> installations;
  for (const auto& [key, records] : plugins->items()) {
    if (!isListOfObjects(records)) continue;
    for (const Json& record : records) {
      const std::optional<std::string> installPath =
          memberIf<std::string>(record, "installPath", &Json::is_string);
      if (!installPath) continue;
      PluginInstallation installation;
      installation.pluginID = key;
      installation.installationPath = FileManager::standardize(*installPath).string();
      installation.marketplaceID = pluginKeyMarketplace(key);
      installation.scope = memberIf<std::string>(record, "scope", &Json::is_string);
      installation.revision = memberIf<std::string>(record, "gitCommitSha", &Json::is_string);
      installation.installed = true;
      installation.enabled = memberIf<bool>(record, "enabled", &Json::is_boolean);
      // The record's own flag wins, then the settings', then false. A Claude Code record thus
      // leaves here with a flag set, while a Codex one may stay without.
      if (!installation.enabled) {
        const auto fromSettings = enabledPlugins.find(key);
        installation.enabled = fromSettings != enabledPlugins.end() && fromSettings->second;
      }
      installations.push_back(std::move(installation));
    }
  }
  return installations;
}

std::map<std::string, bool> PluginInstallRecords::loadClaudeEnabledPlugins(
    std::vector<std::string>& issues) const {
  // Order is precedence. If the user's settings.json has true for a key and the project's
  // settings.local.json has false, the result is false; a broken file costs just its own flags.
  std::vector<Path> files = {roots_.claudeRoot / "settings.json", roots_.claudeRoot / "settings.local.json"};
  if (projectRoot_) {
    files.push_back(*projectRoot_ / ".claude/settings.json");
    files.push_back(*projectRoot_ / ".claude/settings.local.json");
  }
  std::map<std::string, bool> enabled;
  for (const Path& file : files) {
    if (!fileManager_.exists(file)) continue;
    const std::optional<Json> settings = readJson(fileManager_, file);
    if (!settings || !settings->is_object()) {
      issues.push_back(std::string(kSettingsUnreadable) + file.string());
      continue;
    }
    const auto plugins = settings->find("enabledPlugins");
    if (plugins == settings->end() || !plugins->is_object()) continue;
    for (const auto& [key, value] : plugins->items()) {
      // A value that is not a boolean is passed over, so a flag from an earlier file stands.
      if (value.is_boolean()) enabled[key] = value.get<bool>();
    }
  }
  return enabled;
}

// Scans line by line and does not parse TOML: a plugin header opens a record, and an `enabled`
// line after it sets that record's flag. Text that is not valid UTF-8 gives no records at all.
std::vector<PluginInstallation> PluginInstallRecords::loadCodexInstallations() const {
  std::string text;
  try {
    text = readRegularFile(fileManager_, roots_.codexRoot / "config.toml", kHostFileByteLimit);
  } catch (const PlatformError&) {
    return {};
  }
  if (!text::isValidUtf8(text)) return {};

  std::vector<PluginInstallation> installations;
  bool inPluginTable = false;
  for (const std::string_view rawLine : linesKeepingEmpty(text)) {
    const std::string line = trimSpacesAndTabs(rawLine);
    if (const std::optional<std::string> key = pluginTableKey(line)) {
      PluginInstallation installation;
      installation.pluginID = *key;
      installation.marketplaceID = pluginKeyMarketplace(*key);
      installation.scope = "host";
      installations.push_back(std::move(installation));
      inPluginTable = true;
    } else if (line.starts_with("[")) {
      // Another table begins here, so its `enabled` line must not be credited to the plugin above.
      inPluginTable = false;
    } else if (inPluginTable && !installations.empty() && line.starts_with("enabled")) {
      const auto equals = line.find('=');
      if (equals == std::string::npos) continue;
      const std::string value = trimSpacesAndTabs(std::string_view(line).substr(equals + 1));
      // Stays empty for text other than exactly true or false, which means unknown and not
      // disabled.
      std::optional<bool> flag;
      if (value == "true") flag = true;
      if (value == "false") flag = false;
      installations.back().enabled = flag;
    }
  }
  return installations;
}

// Takes the first three folder names below the cache that holds `folder`: cache/tools/fmt/1.0/sub
// gives marketplace "tools", name "fmt", version "1.0". A cache root, or a folder fewer than three
// levels down, has no identity.
std::optional<PluginCacheIdentity> PluginInstallRecords::cacheIdentity(const Path& folder) const {
  const std::string standardFolder = FileManager::standardize(folder).string();
  for (const Path& root : {claudeCacheRoot(), codexCacheRoot()}) {
    const std::string standardRoot = FileManager::standardize(root).string();
    if (standardFolder == standardRoot || !isSameOrBelow(standardFolder, standardRoot)) continue;
    const std::string rest = standardFolder.substr(standardRoot.size() + 1);
    const std::vector<std::string> segments = text::splitDroppingEmpty(rest, '/');
    if (segments.size() >= 3) return PluginCacheIdentity{segments[0], segments[1], segments[2]};
  }
  return std::nullopt;
}

std::optional<PluginInstallation> PluginInstallRecords::installation(
    const Path& manifest, MCPHost host, const std::vector<PluginInstallation>& claude,
    const std::vector<PluginInstallation>& codex) const {
  // Two levels up from plugin.json: past the manifest folder to the plugin's own folder.
  const std::string pluginFolder = FileManager::standardize(manifest.parent_path().parent_path()).string();
  if (host == MCPHost::claudeCode) {
    for (const PluginInstallation& candidate : claude) {
      if (candidate.installationPath && isSameOrBelow(pluginFolder, *candidate.installationPath)) {
        return candidate;
      }
    }
    return std::nullopt;
  }
  const std::string codexCache = FileManager::standardize(codexCacheRoot()).string();
  // cacheIdentity() accepts folders of the Claude Code cache as well, so membership of the Codex
  // cache has to be settled first.
  if (pluginFolder == codexCache || !isSameOrBelow(pluginFolder, codexCache)) return std::nullopt;
  const std::optional<PluginCacheIdentity> identity = cacheIdentity(pluginFolder);
  if (!identity) return std::nullopt;
  // The cache path has the marketplace first, the host's key has it last: cache/tools/fmt/1.0 is
  // looked up as "fmt@tools".
  const std::string key = identity->name + "@" + identity->marketplace;
  for (const PluginInstallation& candidate : codex) {
    if (candidate.pluginID == key) return candidate;
  }
  return std::nullopt;
}

}  // namespace lumarc
