/*
 * Builds the argument list for a host's plugin command, finds the program file to run and gives it
 * a comparable identity. validateHostSupport and hostCommandArguments refuse the same Codex
 * actions with the same message, so a caller may check early or rely on building the list.
 * resolveHostExecutable first gathers candidates in order of preference and looks at the file
 * system only in its last loop, through isExecutableFile. None of the functions keeps state
 * between calls.
 */
#include "LumarcCore/Plugins/HostPrograms.hpp"

#include <unistd.h>

#include <set>

#include "LumarcCore/Plugins/PluginLifecycleError.hpp"
#include "LumarcCore/Support/TextSplitting.hpp"

namespace lumarc {

namespace {

std::string unsupportedAction(PluginLifecycleAction action) {
  return "Codex 不提供公开的 " + std::string(displayName(action)) + " 命令";
}

}  // namespace

std::string_view hostProgramName(MCPHost host) noexcept {
  return host == MCPHost::codex ? "codex" : "claude";
}

std::string_view hostProgramVariable(MCPHost host) noexcept {
  return host == MCPHost::codex ? "LUMARC_CODEX_BIN" : "LUMARC_CLAUDE_BIN";
}

std::vector<Path> defaultFallbackProgramFolders(const Path& homeDirectory) {
  return {homeDirectory / ".local/bin",
          homeDirectory / ".npm-global/bin",
          homeDirectory / ".bun/bin",
          homeDirectory / ".volta/bin",
          "/opt/homebrew/bin",
          "/usr/local/bin",
          "/usr/bin",
          "/bin"};
}

void validateHostSupport(MCPHost host, PluginLifecycleAction action) {
  // Written as a list of what Codex can do, so an action added to the enum is refused until it is
  // named both here and in hostCommandArguments.
  if (host == MCPHost::codex && action != PluginLifecycleAction::install &&
      action != PluginLifecycleAction::uninstall) {
    throw PluginLifecycleError::actionUnsupported(unsupportedAction(action));
  }
}

std::vector<std::string> hostCommandArguments(MCPHost host, PluginLifecycleAction action,
                                              const std::string& pluginID, PluginLifecycleScope scope,
                                              bool keepData) {
  if (host == MCPHost::codex) {
    if (action == PluginLifecycleAction::install) return {"plugin", "add", pluginID, "--json"};
    if (action == PluginLifecycleAction::uninstall) return {"plugin", "remove", pluginID, "--json"};
    throw PluginLifecycleError::actionUnsupported(unsupportedAction(action));
  }
  std::vector<std::string> arguments = {"plugin",  std::string(toString(action)), pluginID,
                                        "--scope", std::string(toString(scope)),  "--json"};
  // keepData is ignored for other actions, and for Codex, whose branch has already returned or
  // thrown.
  if (action == PluginLifecycleAction::uninstall && keepData) arguments.emplace_back("--keep-data");
  return arguments;
}

bool isExecutableFile(const FileManager& fileManager, const Path& path) {
  try {
    if (fileManager.statInfo(path).type != FileType::regular) return false;
  } catch (const PlatformError&) {
    return false;
  }
  // X_OK also succeeds for a folder that may be searched, so the type test has to come first.
  return ::access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> absoluteSearchFolders(std::string_view pathValue) {
  std::vector<std::string> folders;
  for (std::string& entry : text::splitDroppingEmpty(pathValue, ':')) {
    if (entry.starts_with('/')) folders.push_back(std::move(entry));
  }
  return folders;
}

Path resolveHostExecutable(MCPHost host, const std::map<MCPHost, Path>& overrides,
                           const std::map<std::string, std::string>& environment,
                           const std::vector<Path>& fallbackFolders, const FileManager& fileManager) {
  const std::string name(hostProgramName(host));
  const std::string variable(hostProgramVariable(host));

  std::vector<Path> candidates;
  if (const auto override = overrides.find(host); override != overrides.end()) {
    candidates.push_back(override->second);
  }
  // An empty variable counts as unset. A relative one is added but skipped below, so the search
  // goes on to PATH instead of failing.
  if (const auto value = environment.find(variable); value != environment.end() && !value->second.empty()) {
    candidates.emplace_back(value->second);
  }
  std::vector<std::string> folders;
  if (const auto path = environment.find("PATH"); path != environment.end()) {
    folders = absoluteSearchFolders(path->second);
  }
  for (const Path& folder : fallbackFolders) folders.push_back(folder.string());
  std::set<std::string> seen;
  for (const std::string& folder : folders) {
    // Folders are compared as text: "/usr/bin" and "/usr/bin/" are both tried, which costs only a
    // second look because the first usable file wins.
    if (seen.insert(folder).second) candidates.push_back(Path(folder) / name);
  }

  for (const Path& candidate : candidates) {
    if (!candidate.is_absolute()) continue;
    const Path resolved = FileManager::resolve(candidate);
    // An override that is not executable is passed over without an error, and the next candidate
    // gets its turn.
    if (isExecutableFile(fileManager, resolved)) return resolved;
  }
  throw PluginLifecycleError::hostCLIMissing(name + "（可设置 " + variable + " 指定绝对路径）");
}

std::optional<std::string> executableIdentity(const FileManager& fileManager, const Path& path) {
  FileInfo info;
  try {
    info = fileManager.statInfo(path);
  } catch (const PlatformError&) {
    return std::nullopt;
  }
  if (info.type == FileType::missing) return std::nullopt;
  // Nanoseconds are not padded, so 5 ns after second 100 reads "100.5". The text serves for
  // equality only and must not be parsed as a decimal time.
  return std::to_string(info.device) + ":" + std::to_string(info.inode) + ":" + std::to_string(info.size) +
         ":" + std::to_string(info.modificationSeconds) + "." + std::to_string(info.modificationNanoseconds) +
         ":" + std::to_string(info.changeSeconds) + "." + std::to_string(info.changeNanoseconds);
}

}  // namespace lumarc
