#pragma once

// Which rules files each host will read of a project after a plan, said as plan notes where that changes or
// where rules chosen for one host reach the other. How Claude Code 2.1.328 reads them:
//   - it reads CLAUDE.md, .claude/CLAUDE.md and CLAUDE.local.md of the project folder and of every folder above
//     it; a folder's .claude/CLAUDE.md that is Claude Code's own user-level file (in CLAUDE_CONFIG_DIR, else
//     ~/.claude) is the user's file and counts for nothing here, while ~/.claude/CLAUDE.md is an ordinary
//     folder's file where CLAUDE_CONFIG_DIR points elsewhere;
//   - while none of those files holds anything but white space, HTML comments and a byte-order mark, it reads
//     instead the AGENTS.md of the project folder and of every folder above it (past a repository's root
//     too): creating a CLAUDE.md that holds rules anywhere there stops it reading every such AGENTS.md, and
//     removing the last one makes it read them again;
//   - it reads the user's own CLAUDE.md (in CLAUDE_CONFIG_DIR, else ~/.claude) in every project, whatever the
//     project holds: an AGENTS.md that file imports is read in every state of the project;
//   - it reads the `.md` files of the `.claude/rules` folder (and the folders in it) of the project folder, of
//     every folder above it and of its own user-level folder, except those whose front matter names `paths`
//     (it still follows their imports); they never keep it from reading AGENTS.md;
//   - it follows the imports of the files it reads, four imports deep (ClaudeImports.hpp: `@AGENTS.md`,
//     `@AGENTS.md#part`, "See @AGENTS.md" inside a sentence, after any white space, `@~/…` from the home; not
//     in code, HTML other than comments, or front matter), relative to the importing file's folder, and reads
//     a link as the file it leads to: a CLAUDE.md or a rules file that imports AGENTS.md, or a CLAUDE.md that
//     is a link to it, carries the rules chosen for Codex to Claude Code;
//   - a CLAUDE.md that is a hard link to AGENTS.md is one file under two names until a write replaces one of
//     them: the program writes a new file in its place (so that a host never reads half of it), which parts
//     them.
// Codex reads AGENTS.md only (CodexReach.hpp): an AGENTS.md that is a link to CLAUDE.md carries the rules
// chosen for Claude Code to Codex.
//
// Everything here reads only, within bounds, and never fails: a file that cannot be read counts as absent
// (the planner reads the project's own files itself and reports their errors).

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Support/Fs.hpp"

