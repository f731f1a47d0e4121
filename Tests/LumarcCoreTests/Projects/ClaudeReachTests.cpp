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
  const std::string stops = "AGENTS.md" + std::string(ClaudeReach::kStopsReadingAgentsNote);
  const std::string again = "AGENTS.md" + std::string(ClaudeReach::kReadsAgentsAgainNote);
  const std::string reaches = "AGENTS.md" + std::string(ClaudeReach::kCodexRulesReachClaudeNote);

  EXPECT_EQ(
      ClaudeReach::projectRuleNotes(project, {{"CLAUDE.md", "<!-- block -->\nRules.\n"}}, false, fileManager),
      std::vector<std::string>{stops});
  EXPECT_EQ(
      ClaudeReach::projectRuleNotes(project, {{"CLAUDE.md", "<!-- nothing yet -->\n"}}, false, fileManager),
      std::vector<std::string>{});
  EXPECT_EQ(ClaudeReach::projectRuleNotes(project, {{"AGENTS.md", "Rules.\n"}}, true, fileManager),
            std::vector<std::string>{reaches});

  writeFile(project / "CLAUDE.md", "Rules.\n");
  EXPECT_EQ(ClaudeReach::projectRuleNotes(project, {{"CLAUDE.md", std::nullopt}}, true, fileManager),
            (std::vector<std::string>{again, reaches}));
  EXPECT_EQ(ClaudeReach::projectRuleNotes(project, {{"AGENTS.md", "More rules.\n"}}, true, fileManager),
            std::vector<std::string>{});
}

}  // namespace
}  // namespace lumarc
