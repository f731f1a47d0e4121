#pragma once

// The folders the two hosts keep their user-level files in: the home folder the hosts use, Codex's
// configuration folder and Claude Code's. Every location is stored with its symbolic links resolved and
// standardised, so paths built from them compare as text. Nothing here fails or writes: a missing folder is
// found later by whoever reads it.
//
// It lives with the shared records because both the installed-skill scan and the user-level configuration
// (GlobalConfigurationLocations, which adds the system's own state folder) start from it.

#include <map>
#include <optional>
#include <string>

#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

struct HostHomes {
  Path home;
  Path codexRoot;
  Path claudeRoot;

  // `home` is stored resolved; an absent root becomes <stored home>/.codex or /.claude, and both roots are
  // then resolved.
  explicit HostHomes(const Path& home, const std::optional<Path>& codexRoot = {},
                     const std::optional<Path>& claudeRoot = {});

  // LUMARC_HOME or the user's home folder; CODEX_HOME and CLAUDE_CONFIG_DIR for the roots. A value that is
  // blank or not an absolute path counts as absent. Callers pass the process environment.
  static HostHomes detect(const std::map<std::string, std::string>& environment);
  // One of those variables as a folder: absent when unset, blank or not an absolute path. For callers that take
  // the home folder from elsewhere and only one host's root from the environment.
  static std::optional<Path> folderVariable(const std::map<std::string, std::string>& environment,
                                            const std::string& name);

  // The folder of Claude Code's user file `.claude.json`: Claude Code keeps it in its root when
  // CLAUDE_CONFIG_DIR names one (by the rules of folderVariable()), in the home otherwise. Resolved as
  // `home`.
  static Path claudeUserFileFolder(const Path& home, const std::map<std::string, std::string>& environment);

  bool operator==(const HostHomes&) const = default;
};

}  // namespace lumarc