namespace lumarc::ClaudeReach {

inline constexpr std::string_view kAgentsFileName = "AGENTS.md";
inline constexpr std::string_view kRulesFileName = "CLAUDE.md";

// The notes, each "<file>" + one of these: the project's own file by its name ("AGENTS.md"), a file of a
// folder above it by its whole path.
inline constexpr std::string_view kStopsReadingAgentsNote =
    "：改动后项目有不为空的 CLAUDE.md，Claude Code 将只读 CLAUDE.md，不再读取这个 AGENTS.md；如仍需要 Claude "
    "Code 读到它的内容，可在 CLAUDE.md 中另起一行写 @AGENTS.md，但这样只为 Codex 选择的规则 Claude Code 也会读到。";
inline constexpr std::string_view kStopsReadingOuterAgentsNote =
    "：改动后项目有不为空的 CLAUDE.md，Claude Code 不再读取这个上层文件夹的 AGENTS.md。";
inline constexpr std::string_view kReadsAgentsAgainNote =
    "：改动后 Claude Code 读取的文件夹中不再有不为空的 CLAUDE.md，Claude Code 将重新读取这个 AGENTS.md。";
inline constexpr std::string_view kCodexRulesReachClaudeNote =
    "：项目没有不为空的 CLAUDE.md，Claude Code 也读取 AGENTS.md，只为 Codex 选择的规则 Claude Code "
    "同样会读到。";
inline constexpr std::string_view kImportCarriesCodexRulesNote =
    "：CLAUDE.md 导入了这个文件（@AGENTS.md），Claude Code 也读取它，只为 Codex 选择的规则 Claude Code 同样会读到。";
inline constexpr std::string_view kLinkCarriesCodexRulesNote =
    "：CLAUDE.md 是指向这个文件的链接，Claude Code 读取的就是它，只为 Codex 选择的规则 Claude Code 同样会读到。";
inline constexpr std::string_view kLinkCarriesClaudeRulesNote =
    "：AGENTS.md 是指向这个文件的链接，Codex 读取的就是它，只为 Claude Code 选择的规则 Codex 同样会读到。";
inline constexpr std::string_view kReadTwiceNote =
    "：CLAUDE.md 导入了 AGENTS.md，为两个 AI 工具选择的规则在两个文件中各有一份，Claude Code 会读到两遍。";
// The project's AGENTS.md, which the user's own CLAUDE.md imports.
inline constexpr std::string_view kUserImportCarriesCodexRulesNote =
    "：你的用户级 CLAUDE.md 导入了这个文件，Claude Code 在任何情况下都读取它，只为 Codex 选择的规则 Claude "
    "Code "
    "同样会读到。";
inline constexpr std::string_view kUserImportReadTwiceNote =
    "：你的用户级 CLAUDE.md 导入了这个文件，Claude Code 也读取项目的 CLAUDE.md，为两个 AI "
    "工具选择的规则在两个文件中"
    "各有一份，Claude Code 会读到两遍。";
// The project's AGENTS.md, which a rules file of the project's .claude/rules imports.
inline constexpr std::string_view kRulesImportCarriesCodexRulesNote =
    "：项目 .claude/rules 中的规则文件导入了这个文件，Claude Code 也读取它，只为 Codex 选择的规则 Claude Code "
    "同样会读到。";
inline constexpr std::string_view kRulesImportReadTwiceNote =
    "：项目 .claude/rules 中的规则文件导入了这个文件，Claude Code 也读取项目的 CLAUDE.md，为两个 AI "
    "工具选择的规则在两个文件中各有一份，Claude Code 会读到两遍。";
// "<file the plan writes>" + this, where CLAUDE.md and AGENTS.md are hard links to one file.
inline constexpr std::string_view kHardLinkPartedNote =
    "：CLAUDE.md 与 AGENTS.md 是同一个文件的两个名字（硬链接）；这次写入后它们成为两个文件，此后对 AGENTS.md "
    "的修改 Claude Code 不再读到，对 CLAUDE.md 的修改 Codex 也不再读到。";

// Whether Claude Code takes `text` for an empty rules file: nothing but a byte-order mark, white space and
// HTML comments.
bool readsAsEmpty(std::string_view text);

// A project's rules files as a plan leaves them: by name relative to the project folder, the new text, or
// none for a file the plan removes. A file not named is as it lies on disk.
using RulesFileTexts = std::map<std::string, std::optional<std::string>>;

// Where Claude Code is started: the project folder (canonical) and Claude Code's own user-level folder
// (CLAUDE_CONFIG_DIR, else ~/.claude; resolved), whose CLAUDE.md is the user's.
struct Reading {
  Path projectRoot;
  std::optional<Path> claudeRoot;
  std::optional<Path> home{};  // where `@~/…` imports lead; without it they are not followed
};

// The files whose text Claude Code reads with the project's files as `texts` says, each by the path it
// resolves to (a link by the file it leads to).
std::set<Path> filesRead(const Reading& reading, const RulesFileTexts& texts, const FileManager& fileManager);

// Whether Claude Code reads the project's AGENTS.md with the project's files as `texts` says, in place of a
// CLAUDE.md (not through an import or a link).
bool readsProjectAgentsFile(const Path& projectRoot, const RulesFileTexts& texts, const FileManager& fileManager,
                            const std::optional<Path>& claudeRoot = std::nullopt);

// The hosts a plan writes rules for.
struct RulesFor {
  bool codex = false;
  bool claudeCode = false;
};

// Notes for a plan that leaves the project's rules files as `after` says: Claude Code stops reading an
// AGENTS.md, reads it again; the rules the plan chooses for one host (`rulesFor`, where the plan writes
// rules) reach the other; Claude Code reads the rules chosen for both twice; a write parts a CLAUDE.md that
// is a hard link to AGENTS.md.
std::vector<std::string> projectRuleNotes(const Reading& reading, const RulesFileTexts& after, RulesFor rulesFor,
                                          const FileManager& fileManager);

}  // namespace lumarc::ClaudeReach
