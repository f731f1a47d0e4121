#pragma once

// What Codex will not load of what a plan deploys, said as plan notes, so that a plan never claims rules or
// skills Codex does not see. How Codex 0.169 reads them:
//   - a folder's rules file is AGENTS.override.md when that file is there (even empty), else AGENTS.md: an
//     override in a project folder hides that folder's AGENTS.md; one in the Codex home (not blank) hides the
//     user-level AGENTS.md;
//   - where a folder has neither, it reads the first of the names project_doc_fallback_filenames of Codex's
//     settings lists that the folder holds (a CLAUDE.md, say): then a plan that creates AGENTS.md there
//     stops Codex reading that file, removing it makes Codex read the file again, and rules written into it
//     for Claude Code alone reach Codex;
//   - a project's rules are the rules files of every folder from the git root down to the working folder,
//     joined in that order, and read only up to project_doc_max_bytes of Codex's settings (32,768 bytes
//     when it is not set) counted over all of them together: what lies past the limit is never read;
//   - a skill whose SKILL.md begins with a byte-order mark is skipped;
//   - a skill whose header names none is named after its folder once links are resolved: for a skill
//     installed by link that is the pinned version's folder, a content hash, not the skill's folder name.
//
// Everything here reads only, within bounds, and never fails: what cannot be read gives no note (the planner
// reads the same files itself and reports their errors).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Support/Fs.hpp"

