#pragma once

// Where Claude Code keeps its user file, layout by layout: its config folder's `.config.json` (the folder
// CLAUDE_CONFIG_DIR names, else <home>/.claude) beside the `.claude.json` of CLAUDE_CONFIG_DIR or the home.
// Each layout names the files present and the one Claude Code 2.1.328 was measured to read and write; the
// program's tests expect its user target there, and the real-host tests check each row with `claude mcp list`.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCoreTests/TestSupport/FileContents.hpp"

namespace lumarc::testing {

struct ClaudeUserFilePresent {
  std::string path;                    // relative to the layout's folder, which holds `home` and `claude-root`
  std::optional<std::string> content;  // none: a folder of that name
  std::filesystem::perms permissions = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
};

struct ClaudeUserFileLayout {
  const char* name;
  bool configDirVariable;  // CLAUDE_CONFIG_DIR names <folder>/claude-root
  std::vector<ClaudeUserFilePresent> files;
  std::string read;  // the file Claude Code reads, relative to the layout's folder
};

inline const std::string kServersJson = "{\"mcpServers\": {}}\n";

inline std::vector<ClaudeUserFileLayout> claudeUserFileLayouts() {
  const auto readOnly = std::filesystem::perms::owner_read | std::filesystem::perms::group_read;
  return {
      {"only .claude.json", false, {{"home/.claude.json", kServersJson}}, "home/.claude.json"},
      {"a .config.json with content beside .claude.json", false,
       {{"home/.claude.json", kServersJson}, {"home/.claude/.config.json", kServersJson}},
       "home/.claude/.config.json"},
      {"a .config.json alone", false, {{"home/.claude/.config.json", kServersJson}}, "home/.claude/.config.json"},
      {"a .config.json with content beside an empty .claude.json", false,
       {{"home/.claude.json", ""}, {"home/.claude/.config.json", kServersJson}}, "home/.claude/.config.json"},
      {"an empty .config.json beside .claude.json", false,
       {{"home/.claude.json", kServersJson}, {"home/.claude/.config.json", ""}}, "home/.claude.json"},
      {"an empty .config.json alone", false, {{"home/.claude/.config.json", ""}}, "home/.claude/.config.json"},
      {"an empty read-only .config.json alone", false, {{"home/.claude/.config.json", "", readOnly}},
       "home/.claude.json"},
      {"a folder named .config.json", false,
       {{"home/.claude.json", kServersJson}, {"home/.claude/.config.json", std::nullopt}}, "home/.claude.json"},
      {"CLAUDE_CONFIG_DIR with a .config.json beside its .claude.json", true,
       {{"claude-root/.claude.json", kServersJson}, {"claude-root/.config.json", kServersJson}},
       "claude-root/.config.json"},
      {"CLAUDE_CONFIG_DIR, and a .config.json in the default folder", true,
       {{"claude-root/.claude.json", kServersJson}, {"home/.claude/.config.json", kServersJson}},
       "claude-root/.claude.json"},
  };
}

// Makes the layout's files in `folder` (which must hold `home` and `claude-root`).
inline void makeClaudeUserFileLayout(const std::filesystem::path& folder, const ClaudeUserFileLayout& layout) {
  for (const ClaudeUserFilePresent& file : layout.files) {
    const std::filesystem::path path = folder / file.path;
    if (!file.content) {
      std::filesystem::create_directories(path);
      continue;
    }
    writeFile(path, *file.content);
    std::filesystem::permissions(path, file.permissions);
  }
}

}  // namespace lumarc::testing
