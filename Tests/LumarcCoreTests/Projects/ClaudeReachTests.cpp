#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "LumarcCore/Projects/ClaudeReach.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

// Whether Claude Code reads a project's AGENTS.md, by the layouts measured with Claude Code 2.1.328 (the
// RealHostsRulesFileReach rows run the real program on them), and the plan notes that follow from it.

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::writeFile;

constexpr const char* kRules = "Run the linter.\n";

TEST(ClaudeReachTest, ClaudeCodeReadsAgentsFileWhileNoClaudeFileHoldsRules) {
  struct Layout {
    const char* title;
    std::map<std::string, std::string> files;  // under <temp>/parent/project
    bool reads;
  };
  const std::vector<Layout> layouts = {
      {"no CLAUDE.md", {{"project/AGENTS.md", kRules}}, true},
      {"an empty CLAUDE.md", {{"project/AGENTS.md", kRules}, {"project/CLAUDE.md", ""}}, true},
      {"white space alone", {{"project/AGENTS.md", kRules}, {"project/CLAUDE.md", "\n  \n"}}, true},
      {"comments alone",
       {{"project/AGENTS.md", kRules}, {"project/CLAUDE.md", "<!-- a -->\n<!-- b\n"}},
       true},
      {"an empty .claude/CLAUDE.md",
       {{"project/AGENTS.md", kRules}, {"project/.claude/CLAUDE.md", ""}},
       true},
      {"CLAUDE.md with rules",
       {{"project/AGENTS.md", kRules}, {"project/CLAUDE.md", "<!-- a -->\nUse tabs.\n"}},
       false},
      {".claude/CLAUDE.md with rules",
       {{"project/AGENTS.md", kRules}, {"project/.claude/CLAUDE.md", "Tabs.\n"}},
       false},
      {"CLAUDE.local.md with rules",
       {{"project/AGENTS.md", kRules}, {"project/CLAUDE.local.md", "Tabs.\n"}},
       false},
      {"CLAUDE.md with rules in the folder above",
       {{"project/AGENTS.md", kRules}, {"CLAUDE.md", "Tabs.\n"}},
       false},
      {"a CLAUDE.md holding a byte-order mark alone",
       {{"project/AGENTS.md", kRules}, {"project/CLAUDE.md", "\xEF\xBB\xBF\n"}},
       true},
      {"a byte-order mark after a comment",
       {{"project/AGENTS.md", kRules}, {"project/CLAUDE.md", "<!-- c -->\n\xEF\xBB\xBF\n"}},
       true},
      {"a byte-order mark, then a comment on the next line",
       {{"project/AGENTS.md", kRules}, {"project/CLAUDE.md", "\xEF\xBB\xBF\n<!-- c -->\n"}},
       true},
      {"a no-break space alone", {{"project/AGENTS.md", kRules}, {"project/CLAUDE.md", "\xC2\xA0\n"}}, true},
      {"two comments on one line", {{"project/AGENTS.md", kRules}, {"project/CLAUDE.md", "<!-- a --> <!-- b -->\n"}},
       true},
      {"a comment behind a byte-order mark on its line is text",
       {{"project/AGENTS.md", kRules}, {"project/CLAUDE.md", "\xEF\xBB\xBF<!-- c -->\r\n"}},
       false},
      {"a comment indented four spaces is code",
       {{"project/AGENTS.md", kRules}, {"project/CLAUDE.md", "    <!-- c -->\n"}},
       false},
      {"a comment behind a tab is code", {{"project/AGENTS.md", kRules}, {"project/CLAUDE.md", "\t<!-- c -->\n"}},
       false},
      {"text after a comment", {{"project/AGENTS.md", kRules}, {"project/CLAUDE.md", "<!-- c --> text\n"}}, false},
      {".claude/CLAUDE.md with rules in the folder above",
       {{"project/AGENTS.md", kRules}, {".claude/CLAUDE.md", "Tabs.\n"}},
       false},
      {"a CLAUDE.md importing AGENTS.md reads it by the import, not in its place",
       {{"project/AGENTS.md", kRules}, {"project/CLAUDE.md", "@AGENTS.md\n"}},
       false},
      {"an empty AGENTS.md", {{"project/AGENTS.md", "\n"}}, false},
      {"no AGENTS.md", {}, false},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.title);
    testing::TemporaryDirectory temporary;
    const fs::path parent = temporary / "parent";
    fs::create_directories(parent / "project");
    for (const auto& [path, text] : layout.files) writeFile(parent / path, text);
    EXPECT_EQ(ClaudeReach::readsProjectAgentsFile(parent / "project", {}, FileManager()), layout.reads);
  }
}

