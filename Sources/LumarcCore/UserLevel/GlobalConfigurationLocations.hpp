#pragma once

// Where the user-level files of the two hosts are: the hosts' homes (HostHomes.hpp) and the folder under which
// the system keeps its own user-level files (normally the data root). Every stored location has its symbolic
// links resolved and is standardised, so paths built from them compare as text.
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

#include "LumarcCore/Records/HostHomes.hpp"
#include "LumarcCore/Records/MCP.hpp"
#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

struct GlobalConfigurationLocations : HostHomes {
  Path stateRoot;

  // The homes as HostHomes stores them; `stateRoot` is stored resolved.
  GlobalConfigurationLocations(const Path& home, const Path& stateRoot,
                               const std::optional<Path>& codexRoot = {},
                               const std::optional<Path>& claudeRoot = {});

  // The homes as HostHomes::detect finds them. Callers pass the process environment.
  static GlobalConfigurationLocations detect(const Path& stateRoot,
                                             const std::map<std::string, std::string>& environment);
  // The process environment as detect() takes it.
  static std::map<std::string, std::string> processEnvironment();

  // The skills root as composed from the homes, before its own symbolic links are resolved.
  Path composedSkillsRoot(MCPHost host) const;
  Path skillsRoot(MCPHost host) const;
  Path rulesURL(MCPHost host) const;
  Path stateURL(MCPHost host) const;
  Path draftURL(MCPHost host) const;
  Path transactionRoot(MCPHost host) const;

  bool operator==(const GlobalConfigurationLocations&) const = default;
};

}  // namespace lumarc
