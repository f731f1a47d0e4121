#pragma once

// What is fixed about the hosts' own command-line programs, "claude" (Claude Code) and "codex" (Codex),
// which carry out every plugin change: which actions each supports, the exact argument lists, where the
// program is found, and how a found program is recognised again before it is run.
//
// Arguments (the program itself not included):
//   Claude Code  plugin <action> <id> --scope <scope> --json [--keep-data, uninstall only]
//   Codex        plugin add <id> --json  |  plugin remove <id> --json   (install and uninstall only)
//
// Finding the program: the per-host override, then LUMARC_CLAUDE_BIN / LUMARC_CODEX_BIN, then
// "<folder>/<name>" for each folder of PATH and then of the fallback list (each folder text once, in that
// order). Only absolute paths are ever candidates: a relative PATH entry or variable value would make the
// program depend on the current folder. A candidate counts when, with its links resolved, it is a regular
// file this process may execute (a folder named "claude" is not a program); the resolved path is returned.
//
// A program's identity (device, inode, size, modification and change times, to the nanosecond) is recorded
// when a plan is made, and the plan runs only a program that still has it.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Records/MCP.hpp"
#include "LumarcCore/Records/PluginLifecycle.hpp"
#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

std::string_view hostProgramName(MCPHost host) noexcept;      // "codex", "claude"
std::string_view hostProgramVariable(MCPHost host) noexcept;  // "LUMARC_CODEX_BIN", "LUMARC_CLAUDE_BIN"

// `.local/bin`, `.npm-global/bin`, `.bun/bin`, `.volta/bin` below the home folder, then "/opt/homebrew/bin",
// "/usr/local/bin", "/usr/bin", "/bin".
std::vector<Path> defaultFallbackProgramFolders(const Path& homeDirectory);

// Claude Code supports every action; Codex only install and uninstall. Throws
// PluginLifecycleError::actionUnsupported("Codex 不提供公开的 <display name> 命令").
void validateHostSupport(MCPHost host, PluginLifecycleAction action);

// The complete argument list; throws actionUnsupported for an action the host does not offer.
std::vector<std::string> hostCommandArguments(MCPHost host, PluginLifecycleAction action,
                                              const std::string& pluginID, PluginLifecycleScope scope,
                                              bool keepData);

// A regular file (links followed) that this process may execute.
bool isExecutableFile(const FileManager& fileManager, const Path& path);

// The first candidate as described above, resolved. Throws PluginLifecycleError::hostCLIMissing naming the
// program and its variable when there is none.
Path resolveHostExecutable(MCPHost host, const std::map<MCPHost, Path>& overrides,
                           const std::map<std::string, std::string>& environment,
                           const std::vector<Path>& fallbackFolders, const FileManager& fileManager);

// "<device>:<inode>:<size>:<mtime s>.<ns>:<ctime s>.<ns>" of the file the path leads to; nothing when it
// cannot be looked at.
std::optional<std::string> executableIdentity(const FileManager& fileManager, const Path& path);

// The absolute entries of a PATH value, in order, empty and relative ones left out.
std::vector<std::string> absoluteSearchFolders(std::string_view pathValue);

}  // namespace lumarc
