#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "LumarcCore/Projects/ClaudeReach.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Transactions/ManagedBlocks.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/RealHosts.hpp"

// What each host reads of a project in layouts where rules chosen for one host can reach the other (an import,
// a link), where a folder above the project holds the rules files, and where a CLAUDE.md holds a byte-order mark
// alone: a walk of plans for Claude Code alone, Codex alone, both hosts, and the removal of every rule, in
// which, at every step, what the plan says each host reads is what the real programs read (the files Claude
// Code's first request carries; Codex's `debug prompt-input`), and the program's own reading of the files is
// the real one.

namespace lumarc::testing {
namespace {

constexpr const char* kUsersRules = "# Team rules\n\nRun the linter before every commit.\n";

struct WalkLayout {
  const char* title;
  std::map<std::string, std::string> files{};  // relative to the world folder, before the first plan
  std::map<std::string, std::string> links{};  // link -> the text it holds, relative to the world folder
  std::string project = "project";           // the project folder, relative to the world folder
  // The world folder is the home, and Claude Code's own folder is elsewhere: the home's .claude/CLAUDE.md is an
  // ordinary folder's file.
  bool underHomeWithClaudeElsewhere = false;
};

// One plan of the walk: the hosts it writes rules for (none: it removes every rule of both).
struct Step {
  const char* title;
  std::vector<std::string> hosts;
  bool removal = false;
};

const std::vector<Step> kSteps = {
    {"Claude Code alone", {"claude-code"}},
    {"Codex alone", {"codex"}},
    {"both hosts", {"codex", "claude-code"}},
    {"the removal", {"codex", "claude-code"}, true},
};

class RealHostsRulesReadWalk : public ServiceWorld, public ::testing::WithParamInterface<WalkLayout> {
 protected:
  void SetUp() override {
    if (realHostsMissing()) return;
    writeFile(home / ".codex/config.toml", codexOfflineSettings());
    if (GetParam().underHomeWithClaudeElsewhere) {
      claudeRoot = temp / "claude-config";
      fs::create_directories(*claudeRoot);
      environment.set("CLAUDE_CONFIG_DIR", claudeRoot->string());
    }
  }

  fs::path world() const { return GetParam().underHomeWithClaudeElsewhere ? home : temp / "world"; }

  RealHostRun in(const fs::path& folder) const {
    return {.host = RealHost::claude,
            .arguments = {},
            .home = home,
            .codexHome = home / ".codex",
            .claudeConfigDir = claudeRoot.value_or(home / ".claude"),
            .workingDirectory = folder,
            .extraEnvironment = {}};
  }

  std::set<fs::path> claudeReads(const fs::path& folder) const {
    return claudeRulesFilesResolved(in(folder));
  }
  std::string codexReads(const fs::path& folder) const { return codexInstructions(in(folder)); }

  static bool says(const StoredDeploymentPlan& plan, const std::string& name, std::string_view tail) {
    const std::string wanted = name + std::string(tail);
    return std::find(plan.plan.warnings.begin(), plan.plan.warnings.end(), wanted) != plan.plan.warnings.end();
  }

  std::optional<fs::path> claudeRoot;
};

TEST_P(RealHostsRulesReadWalk, AtEveryStepThePlanSaysWhatEachHostReads) {
  LUMARC_REQUIRE_REAL_HOSTS();
  const WalkLayout& layout = GetParam();
  for (const auto& [path, text] : layout.files) writeFile(world() / path, text);
  for (const auto& [link, target] : layout.links) {
    fs::create_directories((world() / link).parent_path());
    fs::create_symlink(target, world() / link);
  }
  const fs::path folder = world() / layout.project;
  fs::create_directories(folder);
  const ProjectRegistration project =
      ProjectStore(dataRoot).registerProject(folder, "walk", {"codex", "claude-code"});
  const fs::path root = project.canonicalPath;
  const LumarcService facade = service();
  const ClaudeReach::Reading reading{root, claudeRoot ? *claudeRoot : home / ".claude"};

  // Every AGENTS.md Claude Code could read: the project's and those of the folders above it.
  std::vector<fs::path> agentsFiles;
  for (fs::path at = root;; at = at.parent_path()) {
    agentsFiles.push_back(at / "AGENTS.md");
    if (at == at.parent_path()) break;
  }
  const auto nameOf = [&](const fs::path& agents) {
    return agents.parent_path() == root ? std::string("AGENTS.md") : agents.string();
  };
  const auto holdsRules = [](const fs::path& file) {
    return fs::is_regular_file(file) && !ClaudeReach::readsAsEmpty(readFile(file));
  };
  const auto resolved = [](const fs::path& file) { return fs::weakly_canonical(file); };

  std::set<fs::path> before = claudeReads(root);
  EXPECT_EQ(ClaudeReach::filesRead(reading, {}, FileManager()), before) << "before the first plan";
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.title);
    std::map<fs::path, bool> heldBefore;
    for (const fs::path& agents : agentsFiles) heldBefore[agents] = holdsRules(agents);
    std::optional<StoredDeploymentPlan> plan;
    try {
      plan = facade.makePlan(project.id, {}, step.removal ? std::vector<std::string>{} : std::vector<std::string>{"base-zh"},
                             step.hosts, "project-rules", SkillInstallMethod::copy);
    } catch (const std::exception& refused) {
      // A plan the program refuses (a rules file that is a link) changes nothing, and says nothing.
      SCOPED_TRACE(refused.what());
      EXPECT_EQ(claudeReads(root), before);
      continue;
    }
    facade.approve(plan->id(), plan->plan.digest);
    facade.apply(plan->id(), plan->plan.digest);
    const std::set<fs::path> after = claudeReads(root);
    SCOPED_TRACE(::testing::Message() << "Claude Code read before: " << ::testing::PrintToString(before)
                                      << " after: " << ::testing::PrintToString(after) << " notes: "
                                      << ::testing::PrintToString(plan->plan.warnings));

