#pragma once

// Which file Claude Code keeps its user settings and user-level MCP servers in. Its `.claude.json` lies in the
// folder CLAUDE_CONFIG_DIR names, else in the home. But where its config folder (CLAUDE_CONFIG_DIR, else
// <home>/.claude) holds a `.config.json` that is a regular file (links followed), Claude Code reads and writes
// that file instead when it holds bytes, or, empty, when it may be written and there is no `.claude.json`
// (measured with Claude Code 2.1.328: `claude mcp list` and `claude mcp add -s user`, with and without
// CLAUDE_CONFIG_DIR; it then warns that two config files exist). A server written into the other file would
// never load.
//
// CLAUDE_CONFIG_DIR counts as HostHomes::folderVariable() reads it. The folders are resolved as HostHomes
// resolves them. Nothing is written; a file that cannot be examined counts as absent.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

struct ClaudeUserFile {
  static constexpr std::string_view kName = ".claude.json";
  static constexpr std::string_view kConfigFolderName = ".config.json";

  Path folder;
  std::string name;

  Path path() const { return folder / name; }

  // The file Claude Code reads with `home` and `environment`.
  static ClaudeUserFile locate(const Path& home, const std::map<std::string, std::string>& environment,
                               const FileManager& fileManager);
  // The `.claude.json` files Claude Code would read in other circumstances: the home's (before
  // CLAUDE_CONFIG_DIR was set) and CLAUDE_CONFIG_DIR's or the home's (before a `.config.json` took over);
  // without `read`, in that order, without repeats.
  static std::vector<Path> otherFiles(const Path& home, const std::map<std::string, std::string>& environment,
                                      const ClaudeUserFile& read);
};

}  // namespace lumarc