// The notes of a plan, from the files it leaves: one that creates a CLAUDE.md with rules beside the user's
// AGENTS.md, one that removes it again, and one whose rules for Codex alone Claude Code reads.
TEST(ClaudeReachTest, APlanSaysWhenClaudeCodeStopsOrStartsReadingAgentsFile) {
  testing::TemporaryDirectory temporary;
  const fs::path project = temporary / "project";
  writeFile(project / "AGENTS.md", kRules);
  const FileManager fileManager;
  const ClaudeReach::Reading reading{project, std::nullopt};
  const std::string stops = "AGENTS.md" + std::string(ClaudeReach::kStopsReadingAgentsNote);
  const std::string again = "AGENTS.md" + std::string(ClaudeReach::kReadsAgentsAgainNote);
  const std::string reaches = "AGENTS.md" + std::string(ClaudeReach::kCodexRulesReachClaudeNote);
  const ClaudeReach::RulesFor codexAlone{.codex = true};

  EXPECT_EQ(ClaudeReach::projectRuleNotes(reading, {{"CLAUDE.md", "<!-- block -->\nRules.\n"}}, {}, fileManager),
            std::vector<std::string>{stops});
  EXPECT_EQ(ClaudeReach::projectRuleNotes(reading, {{"CLAUDE.md", "<!-- nothing yet -->\n"}}, {}, fileManager),
            std::vector<std::string>{});
  EXPECT_EQ(ClaudeReach::projectRuleNotes(reading, {{"AGENTS.md", "Rules.\n"}}, codexAlone, fileManager),
            std::vector<std::string>{reaches});

  writeFile(project / "CLAUDE.md", "Rules.\n");
  EXPECT_EQ(ClaudeReach::projectRuleNotes(reading, {{"CLAUDE.md", std::nullopt}}, codexAlone, fileManager),
            (std::vector<std::string>{again, reaches}));
  EXPECT_EQ(ClaudeReach::projectRuleNotes(reading, {{"AGENTS.md", "More rules.\n"}}, codexAlone, fileManager),
            std::vector<std::string>{});
}

