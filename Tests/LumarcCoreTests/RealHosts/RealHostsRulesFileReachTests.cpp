#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Projects/ClaudeReach.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Transactions/ManagedBlocks.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/RealHosts.hpp"

// Which rules file each host reads of a project before and after a plan, read from the real programs (the
// files Claude Code's first request names, the AGENTS.md text of Codex's prompt), against what the plan says
// of it: Claude Code reads AGENTS.md while the project has no CLAUDE.md holding more than white space and
// comments.

namespace lumarc::testing {
namespace {

constexpr const char* kUsersRules = "# Team rules\n\nRun the linter before every commit.\n";

struct ReachCase {
  const char* title;
  std::map<std::string, std::string> files;  // the project's files before the first plan
  std::vector<std::string> hosts;            // the hosts the plan is for
  // A plan for both hosts applied first, so that the plan under test follows it (a removal of Claude Code's
  // rules when `hosts` leaves it out).
  bool bothHostsFirst = false;
};

class RealHostsRulesFileReach : public ServiceWorld, public ::testing::WithParamInterface<ReachCase> {
 protected:
  void SetUp() override {
    if (realHostsMissing()) return;
    writeFile(home / ".codex/config.toml", codexOfflineSettings());
    fs::create_directories(home / ".claude");
  }

  RealHostRun in(const fs::path& folder) const {
    return {.host = RealHost::claude,
            .arguments = {},
            .home = home,
            .codexHome = home / ".codex",
            .claudeConfigDir = home / ".claude",
            .workingDirectory = folder,
            .extraEnvironment = {}};
  }

  // The project files Claude Code reads, relative to the project folder.
  std::vector<std::string> claudeReads(const fs::path& folder) const {
    const std::optional<std::vector<std::string>> read = claudeRulesFilesRead(in(folder));
    if (!read) ADD_FAILURE() << "Claude Code sent no request from " << folder;
    std::vector<std::string> files;
    for (const std::string& path : read.value_or(std::vector<std::string>{})) {
      files.push_back(fs::path(path).lexically_relative(folder).string());
    }
    return files;
  }

  static bool holds(const std::vector<std::string>& files, const std::string& file) {
    return std::find(files.begin(), files.end(), file) != files.end();
  }

  static bool says(const StoredDeploymentPlan& plan, std::string_view note) {
    const std::string wanted = "AGENTS.md" + std::string(note);
    return std::find(plan.plan.warnings.begin(), plan.plan.warnings.end(), wanted) !=
           plan.plan.warnings.end();
  }

  void apply(const LumarcService& facade, const StoredDeploymentPlan& plan) {
    facade.approve(plan.id(), plan.plan.digest);
    facade.apply(plan.id(), plan.plan.digest);
  }
};

TEST_P(RealHostsRulesFileReach, WhatThePlanSaysClaudeCodeReadsIsWhatItReads) {
  LUMARC_REQUIRE_REAL_HOSTS();
  const ReachCase& c = GetParam();
  const LumarcService facade = service();
  const ProjectRegistration project = registerProject("reach", {"codex", "claude-code"});
  const fs::path folder = project.canonicalPath;
  for (const auto& [path, text] : c.files) writeFile(folder / path, text);
  if (c.bothHostsFirst) {
    apply(facade,
          facade.makePlan(project.id, {}, {"base-zh"}, std::vector<std::string>{"codex", "claude-code"},
                          "project-rules", SkillInstallMethod::copy));
  }

  const std::vector<std::string> before = claudeReads(folder);
  const bool judgedBefore = ClaudeReach::readsProjectAgentsFile(folder, {}, FileManager());
  const StoredDeploymentPlan plan =
      facade.makePlan(project.id, {}, {c.bothHostsFirst ? "engineering" : "base-zh"}, c.hosts,
                      "project-rules", SkillInstallMethod::copy);
  apply(facade, plan);
  const std::vector<std::string> after = claudeReads(folder);
  SCOPED_TRACE(::testing::Message() << "before: " << ::testing::PrintToString(before)
                                    << " after: " << ::testing::PrintToString(after));

  const bool readBefore = holds(before, "AGENTS.md");
  const bool readAfter = holds(after, "AGENTS.md");
  const bool agentsWasThere = c.bothHostsFirst || c.files.contains("AGENTS.md");
  EXPECT_EQ(says(plan, ClaudeReach::kStopsReadingAgentsNote), readBefore && !readAfter);
  EXPECT_EQ(says(plan, ClaudeReach::kReadsAgentsAgainNote), !readBefore && readAfter && agentsWasThere);
  const bool codexOnly = std::find(c.hosts.begin(), c.hosts.end(), "claude-code") == c.hosts.end();
  EXPECT_EQ(says(plan, ClaudeReach::kCodexRulesReachClaudeNote), codexOnly && readAfter);
  // The program's rule judges the files before and after as Claude Code reads them.
  EXPECT_EQ(judgedBefore, readBefore);
  EXPECT_EQ(ClaudeReach::readsProjectAgentsFile(folder, {}, FileManager()), readAfter);

  // Codex reads AGENTS.md whatever CLAUDE.md holds, and never CLAUDE.md.
  const std::optional<CodexPromptInput> codex = codexPromptInput(in(folder));
  ASSERT_TRUE(codex.has_value());
  if (fs::exists(folder / "AGENTS.md")) {
    EXPECT_NE(
        codex->instructions.find(ManagedBlocks::extract(readFile(folder / "AGENTS.md"), "project-rules", 1)
                                     .value_or(std::string("Run the linter"))),
        std::string::npos)
        << codex->instructions;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, RealHostsRulesFileReach,
    ::testing::Values(
        ReachCase{"the users AGENTS.md, no CLAUDE.md, both hosts",
                  {{"AGENTS.md", kUsersRules}},
                  {"codex", "claude-code"}},
        ReachCase{"the users AGENTS.md, an empty CLAUDE.md, Claude Code alone",
                  {{"AGENTS.md", kUsersRules}, {"CLAUDE.md", ""}},
                  {"claude-code"}},
        ReachCase{"the users AGENTS.md, a CLAUDE.md of comments alone, Codex alone",
                  {{"AGENTS.md", kUsersRules}, {"CLAUDE.md", "<!-- filled in later -->\n\n"}},
                  {"codex"}},
        ReachCase{"the users AGENTS.md and .claude/CLAUDE.md, both hosts",
                  {{"AGENTS.md", kUsersRules}, {".claude/CLAUDE.md", "Use tabs.\n"}},
                  {"codex", "claude-code"}},
        ReachCase{"the users AGENTS.md and .claude/CLAUDE.md, Codex alone",
                  {{"AGENTS.md", kUsersRules}, {".claude/CLAUDE.md", "Use tabs.\n"}},
                  {"codex"}},
        ReachCase{"nothing, Codex alone", {}, {"codex"}},
        ReachCase{"the users AGENTS.md, no CLAUDE.md, Codex alone", {{"AGENTS.md", kUsersRules}}, {"codex"}},
        ReachCase{"the users CLAUDE.md, Codex alone", {{"CLAUDE.md", "Use tabs.\n"}}, {"codex"}},
        ReachCase{"a created CLAUDE.md removed with Claude Code's rules",
                  {{"AGENTS.md", kUsersRules}},
                  {"codex"},
                  true},
        ReachCase{"nothing, a created CLAUDE.md removed with Claude Code's rules", {}, {"codex"}, true}),
    [](const ::testing::TestParamInfo<ReachCase>& info) { return "Layout" + std::to_string(info.index); });

}  // namespace
}  // namespace lumarc::testing