    // The program reads the files as Claude Code does.
    EXPECT_EQ(ClaudeReach::filesRead(reading, {}, FileManager()), after);

    for (const fs::path& agents : agentsFiles) {
      const bool readBefore = before.contains(resolved(agents));
      const bool readAfter = after.contains(resolved(agents));
      const std::string name = nameOf(agents);
      const std::string_view stops = agents.parent_path() == root ? ClaudeReach::kStopsReadingAgentsNote
                                                                  : ClaudeReach::kStopsReadingOuterAgentsNote;
      EXPECT_EQ(says(*plan, name, stops), readBefore && !readAfter && holdsRules(agents)) << name;
      EXPECT_EQ(says(*plan, name, ClaudeReach::kReadsAgentsAgainNote), !readBefore && readAfter && heldBefore[agents])
          << name;
    }

    const bool forCodex = !step.removal && std::find(step.hosts.begin(), step.hosts.end(), "codex") != step.hosts.end();
    const bool forClaude =
        !step.removal && std::find(step.hosts.begin(), step.hosts.end(), "claude-code") != step.hosts.end();
    const bool claudeReadsAgents = after.contains(resolved(root / "AGENTS.md"));
    const bool reachNote = says(*plan, "AGENTS.md", ClaudeReach::kCodexRulesReachClaudeNote) ||
                           says(*plan, "AGENTS.md", ClaudeReach::kImportCarriesCodexRulesNote) ||
                           says(*plan, "AGENTS.md", ClaudeReach::kLinkCarriesCodexRulesNote);
    EXPECT_EQ(reachNote, forCodex && !forClaude && claudeReadsAgents);

    // Codex reads the project's AGENTS.md: where it leads to CLAUDE.md, it reads the rules chosen for Claude Code.
    const std::string codex = codexReads(root);
    const std::optional<std::string> claudeBlock =
        fs::is_regular_file(root / "CLAUDE.md")
            ? ManagedBlocks::extract(readFile(root / "CLAUDE.md"), "project-rules", 1)
            : std::nullopt;
    const bool codexReadsClaudeRules = claudeBlock && !claudeBlock->empty() && codex.find(*claudeBlock) != std::string::npos;
    EXPECT_EQ(says(*plan, "CLAUDE.md", ClaudeReach::kLinkCarriesClaudeRulesNote),
              forClaude && !forCodex && codexReadsClaudeRules)
        << codex;

    // Both files carry the rules chosen for both hosts, and Claude Code reads both.
    const bool readsBothFiles = resolved(root / "AGENTS.md") != resolved(root / "CLAUDE.md") && claudeReadsAgents &&
                                after.contains(resolved(root / "CLAUDE.md"));
    EXPECT_EQ(says(*plan, "CLAUDE.md", ClaudeReach::kReadTwiceNote), forCodex && forClaude && readsBothFiles);
    before = after;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, RealHostsRulesReadWalk,
    ::testing::Values(
        WalkLayout{"CLAUDE.md imports AGENTS.md on a line of its own",
                   {{"project/AGENTS.md", kUsersRules}, {"project/CLAUDE.md", "Use tabs.\n@AGENTS.md\n"}}, {}},
        WalkLayout{"CLAUDE.md imports AGENTS.md inside a sentence",
                   {{"project/AGENTS.md", kUsersRules}, {"project/CLAUDE.md", "See @AGENTS.md for the team's rules.\n"}}, {}},
        WalkLayout{"an import inside a fenced code block is text",
                   {{"project/AGENTS.md", kUsersRules}, {"project/CLAUDE.md", "Use tabs.\n\n```\n@AGENTS.md\n```\n"}}, {}},
        WalkLayout{"CLAUDE.md a link to AGENTS.md", {{"project/AGENTS.md", kUsersRules}}, {{"project/CLAUDE.md", "AGENTS.md"}}},
        WalkLayout{"AGENTS.md a link to CLAUDE.md", {{"project/CLAUDE.md", "Use tabs.\n"}}, {{"project/AGENTS.md", "CLAUDE.md"}}},
        WalkLayout{"a project folder inside a repository whose root holds AGENTS.md",
                   {{"repository/.git/HEAD", "ref: refs/heads/main\n"}, {"repository/AGENTS.md", kUsersRules}},
                   {},
                   "repository/packages/app"},
        WalkLayout{"a repository root holding .claude/CLAUDE.md",
                   {{"repository/.git/HEAD", "ref: refs/heads/main\n"},
                    {"repository/.claude/CLAUDE.md", "Use tabs.\n"},
                    {"repository/app/AGENTS.md", kUsersRules}},
                   {},
                   "repository/app"},
        WalkLayout{"a parent folder holding .claude/CLAUDE.md",
                   {{".claude/CLAUDE.md", "Use tabs.\n"}, {"project/AGENTS.md", kUsersRules}}, {}},
        WalkLayout{"the home's .claude/CLAUDE.md while Claude Code's folder is elsewhere",
                   {{".claude/CLAUDE.md", "Use tabs.\n"}, {"work/app/AGENTS.md", kUsersRules}},
                   {},
                   "work/app",
                   true},
        WalkLayout{"a CLAUDE.md holding a byte-order mark alone",
                   {{"project/AGENTS.md", kUsersRules}, {"project/CLAUDE.md", "\xEF\xBB\xBF\n"}}, {}}),
    [](const ::testing::TestParamInfo<WalkLayout>& info) { return "Layout" + std::to_string(info.index); });

}  // namespace
}  // namespace lumarc::testing