// Rules chosen for one host that reach the other through an import or a link, and rules read twice.
TEST(ClaudeReachTest, APlanSaysWhereRulesForOneHostReachTheOther) {
  struct Layout {
    const char* title;
    std::map<std::string, std::string> files;      // under the project
    std::map<std::string, std::string> links;      // link -> target, under the project
    ClaudeReach::RulesFor rulesFor;
    ClaudeReach::RulesFileTexts after;
    std::vector<std::string> notes;
  };
  const auto note = [](const char* name, std::string_view tail) { return std::string(name) + std::string(tail); };
  const std::vector<Layout> layouts = {
      {"an import on a line of its own", {{"AGENTS.md", kRules}, {"CLAUDE.md", "@AGENTS.md\n"}}, {}, {.codex = true},
       {{"AGENTS.md", "Rules.\n"}}, {note("AGENTS.md", ClaudeReach::kImportCarriesCodexRulesNote)}},
      {"an import with ./", {{"AGENTS.md", kRules}, {"CLAUDE.md", "Tabs.\n@./AGENTS.md\n"}}, {}, {.codex = true},
       {{"AGENTS.md", "Rules.\n"}}, {note("AGENTS.md", ClaudeReach::kImportCarriesCodexRulesNote)}},
      {"an import inside a sentence", {{"AGENTS.md", kRules}, {"CLAUDE.md", "See @AGENTS.md for the rules.\n"}}, {},
       {.codex = true}, {{"AGENTS.md", "Rules.\n"}}, {note("AGENTS.md", ClaudeReach::kImportCarriesCodexRulesNote)}},
      {"an import inside a fenced code block is text",
       {{"AGENTS.md", kRules}, {"CLAUDE.md", "Tabs.\n```\n@AGENTS.md\n```\n"}}, {}, {.codex = true},
       {{"AGENTS.md", "Rules.\n"}}, {}},
      {"an import inside a code span is text", {{"AGENTS.md", kRules}, {"CLAUDE.md", "Write `@AGENTS.md` to import.\n"}},
       {}, {.codex = true}, {{"AGENTS.md", "Rules.\n"}}, {}},
      {"the rules for both hosts read twice through the import",
       {{"AGENTS.md", kRules}, {"CLAUDE.md", "@AGENTS.md\n"}}, {}, {.codex = true, .claudeCode = true},
       {{"AGENTS.md", "Rules.\n"}, {"CLAUDE.md", "@AGENTS.md\nRules.\n"}},
       {note("CLAUDE.md", ClaudeReach::kReadTwiceNote)}},
      {"CLAUDE.md a link to AGENTS.md", {{"AGENTS.md", kRules}}, {{"CLAUDE.md", "AGENTS.md"}}, {.codex = true},
       {{"AGENTS.md", "Rules.\n"}}, {note("AGENTS.md", ClaudeReach::kLinkCarriesCodexRulesNote)}},
      {"AGENTS.md a link to CLAUDE.md", {{"CLAUDE.md", "Tabs.\n"}}, {{"AGENTS.md", "CLAUDE.md"}},
       {.claudeCode = true}, {{"CLAUDE.md", "Rules.\n"}}, {note("CLAUDE.md", ClaudeReach::kLinkCarriesClaudeRulesNote)}},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.title);
    testing::TemporaryDirectory temporary;
    const fs::path project = temporary / "project";
    fs::create_directories(project);
    for (const auto& [path, text] : layout.files) writeFile(project / path, text);
    for (const auto& [link, target] : layout.links) fs::create_symlink(target, project / link);
    EXPECT_EQ(ClaudeReach::projectRuleNotes({project, std::nullopt}, layout.after, layout.rulesFor, FileManager()),
              layout.notes);
  }
}

