#pragma once

// What a plan will really write or run, read from the plan's own files so that the reviewer sees more than
// paths and hashes (an agent can prepare plans, so the names alone prove nothing):
//
//   project and user-level plans  the text of every managed rule block going into a Markdown rule file
//                                 (AGENTS.md, CLAUDE.md, the user rule file), from the staged copy;
//   MCP plans                     the server entry as it will stand (a removal: as it stands now in the
//                                 configuration file): transport, command or address, every argument on its
//                                 own line, the names of its environment variables and headers, never values,
//                                 and the variable whose value Codex sends as an HTTP server's bearer token;
//   plugin plans                  the program and every argument from the staged command file.
//
// Every file is read through VerifiedCopy: bounded, and only once its SHA-256 equals the hash the plan
// recorded for it (the staged copy `<stagingPath>/<relativePath>` against afterHash, the current file of an
// MCP removal against beforeHash). A copy that is missing, too large or off its hash becomes a problem line
// naming it, and any problem means the plan must not be approved from this review. Credential values (the
// MCP redaction's patterns) are masked; nothing else is changed.

#include <QString>
#include <QStringList>
#include <vector>

#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Transactions/PlanStore.hpp"

namespace lumarc {

struct PlanContentSection {
  QString heading;    // what the lines are, with the file or server they belong to
  QStringList lines;  // shown verbatim, monospaced
  bool operator==(const PlanContentSection&) const = default;
};

struct PlanContent {
  std::vector<PlanContentSection> sections;
  QStringList problems;

  bool isVerified() const noexcept { return problems.isEmpty(); }

  static PlanContent of(const StoredDeploymentPlan& stored, const FileManager& fileManager = FileManager());
};

// The lines of an MCP server entry, as described above; none when `text` holds no entry of that name.
// `toml` picks Codex's config.toml form, else the JSON form of Claude Code's files.
std::optional<QStringList> mcpEntryLines(const std::string& text, const std::string& serverName, bool toml);

}  // namespace lumarc
