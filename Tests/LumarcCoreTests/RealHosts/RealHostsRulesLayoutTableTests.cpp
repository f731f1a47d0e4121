/*
 * Puts a scratch project through a fixed chain of plans for each file layout and holds the plans'
 * warnings against what the real Claude Code and Codex read. Both hosts are read once before the
 * first plan and again after each applied plan, and a line is called for when those readings and
 * the files on disk differ in a set way. Steps share one project: each starts from the files and
 * readings the last one left, so their order matters. Expectations decide whether a test passes;
 * the two tallies are only printed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "LumarcCore/Projects/ClaudeReach.hpp"
#include "LumarcCore/Projects/CodexReach.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Transactions/ManagedBlocks.hpp"
#include "LumarcCoreTests/RealHosts/RulesLayoutTable.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/RealHosts.hpp"

// The walk of the layout table (RulesLayoutTable.hpp) and the layouts of the earlier rounds' reports and ours.

namespace lumarc::testing::rulestable {
namespace {

// One plan in the chain, applied to whatever files the steps before it left; the title labels
// failures through the scoped trace.
struct Step {
  const char* title;
  std::vector<std::string> hosts;
  // A removal still names its hosts but selects no rules, so the plan takes out what earlier steps
  // wrote for them.
  bool removal = false;
};

// The removals between the installs let each host be tried alone before both are tried together.
// "Codex alone after both" has no removal before it, so it covers dropping Claude Code from a
// project that holds rules for both. Moving a step changes the starting files of those after it.
const std::vector<Step> kSteps = {
    {"Claude Code alone", {"claude-code"}},
    {"the removal", {"codex", "claude-code"}, true},
    {"Codex alone", {"codex"}},
    {"the removal", {"codex", "claude-code"}, true},
    {"both hosts", {"codex", "claude-code"}},
    {"Codex alone after both", {"codex"}},
    {"the last removal", {"codex", "claude-code"}, true},
};

// Lines said and true, said and false, called for and missing.
struct Count {
  int right = 0;
  int wrong = 0;
  int missing = 0;

  // A line neither said nor called for counts nowhere, so the three sums do not add up to the
  // number of checks.
  void add(bool said, bool called) {
    if (said && called) ++right;
    if (said && !called) ++wrong;
    if (!said && called) ++missing;
  }
};

// The search resumes behind the inserted text, so a `to` that contains `from` is not expanded
// again. `from` must not be empty: an empty string matches at each position and the loop would not
// end.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// True for two hard-linked names of one file. symlink_status does not follow links, so a symbolic
// link to the other file gives false although equivalent alone would accept it. A missing name
// also gives false, before equivalent is reached, and an error from equivalent itself reads as
// false.
bool sameFile(const fs::path& one, const fs::path& other) {
  std::error_code error;
  return fs::is_regular_file(fs::symlink_status(one)) && fs::is_regular_file(fs::symlink_status(other)) &&
         fs::equivalent(one, other, error);
}

TEST_P(RealHostsRulesLayoutTable, EachPlanSaysWhatEachHostReads) {
  LUMARC_REQUIRE_REAL_HOSTS();
  const TableLayout& layout = GetParam();
  const fs::path folder = home / layout.project;
  fs::create_directories(folder);
  // canonical needs an existing path, so the folder is created first. The resolved form goes into
  // the layout's texts in place of $PROJECT.
  const std::string projectPath = fs::canonical(folder).string();
  // The offline switches as root keys first, so that the layout's lines may open tables of their own.
  writeFile(home / ".codex/config.toml",
            codexOfflineRootKeys() + replaced(layout.codexSettings, "$PROJECT", projectPath));
  // Paths in a layout are relative to the scratch home, not to the project: ".claude/CLAUDE.md" is
  // the user's own file, "code/app/.claude/CLAUDE.md" the project's.
  for (const auto& [path, text] : layout.files)
    writeFile(home / path, replaced(text, "$PROJECT", projectPath));
  // Each pair is the new name, then the existing file. This has to follow the writing of the
  // files, since a hard link needs its target on disk.
  for (const auto& [name, existing] : layout.hardLinks) fs::create_hard_link(home / existing, home / name);
  const ProjectRegistration project =
      ProjectStore(dataRoot).registerProject(folder, "table", {"codex", "claude-code"});
  const fs::path root = project.canonicalPath;
  const LumarcService facade = service();
  const ClaudeReach::Reading reading{root, home / ".claude", home};
  const FileManager files;

  // The AGENTS.md path of the project and of each folder above it, present or not. The path is
  // added before the check for the root, whose parent is itself, so /AGENTS.md is in the list too.
  std::vector<fs::path> agentsFiles;
  for (fs::path at = root;; at = at.parent_path()) {
    agentsFiles.push_back(at / "AGENTS.md");
    if (at == at.parent_path()) break;
  }
  // Looks at the disk when called, so the same lambda gives the state before a plan and after it.
  // A missing file holds no rules, nor does one that ClaudeReach reads as empty.
  const auto holdsRules = [](const fs::path& file) {
    return fs::is_regular_file(file) && !ClaudeReach::readsAsEmpty(readFile(file));
  };
  // weakly_canonical accepts a path that does not exist, which matters because many of the
  // AGENTS.md candidates are absent. Lookups in the sets of read files go by this resolved form.
  const auto resolved = [](const fs::path& file) { return fs::weakly_canonical(file); };
  // The user's files of the project that Codex's settings name, each known by the first line of its text:
  // whether Codex reads one is seen in its prompt.
  std::string settings = layout.codexSettings;
  // Settings files among the layout's own files can name fallbacks as well, so their text is
  // searched along with the home settings.
  for (const auto& [path, text] : layout.files) {
    if (path.ends_with(".codex/config.toml")) settings += text;
  }
  // Maps a file name relative to the project to its first line. That line must not be empty, as an
  // empty mark would be found in any prompt, and must not hold $PROJECT, because it is taken from
  // the text before replacement.
  std::map<std::string, std::string> fallbackMarks;
  for (const auto& [path, text] : layout.files) {
    // A file above the project gets no mark: with the project at code/repo/services/api,
    // code/repo/CLAUDE.md is passed over.
    if (!path.starts_with(layout.project + "/")) continue;
    const std::string name = path.substr(layout.project.size() + 1);
    // The quotes make the whole name match. Settings naming ".claude/CLAUDE.md" do not match
    // "CLAUDE.md", since a slash and not a quote stands before it there.
    if (settings.find("\"" + name + "\"") != std::string::npos) {
      fallbackMarks[name] = text.substr(0, text.find('\n'));
    }
  }

  Count claude;
  Count codex;
  std::set<fs::path> before = claudeReads(root);
  std::string codexBefore = codexReads(root);
  // Checks the program's own reading rule on the untouched layout, so that a mismatch here is not
  // blamed on a plan.
  EXPECT_EQ(ClaudeReach::filesRead(reading, {}, files), before) << "before the first plan";
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.title);
    // Taken before the plan is applied, because applying it may create, rewrite or delete these
    // files.
    std::map<fs::path, bool> heldBefore;
    for (const fs::path& agents : agentsFiles) heldBefore[agents] = holdsRules(agents);
    std::map<std::string, bool> fallbackHeldBefore;
    for (const auto& [name, mark] : fallbackMarks)
      fallbackHeldBefore[name] = fs::is_regular_file(root / name);
    const bool linkedBefore = sameFile(root / "AGENTS.md", root / "CLAUDE.md");
    // Declared outside the try block because the checks below need the plan; an optional stands in
    // until makePlan returns.
    std::optional<StoredDeploymentPlan> plan;
    try {
      plan = facade.makePlan(project.id, {},
                             step.removal ? std::vector<std::string>{} : std::vector<std::string>{"base-zh"},
                             step.hosts, "project-rules", SkillInstallMethod::copy);
    } catch (const std::exception& refused) {
      // A refusal fails the test but not the walk. Nothing was applied, so `before` and
      // `codexBefore` stay valid for the next step.
      ADD_FAILURE() << "refused: " << refused.what();
      continue;
    }
    facade.approve(plan->id(), plan->plan.digest);
    facade.apply(plan->id(), plan->plan.digest);
    const std::set<fs::path> after = claudeReads(root);
    const std::string codexAfter = codexReads(root);
    SCOPED_TRACE(::testing::Message() << "Claude Code read before: " << ::testing::PrintToString(before)
                                      << " after: " << ::testing::PrintToString(after)
                                      << " notes: " << ::testing::PrintToString(plan->plan.warnings));
    EXPECT_EQ(ClaudeReach::filesRead(reading, {}, files), after) << "the program reads as Claude Code does";

    // Whether this step chooses rules for Codex. A removal names both hosts yet chooses rules for
    // neither, so both flags are false and the lines on shared, doubled or carried rules are not
    // called for.
    const bool forCodex =
        !step.removal && std::find(step.hosts.begin(), step.hosts.end(), "codex") != step.hosts.end();
    const bool forClaude =
        !step.removal && std::find(step.hosts.begin(), step.hosts.end(), "claude-code") != step.hosts.end();

    // Claude Code: which AGENTS.md it stops reading or reads again, whether the rules chosen for Codex reach
    // it, whether it reads the rules chosen for both twice.
    for (const fs::path& agents : agentsFiles) {
      // The project's own file is named "AGENTS.md" in a warning, one in an outer folder by its
      // full path, and the two have different wordings for the stop.
      const bool own = agents.parent_path() == root;
      const std::string name = own ? std::string("AGENTS.md") : agents.string();
      const bool readBefore = before.contains(resolved(agents));
      const bool readAfter = after.contains(resolved(agents));
      const std::string_view stops =
          own ? ClaudeReach::kStopsReadingAgentsNote : ClaudeReach::kStopsReadingOuterAgentsNote;
      // holdsRules is asked after the plan here: a file the plan deleted or left without rules is
      // no loss worth a line. If a plan adds a CLAUDE.md that makes Claude Code pass over a filled
      // AGENTS.md, the values are true, false and true, and the line is due.
      claude.add(says(*plan, name, stops), readBefore && !readAfter && holdsRules(agents));
      EXPECT_EQ(says(*plan, name, stops), readBefore && !readAfter && holdsRules(agents)) << name;
      // Here the state before the plan counts. An AGENTS.md that the plan itself created is newly
      // read, not read again, and calls for no line.
      claude.add(says(*plan, name, ClaudeReach::kReadsAgentsAgainNote),
                 !readBefore && readAfter && heldBefore[agents]);
      EXPECT_EQ(says(*plan, name, ClaudeReach::kReadsAgentsAgainNote),
                !readBefore && readAfter && heldBefore[agents])
          << name;
    }
    const bool claudeReadsAgents = after.contains(resolved(root / "AGENTS.md"));
    // Any of the five wordings counts as said. The test settles whether the reach is reported, not
    // whether the wording names the right route.
    const bool reachSaid = says(*plan, "AGENTS.md", ClaudeReach::kCodexRulesReachClaudeNote) ||
                           says(*plan, "AGENTS.md", ClaudeReach::kImportCarriesCodexRulesNote) ||
                           says(*plan, "AGENTS.md", ClaudeReach::kUserImportCarriesCodexRulesNote) ||
                           says(*plan, "AGENTS.md", ClaudeReach::kRulesImportCarriesCodexRulesNote) ||
                           says(*plan, "AGENTS.md", ClaudeReach::kLinkCarriesCodexRulesNote);
    claude.add(reachSaid, forCodex && !forClaude && claudeReadsAgents);
    EXPECT_EQ(reachSaid, forCodex && !forClaude && claudeReadsAgents);
    // A symbolic link between the two names resolves to one path and so is not a double reading.
    // Hard links keep two paths and can count as one.
    const bool readsBoth = resolved(root / "AGENTS.md") != resolved(root / "CLAUDE.md") &&
                           claudeReadsAgents && after.contains(resolved(root / "CLAUDE.md"));
    const bool twiceSaid = says(*plan, "CLAUDE.md", ClaudeReach::kReadTwiceNote) ||
                           says(*plan, "AGENTS.md", ClaudeReach::kUserImportReadTwiceNote) ||
                           says(*plan, "AGENTS.md", ClaudeReach::kRulesImportReadTwiceNote);
    claude.add(twiceSaid, forCodex && forClaude && readsBoth);
    EXPECT_EQ(twiceSaid, forCodex && forClaude && readsBoth);
    // Also true when the plan deletes one of the two names. The next step then finds them unlinked
    // and calls for no further line.
    const bool parted = linkedBefore && !sameFile(root / "AGENTS.md", root / "CLAUDE.md");
    const bool partedSaid = says(*plan, "CLAUDE.md", ClaudeReach::kHardLinkPartedNote) ||
                            says(*plan, "AGENTS.md", ClaudeReach::kHardLinkPartedNote);
    claude.add(partedSaid, parted);
    EXPECT_EQ(partedSaid, parted);

    // Codex: whether the rules chosen for Claude Code reach it, and which file it reads in place of
    // AGENTS.md.
    const std::optional<std::string> claudeBlock =
        fs::is_regular_file(root / "CLAUDE.md")
            ? ManagedBlocks::extract(readFile(root / "CLAUDE.md"), "project-rules", 1)
            : std::nullopt;
    // Codex is taken to read Claude Code's rules when the text of the managed block in CLAUDE.md
    // stands in its prompt word for word. The check for an empty block is needed because an empty
    // string is found in any text.
    const bool codexReadsClaudeRules =
        claudeBlock && !claudeBlock->empty() && codexAfter.find(*claudeBlock) != std::string::npos;
    const bool claudeRulesSaid = says(*plan, "CLAUDE.md", ClaudeReach::kLinkCarriesClaudeRulesNote) ||
                                 says(*plan, "CLAUDE.md", CodexReach::kFallbackCarriesClaudeRulesNote);
    // Limited to plans for Claude Code alone: with both hosts chosen, the same rule text may reach
    // Codex through AGENTS.md, and finding it would prove nothing about CLAUDE.md.
    codex.add(claudeRulesSaid, forClaude && !forCodex && codexReadsClaudeRules);
    EXPECT_EQ(claudeRulesSaid, forClaude && !forCodex && codexReadsClaudeRules) << codexAfter;
    for (const auto& [name, mark] : fallbackMarks) {
      const bool readBefore = codexBefore.find(mark) != std::string::npos;
      const bool readAfter = codexAfter.find(mark) != std::string::npos;
      // The file must still be there after the plan. With NOTES.md as fallback, "Notes for
      // agents." leaving the prompt while the file stays calls for the line; deleting the file
      // would not.
      const bool stopCalled = readBefore && !readAfter && fs::is_regular_file(root / name);
      // Needs the file to have existed before the plan, so one the plan creates is not reported as
      // read again. Unlike for AGENTS.md, existence is enough and the content is not judged.
      const bool againCalled = !readBefore && readAfter && fallbackHeldBefore[name];
      codex.add(says(*plan, name, CodexReach::kStopsReadingFallbackNote), stopCalled);
      EXPECT_EQ(says(*plan, name, CodexReach::kStopsReadingFallbackNote), stopCalled) << name << codexAfter;
      codex.add(says(*plan, name, CodexReach::kReadsFallbackAgainNote), againCalled);
      EXPECT_EQ(says(*plan, name, CodexReach::kReadsFallbackAgainNote), againCalled) << name << codexAfter;
    }
    // The readings after this plan serve as those before the next, which saves running both hosts
    // a second time on unchanged files.
    before = after;
    codexBefore = codexAfter;
  }
  // Reached even when checks above failed, since they do not end the test, so the line shows the
  // full tally for the layout.
  std::cout << "[layout table] " << layout.title << " | Claude Code TRUE " << claude.right << " FALSE "
            << claude.wrong << " MISSING " << claude.missing << " | Codex TRUE " << codex.right << " FALSE "
            << codex.wrong << " MISSING " << codex.missing << "\n";
}

// Tests are named by position, starting at Layout0, so a layout inserted in the middle renames
// those after it; the printed title tells which layout a result belongs to.
INSTANTIATE_TEST_SUITE_P(
    Layouts, RealHostsRulesLayoutTable,
    ::testing::Values(
        // What the round's reports found.
        TableLayout{"Codex told to read CLAUDE.md, the user's CLAUDE.md alone",
                    {{"code/app/CLAUDE.md", kUsersClaude}},
                    {},
                    "code/app",
                    kFallbackToClaude},
        TableLayout{"Codex told to read CLAUDE.md, an empty project", {}, {}, "code/app", kFallbackToClaude},
        TableLayout{"the user's own CLAUDE.md imports the project's AGENTS.md",
                    {{".claude/CLAUDE.md", "Be brief.\n@$PROJECT/AGENTS.md\n"},
                     {"code/app/AGENTS.md", kUsersAgents}}},
        TableLayout{"@AGENTS.md inside an HTML comment",
                    {{"code/app/AGENTS.md", kUsersAgents},
                     {"code/app/CLAUDE.md", "Use tabs.\n<!-- @AGENTS.md -->\n"}}},
        TableLayout{
            "@AGENTS.md in an indented code block",
            {{"code/app/AGENTS.md", kUsersAgents}, {"code/app/CLAUDE.md", "Use tabs.\n\n    @AGENTS.md\n"}}},
        TableLayout{"an import through the home",
                    {{"code/app/AGENTS.md", kUsersAgents},
                     {"code/app/CLAUDE.md", "Use tabs.\n@~/code/app/AGENTS.md\n"}}},
        TableLayout{"CLAUDE.md a hard link to AGENTS.md",
                    {{"code/app/AGENTS.md", kUsersAgents}},
                    {{"code/app/CLAUDE.md", "code/app/AGENTS.md"}}},
        // Layouts of our own.
        TableLayout{"Codex told to read NOTES.md before CLAUDE.md, both there",
                    {{"code/app/NOTES.md", "Notes for agents.\n"}, {"code/app/CLAUDE.md", kUsersClaude}},
                    {},
                    "code/app",
                    "project_doc_fallback_filenames = [\"NOTES.md\", \"CLAUDE.md\"]\n"},
        TableLayout{"Codex told to read .claude/CLAUDE.md",
                    {{"code/app/.claude/CLAUDE.md", kUsersClaude}},
                    {},
                    "code/app",
                    "project_doc_fallback_filenames = [\".claude/CLAUDE.md\"]\n"},
        TableLayout{
            "Codex told to read CLAUDE.md, a repository root above holding one",
            {{"code/repo/.git/HEAD", "ref: refs/heads/main\n"}, {"code/repo/CLAUDE.md", "Root rules.\n"}},
            {},
            "code/repo/services/api",
            kFallbackToClaude},
        TableLayout{"Codex told to read CLAUDE.md, which imports AGENTS.md",
                    {{"code/app/AGENTS.md", kUsersAgents}, {"code/app/CLAUDE.md", "Use tabs.\n@AGENTS.md\n"}},
                    {},
                    "code/app",
                    kFallbackToClaude},
        TableLayout{"CLAUDE.local.md holding rules beside AGENTS.md",
                    {{"code/app/AGENTS.md", kUsersAgents}, {"code/app/CLAUDE.local.md", "My own habits.\n"}}},
        TableLayout{"an import of ./AGENTS.md in a list item",
                    {{"code/app/AGENTS.md", kUsersAgents},
                     {"code/app/CLAUDE.md", "# Rules\n\n- follow @./AGENTS.md\n"}}},
        TableLayout{"an import by the absolute path",
                    {{"code/app/AGENTS.md", kUsersAgents}, {"code/app/CLAUDE.md", "@$PROJECT/AGENTS.md\n"}}},
        TableLayout{"an import through a second file",
                    {{"code/app/AGENTS.md", kUsersAgents},
                     {"code/app/CLAUDE.md", "Use tabs.\n@docs/agents.md\n"},
                     {"code/app/docs/agents.md", "Shared:\n@../AGENTS.md\n"}}},
        TableLayout{"an empty AGENTS.md that CLAUDE.md imports",
                    {{"code/app/AGENTS.md", ""}, {"code/app/CLAUDE.md", "Use tabs.\n@AGENTS.md\n"}}},
        TableLayout{
            "an import in a block quote",
            {{"code/app/AGENTS.md", kUsersAgents}, {"code/app/CLAUDE.md", "Use tabs.\n\n> @AGENTS.md\n"}}},
        TableLayout{"an import in a comment at the end of a line",
                    {{"code/app/AGENTS.md", kUsersAgents},
                     {"code/app/CLAUDE.md", "Use tabs. <!-- later: @AGENTS.md -->\n"}}},
        TableLayout{"an import after a comment left open",
                    {{"code/app/AGENTS.md", kUsersAgents},
                     {"code/app/CLAUDE.md", "Use tabs.\n<!-- draft\n@AGENTS.md\n"}}},
        TableLayout{
            "a CLAUDE.md of a comment holding the import alone",
            {{"code/app/AGENTS.md", kUsersAgents}, {"code/app/CLAUDE.md", "<!--\n@AGENTS.md\n-->\n"}}},
        TableLayout{
            ".claude/CLAUDE.md importing ../AGENTS.md",
            {{"code/app/AGENTS.md", kUsersAgents}, {"code/app/.claude/CLAUDE.md", "@../AGENTS.md\n"}}},
        TableLayout{
            "an import indented by a tab after a blank line",
            {{"code/app/AGENTS.md", kUsersAgents}, {"code/app/CLAUDE.md", "Use tabs.\n\n\t@AGENTS.md\n"}}},
        TableLayout{
            "an import indented under a paragraph",
            {{"code/app/AGENTS.md", kUsersAgents}, {"code/app/CLAUDE.md", "Use tabs.\n    @AGENTS.md\n"}}},
        TableLayout{
            "the user's own CLAUDE.md imports the project's AGENTS.md through the home",
            {{".claude/CLAUDE.md", "@~/code/app/AGENTS.md\n"}, {"code/app/CLAUDE.md", kUsersClaude}}}),
    [](const ::testing::TestParamInfo<TableLayout>& info) { return "Layout" + std::to_string(info.index); });

}  // namespace
}  // namespace lumarc::testing::rulestable