// What Markdown hides from an import (an HTML comment, an indented code block where no paragraph or list item
// goes on), where `@~/` leads (the home), the user's own CLAUDE.md importing the project's AGENTS.md in every
// state of the project, and a write parting a CLAUDE.md that is a hard link to AGENTS.md.
TEST(ClaudeReachTest, TheUsersOwnFileTheHomeAndWhatMarkdownHidesFromAnImport) {
  struct Layout {
    const char* title;
    std::map<std::string, std::string> files;  // under the home; the project is <home>/code/app
    ClaudeReach::RulesFor rulesFor;
    ClaudeReach::RulesFileTexts after;
    std::vector<std::string> notes;
    bool hardLink = false;  // code/app/CLAUDE.md a hard link to code/app/AGENTS.md
  };
  const auto note = [](const char* name, std::string_view tail) {
    return std::string(name) + std::string(tail);
  };
  const std::string imports = note("AGENTS.md", ClaudeReach::kImportCarriesCodexRulesNote);
  const ClaudeReach::RulesFileTexts codexRules = {{"AGENTS.md", "Rules.\n"}};
  const std::vector<Layout> layouts = {
      {"an import in an HTML comment",
       {{"code/app/AGENTS.md", kRules}, {"code/app/CLAUDE.md", "Tabs.\n<!-- @AGENTS.md -->\n"}},
       {.codex = true},
       codexRules,
       {}},
      {"an import in a comment over lines",
       {{"code/app/AGENTS.md", kRules}, {"code/app/CLAUDE.md", "Tabs.\n<!--\nold:\n@AGENTS.md\n-->\n"}},
       {.codex = true},
       codexRules,
       {}},
      {"an import after a comment on its line",
       {{"code/app/AGENTS.md", kRules}, {"code/app/CLAUDE.md", "Tabs.\n<!-- old --> @AGENTS.md\n"}},
       {.codex = true},
       codexRules,
       {imports}},
      {"an import in an indented code block",
       {{"code/app/AGENTS.md", kRules}, {"code/app/CLAUDE.md", "Tabs.\n\n    @AGENTS.md\n"}},
       {.codex = true},
       codexRules,
       {}},
      {"an indented import after a heading is code",
       {{"code/app/AGENTS.md", kRules}, {"code/app/CLAUDE.md", "# Rules\n    @AGENTS.md\n"}},
       {.codex = true},
       codexRules,
       {}},
      {"an indented import going on a paragraph is read",
       {{"code/app/AGENTS.md", kRules}, {"code/app/CLAUDE.md", "Tabs.\n    @AGENTS.md\n"}},
       {.codex = true},
       codexRules,
       {imports}},
      {"an indented import in a list item is read",
       {{"code/app/AGENTS.md", kRules}, {"code/app/CLAUDE.md", "- item\n\n    @AGENTS.md\n"}},
       {.codex = true},
       codexRules,
       {imports}},
      {"an import through the home",
       {{"code/app/AGENTS.md", kRules}, {"code/app/CLAUDE.md", "Tabs.\n@~/code/app/AGENTS.md\n"}},
       {.codex = true},
       codexRules,
       {imports}},
      {"the user's own CLAUDE.md imports the project's AGENTS.md: no stop, and read twice",
       {{".claude/CLAUDE.md", "@~/code/app/AGENTS.md\n"}, {"code/app/AGENTS.md", kRules}},
       {.codex = true, .claudeCode = true},
       {{"AGENTS.md", "Rules.\n"}, {"CLAUDE.md", "Rules.\n"}},
       {note("AGENTS.md", ClaudeReach::kUserImportReadTwiceNote)}},
      {"the same, the rules for Codex alone beside a CLAUDE.md",
       {{".claude/CLAUDE.md", "@~/code/app/AGENTS.md\n"},
        {"code/app/AGENTS.md", kRules},
        {"code/app/CLAUDE.md", "Tabs.\n"}},
       {.codex = true},
       codexRules,
       {note("AGENTS.md", ClaudeReach::kUserImportCarriesCodexRulesNote)}},
      {"a rules file of .claude/rules imports AGENTS.md",
       {{"code/app/AGENTS.md", kRules},
        {"code/app/CLAUDE.md", "Tabs.\n"},
        {"code/app/.claude/rules/team/shared.md", "@../../../AGENTS.md\n"}},
       {.codex = true},
       codexRules,
       {note("AGENTS.md", ClaudeReach::kRulesImportCarriesCodexRulesNote)}},
      {"the same for both hosts: read twice",
       {{"code/app/AGENTS.md", kRules}, {"code/app/.claude/rules/shared.md", "@../../AGENTS.md\n"}},
       {.codex = true, .claudeCode = true},
       {{"AGENTS.md", "Rules.\n"}, {"CLAUDE.md", "Rules.\n"}},
       {note("AGENTS.md", ClaudeReach::kRulesImportReadTwiceNote)}},
      {"a rules file for some paths is not read at the start, what it imports is",
       {{"code/app/AGENTS.md", kRules},
        {"code/app/CLAUDE.md", "Tabs.\n"},
        {"code/app/.claude/rules/api.md", "---\npaths: src/**\n---\n@../../AGENTS.md\n"}},
       {.codex = true},
       codexRules,
       {note("AGENTS.md", ClaudeReach::kRulesImportCarriesCodexRulesNote)}},
      {"an import four deep is not followed",
       {{"code/app/AGENTS.md", kRules},
        {"code/app/CLAUDE.md", "@d1.md\n"},
        {"code/app/d1.md", "@d2.md\n"},
        {"code/app/d2.md", "@d3.md\n"},
        {"code/app/d3.md", "@d4.md\n"},
        {"code/app/d4.md", "@AGENTS.md\n"}},
       {.codex = true},
       codexRules,
       {}},
      {"an import three deep is",
       {{"code/app/AGENTS.md", kRules},
        {"code/app/CLAUDE.md", "@d1.md\n"},
        {"code/app/d1.md", "@d2.md\n"},
        {"code/app/d2.md", "@d3.md\n"},
        {"code/app/d3.md", "@AGENTS.md\n"}},
       {.codex = true},
       codexRules,
       {imports}},
      {"a hard link parted by the write",
       {{"code/app/AGENTS.md", kRules}},
       {.claudeCode = true},
       {{"CLAUDE.md", "Rules.\n"}},
       {note("CLAUDE.md", ClaudeReach::kHardLinkPartedNote)},
       true},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.title);
    testing::TemporaryDirectory temporary;
    const fs::path home = temporary / "home";
    const fs::path project = home / "code/app";
    fs::create_directories(project);
    for (const auto& [path, text] : layout.files) writeFile(home / path, text);
    if (layout.hardLink) fs::create_hard_link(project / "AGENTS.md", project / "CLAUDE.md");
    EXPECT_EQ(ClaudeReach::projectRuleNotes({project, home / ".claude", home}, layout.after, layout.rulesFor,
                                            FileManager()),
              layout.notes);
  }
}