namespace lumarc::CodexReach {

inline constexpr std::int64_t kDefaultProjectDocMaxBytes = 32'768;
// Codex's config.toml is read up to this size for its limit; a larger one counts as not setting it.
inline constexpr std::uint64_t kConfigByteLimit = 1u << 20;
inline constexpr std::string_view kRulesFileName = "AGENTS.md";
inline constexpr std::string_view kOverrideFileName = "AGENTS.override.md";

// The notes, each "<file or skill>" + one of these.
inline constexpr std::string_view kPastLimitNote =
    "：受管规则块超出 Codex 的读取上限（project_doc_max_bytes），Codex 看不到这些规则；请缩短该文件，或在 Codex 的 "
    "config.toml 中调高 project_doc_max_bytes。";
inline constexpr std::string_view kRulesCutByLimitNote =
    "：受管规则块的后一部分超出 Codex 的读取上限（project_doc_max_bytes），Codex 只读到上限之前的规则；请缩短该文件，或在 "
    "Codex 的 config.toml 中调高 project_doc_max_bytes。";
inline constexpr std::string_view kEndMarkerPastLimitNote =
    "：Codex 读到全部受管规则，只有规则块的结束标记超出它的读取上限（project_doc_max_bytes）而被截断，规则本身不受影响。";
inline constexpr std::string_view kHiddenByOverrideNote =
    "：同一目录中有 AGENTS.override.md，Codex 读取它而不读取此文件，看不到受管规则块；请把需要的内容移入 "
    "AGENTS.override.md，或删除 AGENTS.override.md。";
inline constexpr std::string_view kFallbackCarriesClaudeRulesNote =
    "：项目没有 AGENTS.md，Codex 按 config.toml 的 project_doc_fallback_filenames 读取这个文件，只为 Claude "
    "Code "
    "选择的规则 Codex 同样会读到。";
inline constexpr std::string_view kStopsReadingFallbackNote =
    "：改动后项目有 AGENTS.md，Codex 只读 AGENTS.md，不再读取这个文件（config.toml 的 "
    "project_doc_fallback_filenames "
    "只在没有 AGENTS.md 时起作用）。";
inline constexpr std::string_view kReadsFallbackAgainNote =
    "：改动后项目不再有 AGENTS.md，Codex 按 config.toml 的 project_doc_fallback_filenames 重新读取这个文件。";
inline constexpr std::string_view kByteOrderMarkNote =
    "：SKILL.md 以字节顺序标记开头，Codex 会跳过这个技能（Claude Code 照常读取）；请去掉文件开头的字节顺序标记后重新导入。";
inline constexpr std::string_view kNotYamlNote =
    "：SKILL.md 的头部不是 YAML，AI 工具读到的名称和描述可能与鸾匣显示的不同，Codex 可能跳过这个技能。";
inline constexpr std::string_view kLinkedWithoutNameNote =
    "：SKILL.md 的头部没有 name，以软链接安装时 Codex 以内容指纹作为技能名称；请改用复制方式安装，或在头部写明 name。";

// Codex's settings are read in layers, a later one over an earlier one: <codexRoot>/config.toml, then, for a
// project, the .codex/config.toml of each folder from its git root (else the project folder) down to the
// project folder, each only where the user's config.toml trusts that folder ([projects."<folder>"]
// trust_level = "trusted"), or else trusts the git root. Without a project, the user's file alone; without a
// readable user's file, no layer.

// project_doc_max_bytes as the layers set it; the default where none sets it to a non-negative integer (a
// file missing, unreadable, over kConfigByteLimit or not TOML sets nothing).
std::int64_t projectDocLimit(const Path& codexRoot, const FileManager& fileManager,
                             const std::optional<Path>& projectRoot = std::nullopt);

// project_doc_fallback_filenames as the layers set it: the names, trimmed, in order, without empty ones,
// repeats and names with a folder in them, which Codex does not read; none where no layer sets the key.
std::vector<std::string> fallbackFileNames(const Path& codexRoot, const FileManager& fileManager,
                                           const std::optional<Path>& projectRoot = std::nullopt);

// A project's files as a plan leaves them: by name relative to the project folder, the new text, or none for
// a file the plan removes. A file not named is as it lies on disk.
using ProjectFileTexts = std::map<std::string, std::optional<std::string>>;

// Notes where a plan leaving the project's files as `after` says changes which of the names
// project_doc_fallback_filenames lists Codex reads in the project folder (kStopsReadingFallbackNote,
// kReadsFallbackAgainNote, of a file holding more than white space), and where rules the plan writes for
// Claude Code alone (`claudeRulesOnly`, in the block `claudeBlockID`) into CLAUDE.md reach Codex through that
// key, within project_doc_max_bytes. None without a Codex home, and none where the rules files of the folders
// above fill Codex's limit.
std::vector<std::string> fallbackNotes(const Path& projectRoot, const ProjectFileTexts& after,
                                       bool claudeRulesOnly, std::string_view claudeBlockID,
                                       const std::optional<Path>& codexRoot, const FileManager& fileManager);

// The bytes of the rules files Codex joins in front of the project's own: those of the folders from the git
// root (the nearest folder above holding ".git") down to the project's parent; 0 outside a git repository.
// `fallbacks`: the names project_doc_fallback_filenames lists.
std::int64_t bytesJoinedBefore(const Path& projectRoot, const FileManager& fileManager,
                               const std::vector<std::string>& fallbacks = {});

// Notes for a project's AGENTS.md whose text after the plan is `text`, holding the managed block `blockID`:
// hidden by an override beside it, or where the limit cuts the block: before its rules (kPastLimitNote),
// within them (kRulesCutByLimitNote: Codex reads the rules up to the limit), or only in its end marker
// (kEndMarkerPastLimitNote: Codex reads every rule). `shownName` names the file.
// Without a Codex home the limit is the default.
std::vector<std::string> projectRuleNotes(const Path& projectRoot, std::string_view shownName, std::string_view text,
                                          std::string_view blockID, const std::optional<Path>& codexRoot,
                                          const FileManager& fileManager);

// The note for the user-level AGENTS.md in `codexRoot` when a (not blank) override there hides it.
std::optional<std::string> userRuleNote(const Path& codexRoot, const FileManager& fileManager);

// Notes for a skill deployed for Codex from `skillFolder` (its SKILL.md read within the library's bound):
// skipped for a byte-order mark, possibly read otherwise for a header that is not YAML, named after a hash
// when linked without a name. `shownName` names the skill.
std::vector<std::string> skillNotes(std::string_view shownName, const Path& skillFolder, bool byLink,
                                    const FileManager& fileManager);

}  // namespace lumarc::CodexReach
