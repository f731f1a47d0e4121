#pragma once

// Which project rules file Claude Code will read after a plan, said as plan notes where that changes or where
// it reaches rules chosen for Codex alone. How Claude Code 2.1.328 reads them:
//   - it reads the project's CLAUDE.md, .claude/CLAUDE.md and CLAUDE.local.md, and those of the folders
//   above;
//   - it reads the AGENTS.md files of those folders instead while none of these files holds anything but
//   white
//     space and HTML comments: creating a CLAUDE.md that holds rules stops it reading the user's AGENTS.md,
//     and removing the last one makes it read AGENTS.md again;
//   - its user-level CLAUDE.md counts for neither.
// Codex reads AGENTS.md only (CodexReach.hpp), so rules chosen for Claude Code never reach it.
//
// Everything here reads only, within bounds, and never fails: a file that cannot be read counts as absent
// (the planner reads the project's own files itself and reports their errors).

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Support/Fs.hpp"

namespace lumarc::ClaudeReach {

inline constexpr std::string_view kAgentsFileName = "AGENTS.md";
inline constexpr std::string_view kRulesFileName = "CLAUDE.md";

// The notes, each "AGENTS.md" + one of these.
inline constexpr std::string_view kStopsReadingAgentsNote =
    "：改动后项目有不为空的 CLAUDE.md，Claude Code 将只读 CLAUDE.md，不再读取 AGENTS.md；如仍需要 Claude "
    "Code 读到 "
    "AGENTS.md 的内容，请在 CLAUDE.md 中另起一行写 @AGENTS.md。";
inline constexpr std::string_view kReadsAgentsAgainNote =
    "：改动后项目不再有不为空的 CLAUDE.md，Claude Code 将重新读取 AGENTS.md。";
inline constexpr std::string_view kCodexRulesReachClaudeNote =
    "：项目没有不为空的 CLAUDE.md，Claude Code 也读取 AGENTS.md，只为 Codex 选择的规则 Claude Code "
    "同样会读到。";

// Whether Claude Code takes `text` for an empty rules file: nothing but white space and HTML comments.
bool readsAsEmpty(std::string_view text);

// A project's rules files as a plan leaves them: by name relative to the project folder, the new text, or
// none for a file the plan removes. A file not named is as it lies on disk.
using RulesFileTexts = std::map<std::string, std::optional<std::string>>;

// Whether Claude Code reads the project's AGENTS.md with the project's files as `texts` says.
bool readsProjectAgentsFile(const Path& projectRoot, const RulesFileTexts& texts,
                            const FileManager& fileManager);

// Notes for a plan that leaves the project's rules files as `after` says: Claude Code stops reading
// AGENTS.md, reads it again, or (`codexRulesOnly`: the plan puts rules in AGENTS.md for Codex and none for
// Claude Code) reads the rules chosen for Codex.
std::vector<std::string> projectRuleNotes(const Path& projectRoot, const RulesFileTexts& after,
                                          bool codexRulesOnly, const FileManager& fileManager);

}  // namespace lumarc::ClaudeReach
