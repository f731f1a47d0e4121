/*
 * Feeds hand-built project folders to the parameterised suite RealHostsRulesLayoutTable and holds
 * no test body of its own. Each row is plain data: a title, a map from file path to file text and,
 * where a row needs them, a project folder and settings text for Codex. Googletest makes one test
 * per row for each test the suite defines. The rows carry no expected result, so a title only puts
 * the case in words. Rows share constant texts but no state, so none relies on another having run.
 */
#include <gtest/gtest.h>

#include <string>

#include "LumarcCoreTests/RealHosts/RulesLayoutTable.hpp"

// Layouts nobody had run the table on before: Codex's settings in a project's own .codex/config.toml, trusted
// or not; imports Claude Code follows after any white space, without their fragment, from .claude/rules and
// four deep; what CommonMark makes code, HTML or front matter; Codex's byte limit over a fallback name; and
// more. The real hosts judge each, as for the first layouts (RealHostsRulesLayoutTableTests.cpp).

namespace lumarc::testing::rulestable {
namespace {

// $PROJECT is literal text to C++ and has to be replaced by the project's path before the TOML
// means anything. The quotes around it keep a path with dots as one key instead of nested tables.
// Since this opens a table, it must come last when joined to other settings: a top-level key
// written after it would belong to the project's table.
constexpr const char* kTrustProject = "[projects.\"$PROJECT\"]\ntrust_level = \"trusted\"\n";
// Differs from having no entry for the project: one layout below leaves trust unsaid, the next
// denies it with this text, over the same files.
constexpr const char* kDistrustProject = "[projects.\"$PROJECT\"]\ntrust_level = \"untrusted\"\n";
// The only file these layouts put under .git. It makes the folder exist as a repository marker,
// but git itself would not accept it as a repository, with no objects or refs beside it.
constexpr const char* kGit = "ref: refs/heads/main\n";

// Keeps AGENTS.md the same across its rows, so that only the CLAUDE.md text varies. All other
// fields keep their defaults; a layout with a third file or its own settings has to spell out
// TableLayout.
TableLayout withAgents(const char* title, const char* claude) {
  return TableLayout{title, {{"code/app/AGENTS.md", kUsersAgents}, {"code/app/CLAUDE.md", claude}}};
}

// Tests are named by position, from Layout0, so a row added in the middle renames those after it.
// Some rows rest on exact sizes. The root's CLAUDE.md has 12 + 300 + 1 = 313 bytes, so a limit of
// 200 ends 188 letters into the long line. In the import chains AGENTS.md is the fifth hop from
// CLAUDE.md through d4.md, but the fourth when d3.md names it, which brackets the depth limit. In
// CommonMark three backticks cannot close a fence of four, so that import stays code.
INSTANTIATE_TEST_SUITE_P(
    UntriedLayouts, RealHostsRulesLayoutTable,
    ::testing::Values(
        // Codex's settings in layers.
        TableLayout{
            "a trusted project's own settings tell Codex to read CLAUDE.md, the user's CLAUDE.md there",
            {{"code/app/.git/HEAD", kGit},
             {"code/app/CLAUDE.md", kUsersClaude},
             {"code/app/.codex/config.toml", kFallbackToClaude}},
            {},
            "code/app",
            kTrustProject},
        TableLayout{"a trusted project's own settings tell Codex to read CLAUDE.md, an empty project",
                    {{"code/app/.git/HEAD", kGit}, {"code/app/.codex/config.toml", kFallbackToClaude}},
                    {},
                    "code/app",
                    kTrustProject},
        TableLayout{"an untrusted project's own settings name CLAUDE.md",
                    {{"code/app/.git/HEAD", kGit},
                     {"code/app/CLAUDE.md", kUsersClaude},
                     {"code/app/.codex/config.toml", kFallbackToClaude}}},
        TableLayout{"a project marked untrusted whose own settings name CLAUDE.md",
                    {{"code/app/.git/HEAD", kGit},
                     {"code/app/CLAUDE.md", kUsersClaude},
                     {"code/app/.codex/config.toml", kFallbackToClaude}},
                    {},
                    "code/app",
                    kDistrustProject},
        TableLayout{
            "a trusted project without git whose own settings name CLAUDE.md",
            {{"code/app/CLAUDE.md", kUsersClaude}, {"code/app/.codex/config.toml", kFallbackToClaude}},
            {},
            "code/app",
            kTrustProject},
        TableLayout{
            "the user's settings name CLAUDE.md, a trusted project's own limit leaves no room for rules",
            {{"code/app/.git/HEAD", kGit},
             {"code/app/CLAUDE.md", "Tabs.\n"},
             {"code/app/.codex/config.toml", "project_doc_max_bytes = 12\n"}},
            {},
            "code/app",
            std::string(kFallbackToClaude) + kTrustProject},
        TableLayout{"Codex's limit ends inside the repository root's CLAUDE.md, above the project's",
                    {{"code/repo/.git/HEAD", kGit},
                     {"code/repo/CLAUDE.md", "Root rules.\n" + std::string(300, 'r') + "\n"}},
                    {},
                    "code/repo/app",
                    std::string(kFallbackToClaude) + "project_doc_max_bytes = 200\n"},
        // Imports Claude Code follows.
        withAgents("an import with a fragment", "Use tabs.\n@AGENTS.md#team-rules\n"),
        withAgents("an import after an ideographic space", "团队规则见\u3000@AGENTS.md\n"),
        withAgents("an import after a no-break space", "Team rules:\u00A0@AGENTS.md\n"),
        TableLayout{"a rules file in .claude/rules imports AGENTS.md",
                    {{"code/app/AGENTS.md", kUsersAgents},
                     {"code/app/CLAUDE.md", kUsersClaude},
                     {"code/app/.claude/rules/team.md", "Team rules: @../../AGENTS.md\n"}}},
        TableLayout{
            "a rules file in .claude/rules beside AGENTS.md, no CLAUDE.md",
            {{"code/app/AGENTS.md", kUsersAgents}, {"code/app/.claude/rules/style.md", "Use tabs.\n"}}},
        TableLayout{
            "a rules file for some paths imports AGENTS.md",
            {{"code/app/AGENTS.md", kUsersAgents},
             {"code/app/CLAUDE.md", kUsersClaude},
             {"code/app/.claude/rules/api.md", "---\npaths:\n  - src/api/**\n---\n@../../AGENTS.md\n"}}},
        TableLayout{
            "the user's own rules folder imports the project's AGENTS.md",
            {{".claude/rules/mine.md", "@$PROJECT/AGENTS.md\n"}, {"code/app/AGENTS.md", kUsersAgents}}},
        TableLayout{"imports four deep stop before AGENTS.md",
                    {{"code/app/AGENTS.md", kUsersAgents},
                     {"code/app/CLAUDE.md", "Use tabs.\n@d1.md\n"},
                     {"code/app/d1.md", "One.\n@d2.md\n"},
                     {"code/app/d2.md", "Two.\n@d3.md\n"},
                     {"code/app/d3.md", "Three.\n@d4.md\n"},
                     {"code/app/d4.md", "Four.\n@AGENTS.md\n"}}},
        TableLayout{"imports three deep reach AGENTS.md",
                    {{"code/app/AGENTS.md", kUsersAgents},
                     {"code/app/CLAUDE.md", "Use tabs.\n@d1.md\n"},
                     {"code/app/d1.md", "One.\n@d2.md\n"},
                     {"code/app/d2.md", "Two.\n@d3.md\n"},
                     {"code/app/d3.md", "Three.\n@AGENTS.md\n"}}},
        withAgents("an import in a table row", "| rule | file |\n|---|---|\n| team | @AGENTS.md |\n"),
        // What CommonMark makes code, HTML or front matter.
        withAgents("a fence of four backticks holding three", "Use tabs.\n\n````\n```\n@AGENTS.md\n````\n"),
        withAgents("an indented line after a closed ~~~ fence", "Use tabs.\n\n~~~\nx\n~~~\n    @AGENTS.md\n"),
        withAgents("an indented line after a one-line comment",
                   "Use tabs.\n\n<!-- note -->\n    @AGENTS.md\n"),
        withAgents("an import in a <details> block", "Use tabs.\n\n<details>\n@AGENTS.md\n</details>\n"),
        withAgents("an import in front matter", "---\nsee: @AGENTS.md\n---\nUse tabs.\n"),
        withAgents("an escaped @", "Use tabs; never \\@AGENTS.md.\n"),
        withAgents("an import behind a character reference", "Use tabs.&nbsp;@AGENTS.md\n")),
    [](const ::testing::TestParamInfo<TableLayout>& info) { return "Layout" + std::to_string(info.index); });

}  // namespace
}  // namespace lumarc::testing::rulestable
