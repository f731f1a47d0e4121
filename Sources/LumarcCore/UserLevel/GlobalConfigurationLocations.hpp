#pragma once

// Where the user-level files of the two hosts are: the home folder the hosts use, Codex's and Claude Code's
// configuration folders and the folder under which the system keeps its own user-level files (normally the
// data root). Every stored location has its symbolic links resolved and is standardised, so paths built from
// them compare as text.
//
// Per host:            Codex                              Claude Code
//   skills root        <home>/.agents/skills (resolved)   <claudeRoot>/skills (resolved)
//   rules file         <codexRoot>/AGENTS.md              <claudeRoot>/CLAUDE.md
//   state file         <stateRoot>/global/codex.json      <stateRoot>/global/claude-code.json
//   draft file         <stateRoot>/global/codex-draft.json <stateRoot>/global/claude-code-draft.json
//   transaction root   the deepest folder, from the skills root's parent upwards, that holds all three of
//                      the skills root, the rules file and the state file (a plain text prefix test)
//
// Nothing here fails or writes: a missing folder is found later by whoever reads it.

#include <map>
#include <optional>
#include <string>

#include "LumarcCore/Records/MCP.hpp"
#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

struct GlobalConfigurationLocations {
  Path home;
  Path codexRoot;
  Path claudeRoot;
  Path stateRoot;

  // `home` and `stateRoot` are stored resolved; an absent root becomes <stored home>/.codex or /.claude, and
  // both roots are then resolved.
  GlobalConfigurationLocations(const Path& home, const Path& stateRoot,
                               const std::optional<Path>& codexRoot = {},
                               const std::optional<Path>& claudeRoot = {});

  // LUMARC_HOME (taken as given) or the user's home folder; CODEX_HOME and CLAUDE_CONFIG_DIR for the roots.
  // An empty value counts as absent. Callers pass the process environment.
  static GlobalConfigurationLocations detect(const Path& stateRoot,
                                             const std::map<std::string, std::string>& environment);
  // The process environment as detect() takes it.
  static std::map<std::string, std::string> processEnvironment();

  Path skillsRoot(MCPHost host) const;
  Path rulesURL(MCPHost host) const;
  Path stateURL(MCPHost host) const;
  Path draftURL(MCPHost host) const;
  Path transactionRoot(MCPHost host) const;

  bool operator==(const GlobalConfigurationLocations&) const = default;
};

}  // namespace lumarc