// A project folder inside a repository whose root holds the team's AGENTS.md: the line names the root's file
// by its path; a .claude/CLAUDE.md above the project keeps Claude Code from reading any AGENTS.md, unless it is
// Claude Code's own user-level file.
TEST(ClaudeReachTest, ALineNamesTheAgentsFileOfAFolderAboveByItsPath) {
  testing::TemporaryDirectory temporary;
  const fs::path repository = temporary / "repository";
  fs::create_directories(repository / ".git");
  writeFile(repository / "AGENTS.md", kRules);
  const fs::path project = repository / "packages" / "app";
  fs::create_directories(project);
  const FileManager fileManager;
  const ClaudeReach::Reading reading{project, temporary / "claude-home"};
  const std::string rootAgents = (repository / "AGENTS.md").string();
  EXPECT_EQ(ClaudeReach::projectRuleNotes(reading, {{"CLAUDE.md", "Rules.\n"}}, {.claudeCode = true}, fileManager),
            std::vector<std::string>{rootAgents + std::string(ClaudeReach::kStopsReadingOuterAgentsNote)});
  writeFile(project / "CLAUDE.md", "Rules.\n");
  EXPECT_EQ(ClaudeReach::projectRuleNotes(reading, {{"CLAUDE.md", std::nullopt}}, {}, fileManager),
            std::vector<std::string>{rootAgents + std::string(ClaudeReach::kReadsAgentsAgainNote)});
  fs::remove(project / "CLAUDE.md");

  writeFile(repository / ".claude" / "CLAUDE.md", "Tabs.\n");
  EXPECT_EQ(ClaudeReach::projectRuleNotes(reading, {{"AGENTS.md", "Rules.\n"}}, {.codex = true}, fileManager),
            std::vector<std::string>{});
  // The same file as Claude Code's own folder is the user's file: Claude Code reads AGENTS.md again.
  EXPECT_EQ(ClaudeReach::projectRuleNotes({project, repository / ".claude"}, {{"AGENTS.md", "Rules.\n"}},
                                          {.codex = true}, fileManager),
            std::vector<std::string>{"AGENTS.md" + std::string(ClaudeReach::kCodexRulesReachClaudeNote)});
}

}  // namespace
}  // namespace lumarc
