#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "LumarcCore/Library/SkillHeaderYaml.hpp"
#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/Projects/CodexReach.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Transactions/ManagedBlocks.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationManager.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/RealHosts.hpp"

// What the hosts load of the skills and rules the program deploys, read back from the real programs: Codex's
// `debug prompt-input` (its skill list and the AGENTS.md text it gives the model) and the `system`/`init` record
// of Claude Code (the skills it found), after project and user-level applies.

namespace lumarc::testing {
namespace {

// Public skill collections carried in the repository's fixtures: skills nobody on this project wrote.
const fs::path kCollections = LUMARC_PUBLIC_SKILLS_DIR;

// Runs of white space as one space: Codex lists a description on one line.
std::string oneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r';
    if (space && (out.empty() || out.back() == ' ')) continue;
    out.push_back(space ? ' ' : c);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// A read-only fixture copied into a writable folder.
void copyTree(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (const auto& entry : fs::recursive_directory_iterator(from)) {
    const fs::path target = to / fs::relative(entry.path(), from);
    if (entry.is_directory()) {
      fs::create_directories(target);
    } else if (entry.is_regular_file()) {
      fs::copy_file(entry.path(), target);
      fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
    }
  }
}

class RealHostsSkillsAndRules : public ServiceWorld {
 protected:
  void SetUp() override {
    if (realHostsMissing()) return;
    writeFile(home / ".codex/config.toml", codexOfflineSettings());
    fs::create_directories(home / ".claude");
  }

  // Library skills from a local source holding `documents` (<folder> -> SKILL.md) and the public skills named
  // (paths below the fixtures); <slug> -> entry.
  std::map<std::string, SkillEntry> librarySkills(const LumarcService& facade,
                                                  const std::map<std::string, std::string>& documents,
                                                  const std::vector<std::string>& publicSkills = {}) {
    const fs::path source = temp / "sources" / "mixed";
    for (const auto& [folder, document] : documents) writeFile(source / "skills" / folder / "SKILL.md", document);
    for (const std::string& path : publicSkills) {
      copyTree(kCollections / path, source / "skills" / fs::path(path).filename());
    }
    facade.previewSource(source.string(), std::nullopt, std::nullopt);
    std::map<std::string, SkillEntry> entries;
    for (const LibrarySkillRecord& record : SkillLibraryStore(dataRoot / "skills").load().records) {
      entries[record.entry.slug] = record.entry;
    }
    return entries;
  }

  RealHostRun in(const fs::path& folder) const {
    return {.host = RealHost::codex, .arguments = {}, .home = home, .codexHome = home / ".codex",
            .claudeConfigDir = home / ".claude", .workingDirectory = folder, .extraEnvironment = {}};
  }

  CodexPromptInput codex(const fs::path& folder) const {
    const std::optional<CodexPromptInput> input = codexPromptInput(in(folder));
    if (!input) ADD_FAILURE() << "codex debug prompt-input failed in " << folder;
    return input.value_or(CodexPromptInput{});
  }

  ClaudeInitRecord claude(const fs::path& folder) const {
    const std::optional<ClaudeInitRecord> init = claudeInitRecord(in(folder));
    if (!init) ADD_FAILURE() << "Claude Code printed no init record in " << folder;
    return init.value_or(ClaudeInitRecord{});
  }

  void apply(const LumarcService& facade, const StoredDeploymentPlan& plan) {
    facade.approve(plan.id(), plan.plan.digest);
    facade.apply(plan.id(), plan.plan.digest);
  }

  StoredDeploymentPlan projectPlan(const LumarcService& facade, const ProjectRegistration& project,
                                   const std::vector<std::string>& ids, SkillInstallMethod method) {
    return facade.makePlan(project.id, ids, {"base-zh"}, std::vector<std::string>{"codex", "claude-code"},
                           "project-rules", method);
  }

  static bool notes(const StoredDeploymentPlan& plan, const std::string& name, std::string_view note) {
    const std::string wanted = name + std::string(note);
    return std::find(plan.plan.warnings.begin(), plan.plan.warnings.end(), wanted) != plan.plan.warnings.end();
  }

  // Codex lists the skill under its declared name with the description the library shows.
  static void expectListed(const CodexPromptInput& input, const SkillEntry& entry) {
    const CodexPromptInput::Skill* listed = input.skill(entry.declaredName);
    ASSERT_NE(listed, nullptr) << entry.declaredName << " not listed:\n" << input.output.substr(0, 2000);
    EXPECT_EQ(listed->description, oneLine(entry.description)) << entry.declaredName;
  }

  // The managed block of the rules file `file` reaches Codex whole.
  static bool holdsBlock(const CodexPromptInput& input, const fs::path& file, std::string_view id) {
    const std::optional<std::string> body = ManagedBlocks::extract(readFile(file), id, 1);
    return body && !body->empty() && input.instructions.find(*body) != std::string::npos &&
           input.instructions.find(ManagedBlocks::endMarker(id)) != std::string::npos;
  }
};

const std::map<std::string, std::string> kOwnSkills = {
    {"folded", "---\nname: folded\ndescription: >\n  Reads and fills\n  PDF forms.\n---\nBody.\n"},
    {"literal", "---\nname: literal\ndescription: |\n  First line.\n  Second line.\n---\nBody.\n"},
    {"quoted", "---\nname: 'it''s quoted'\ndescription: \"Escaped \\\"quotes\\\" and caf\\u00e9.\"\n---\nBody.\n"},
    {"continued", "---\nname: continued\ndescription: A plain value\n  continued here.\n---\nBody.\n"},
};

// The main job: after project applies (link and copy) and user-level applies, both hosts load exactly the
// chosen skills, under the names and with the descriptions the program shows, and Codex holds the rules; after
// applies that remove skills, neither host lists them.
TEST_F(RealHostsSkillsAndRules, ProjectAndUserLevelAppliesAreWhatBothHostsLoad) {
  LUMARC_REQUIRE_REAL_HOSTS();
  std::vector<std::string> publicSkills;
  // Codex brings its own skill-creator and skill-installer: the public copies of those are left out.
  for (const char* collection : {"openai-skills/skills/.curated", "openai-skills/skills/.experimental",
                                 "scientific-skills-subset/scientific-skills"}) {
    ASSERT_TRUE(fs::is_directory(kCollections / collection)) << "missing fixture " << (kCollections / collection);
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(kCollections / collection)) {
      if (fs::exists(entry.path() / "SKILL.md")) folders.push_back(entry.path());
    }
    std::sort(folders.begin(), folders.end());
    for (std::size_t i = 0; i < folders.size() && i < 3; ++i) {
      publicSkills.push_back(fs::relative(folders[i], kCollections).string());
    }
  }
  const std::map<std::string, SkillEntry> skills = librarySkills(service(), kOwnSkills, publicSkills);
  const LumarcService facade = service();  // its catalog holds the synchronised skills
  ASSERT_EQ(skills.size(), kOwnSkills.size() + publicSkills.size());
  std::vector<std::string> ids;
  for (const auto& [slug, entry] : skills) ids.push_back(entry.id);

  const ProjectRegistration linked = registerProject("linked");
  const ProjectRegistration copied = registerProject("copied");
  apply(facade, projectPlan(facade, linked, ids, SkillInstallMethod::symlink));
  apply(facade, projectPlan(facade, copied, ids, SkillInstallMethod::copy));
  // Three skills and the rules for each host at user level.
  const std::vector<std::string> userIDs(ids.begin(), ids.begin() + 3);
  for (MCPHost host : {MCPHost::codex, MCPHost::claudeCode}) {
    apply(facade, facade.makeGlobalPlan(host, GlobalConfigurationDraft{userIDs, {"base-zh"}, std::nullopt}, false));
  }

  for (const ProjectRegistration* project : {&linked, &copied}) {
    SCOPED_TRACE(project->name);
    const fs::path folder = project->canonicalPath;
    const CodexPromptInput input = codex(folder);
    for (const auto& [slug, entry] : skills) expectListed(input, entry);
    EXPECT_TRUE(holdsBlock(input, folder / "AGENTS.md", "project-rules")) << input.instructions;
    EXPECT_TRUE(holdsBlock(input, home / ".codex/AGENTS.md", GlobalConfigurationManager::kRuleBlockID))
        << input.instructions;
    const ClaudeInitRecord init = claude(folder);
    for (const auto& [slug, entry] : skills) EXPECT_TRUE(init.lists(slug)) << slug << "\n" << init.output.substr(0, 2000);
  }

  // Second applies remove skills: the project keeps two, the user level one.
  const std::vector<std::string> kept(ids.begin(), ids.begin() + 2);
  apply(facade, projectPlan(facade, linked, kept, SkillInstallMethod::symlink));
  for (MCPHost host : {MCPHost::codex, MCPHost::claudeCode}) {
    apply(facade, facade.makeGlobalPlan(host, GlobalConfigurationDraft{{ids[0]}, {"base-zh"}, std::nullopt}, false));
  }
  const fs::path folder = linked.canonicalPath;
  const CodexPromptInput input = codex(folder);
  const ClaudeInitRecord init = claude(folder);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const SkillEntry& entry = std::find_if(skills.begin(), skills.end(), [&](const auto& item) {
                                return item.second.id == ids[i];
                              })->second;
    const bool wanted = i < 2;
    EXPECT_EQ(input.skill(entry.declaredName) != nullptr, wanted) << entry.declaredName;
    EXPECT_EQ(init.lists(entry.slug), wanted) << entry.slug;
  }
}

// Rules Codex never reads: past its limit (a 40 KiB AGENTS.md), beside an override in the project, and the
// user-level rules beside an override in the Codex home. The plan says so, and Codex indeed does not see them;
// with the limit raised in Codex's configuration the rules reach it and the plan says nothing.
TEST_F(RealHostsSkillsAndRules, RulesCodexDoesNotReadAreNotedInThePlan) {
  LUMARC_REQUIRE_REAL_HOSTS();
  const LumarcService facade = service();

  const ProjectRegistration large = registerProject("large", {"codex"});
  const fs::path largeFolder = large.canonicalPath;
  writeFile(largeFolder / "AGENTS.md", "# Notes\n\n" + std::string(40 * 1024, 'x') + "\n");
  const StoredDeploymentPlan past = facade.makePlan(large.id, {}, {"base-zh"}, std::nullopt, "project-rules",
                                                    SkillInstallMethod::copy);
  EXPECT_TRUE(notes(past, "AGENTS.md", CodexReach::kPastLimitNote));
  apply(facade, past);
  EXPECT_FALSE(holdsBlock(codex(largeFolder), largeFolder / "AGENTS.md", "project-rules"));
  writeFile(home / ".codex/config.toml", "project_doc_max_bytes = 65536\n" + codexOfflineSettings());
  EXPECT_TRUE(holdsBlock(codex(largeFolder), largeFolder / "AGENTS.md", "project-rules"));
  const StoredDeploymentPlan raised = facade.makePlan(large.id, {}, {"base-zh", "engineering"}, std::nullopt,
                                                      "project-rules", SkillInstallMethod::copy);
  EXPECT_FALSE(notes(raised, "AGENTS.md", CodexReach::kPastLimitNote));

  // A limit that cuts only the block's end marker: the plan says Codex reads every rule, and it does.
  const std::string planned = readFile(fs::path(raised.stagingPath) / "AGENTS.md");
  const std::size_t endMarker = planned.find(ManagedBlocks::endMarker("project-rules"));
  ASSERT_NE(endMarker, std::string::npos);
  writeFile(home / ".codex/config.toml",
            "project_doc_max_bytes = " + std::to_string(endMarker + 5) + "\n" + codexOfflineSettings());
  const StoredDeploymentPlan cut = facade.makePlan(large.id, {}, {"base-zh", "engineering"}, std::nullopt,
                                                   "project-rules", SkillInstallMethod::copy);
  EXPECT_TRUE(notes(cut, "AGENTS.md", CodexReach::kEndMarkerPastLimitNote)) << cut.plan.warnings.size();
  EXPECT_FALSE(notes(cut, "AGENTS.md", CodexReach::kPastLimitNote));
  apply(facade, cut);
  const std::optional<std::string> body = ManagedBlocks::extract(readFile(largeFolder / "AGENTS.md"), "project-rules", 1);
  ASSERT_TRUE(body.has_value());
  const CodexPromptInput edge = codex(largeFolder);
  EXPECT_NE(edge.instructions.find(*body), std::string::npos) << edge.instructions.substr(edge.instructions.size() - 300);
  EXPECT_EQ(edge.instructions.find(ManagedBlocks::endMarker("project-rules")), std::string::npos);
  writeFile(home / ".codex/config.toml", codexOfflineSettings());

  const ProjectRegistration overridden = registerProject("overridden", {"codex"});
  const fs::path overriddenFolder = overridden.canonicalPath;
  writeFile(overriddenFolder / "AGENTS.override.md", "Override.\n");
  const StoredDeploymentPlan hidden = facade.makePlan(overridden.id, {}, {"base-zh"}, std::nullopt, "project-rules",
                                                      SkillInstallMethod::copy);
  EXPECT_TRUE(notes(hidden, "AGENTS.md", CodexReach::kHiddenByOverrideNote));
  apply(facade, hidden);
  EXPECT_FALSE(holdsBlock(codex(overriddenFolder), overriddenFolder / "AGENTS.md", "project-rules"));

  writeFile(home / ".codex/AGENTS.override.md", "User override.\n");
  const StoredDeploymentPlan user =
      facade.makeGlobalPlan(MCPHost::codex, GlobalConfigurationDraft{{}, {"base-zh"}, std::nullopt}, false);
  EXPECT_TRUE(notes(user, (home / ".codex/AGENTS.md").string(), CodexReach::kHiddenByOverrideNote));
  apply(facade, user);
  const CodexPromptInput input = codex(largeFolder);
  EXPECT_FALSE(holdsBlock(input, home / ".codex/AGENTS.md", GlobalConfigurationManager::kRuleBlockID));
  EXPECT_NE(input.instructions.find("User override."), std::string::npos) << input.instructions;
}

// A line appended to a rules file whose block ends it (`echo '- rule' >> AGENTS.md`) joins the end marker: Codex
// reads the rules and the user's line, later plans at project and user level are made and applied, and the
// hosts still hold the rules and the line; a line that ends as a marker does (`<!-- team decision -->`) too.
class RealHostsAppendedRuleLine : public RealHostsSkillsAndRules,
                                  public ::testing::WithParamInterface<std::string> {};

TEST_P(RealHostsAppendedRuleLine, ALineAppendedOntoTheEndMarkerStaysTheUsersAndPlansGoOn) {
  LUMARC_REQUIRE_REAL_HOSTS();
  const LumarcService facade = service();
  const ProjectRegistration project = registerProject("appended", {"codex"});
  const fs::path folder = project.canonicalPath;
  const fs::path userRules = home / ".codex/AGENTS.md";
  apply(facade, facade.makePlan(project.id, {}, {"base-zh"}, std::nullopt, "project-rules", SkillInstallMethod::copy));
  apply(facade, facade.makeGlobalPlan(MCPHost::codex, GlobalConfigurationDraft{{}, {"base-zh"}, std::nullopt}, false));
  for (const fs::path& file : {folder / "AGENTS.md", userRules}) {
    const std::string written = readFile(file);
    ASSERT_TRUE(written.ends_with(" -->")) << file;
    writeFile(file, written + "- my own rule, " + file.parent_path().filename().string() + GetParam() + "\n");
  }
  const auto holdsUserLines = [&](const CodexPromptInput& input) {
    return input.instructions.find("- my own rule, appended") != std::string::npos &&
           input.instructions.find("- my own rule, .codex") != std::string::npos;
  };
  const CodexPromptInput before = codex(folder);
  EXPECT_TRUE(holdsUserLines(before)) << before.instructions;

  // Later plans change the rules at both levels; the block gets its own line again, the user's line stays.
  apply(facade, facade.makePlan(project.id, {}, {"base-zh", "engineering"}, std::nullopt, "project-rules",
                                SkillInstallMethod::copy));
  apply(facade, facade.makeGlobalPlan(MCPHost::codex,
                                      GlobalConfigurationDraft{{}, {"base-zh", "engineering"}, std::nullopt}, false));
  for (const fs::path& file : {folder / "AGENTS.md", userRules}) {
    EXPECT_TRUE(readFile(file).ends_with(" -->\n- my own rule, " + file.parent_path().filename().string() +
                                         GetParam() + "\n"))
        << readFile(file);
  }
  const CodexPromptInput after = codex(folder);
  EXPECT_TRUE(holdsBlock(after, folder / "AGENTS.md", "project-rules")) << after.instructions;
  EXPECT_TRUE(holdsBlock(after, userRules, GlobalConfigurationManager::kRuleBlockID)) << after.instructions;
  EXPECT_TRUE(holdsUserLines(after)) << after.instructions;
}

INSTANTIATE_TEST_SUITE_P(Lines, RealHostsAppendedRuleLine, ::testing::Values("", " <!-- team decision -->"));

// A linked skill without `name:` is named after its pinned version by Codex (the plan says so and proposes copy;
// copied, it keeps its folder name); a SKILL.md behind a byte-order mark is skipped by Codex (the plan says so)
// and loaded by Claude Code; block-scalar descriptions read as the hosts read them.
TEST_F(RealHostsSkillsAndRules, SkillHeadersAreShownAndNotedAsTheHostsLoadThem) {
  LUMARC_REQUIRE_REAL_HOSTS();
  std::map<std::string, std::string> documents = kOwnSkills;
  documents["nameless"] = "---\ndescription: Has no name.\n---\nBody.\n";
  documents["marked"] = "\xEF\xBB\xBF---\nname: marked\ndescription: Behind a byte-order mark.\n---\nBody.\n";
  const std::map<std::string, SkillEntry> skills = librarySkills(service(), documents);
  const LumarcService facade = service();  // its catalog holds the synchronised skills
  ASSERT_EQ(skills.size(), documents.size());
  EXPECT_EQ(skills.at("folded").description, "Reads and fills PDF forms.");
  EXPECT_EQ(skills.at("marked").notes, std::vector<std::string>{std::string(skillHeaderNotReadable)});
  std::vector<std::string> ids;
  for (const auto& [slug, entry] : skills) ids.push_back(entry.id);

  const ProjectRegistration linked = registerProject("linked");
  const StoredDeploymentPlan linkPlan = projectPlan(facade, linked, ids, SkillInstallMethod::symlink);
  EXPECT_TRUE(notes(linkPlan, "nameless", CodexReach::kLinkedWithoutNameNote));
  EXPECT_TRUE(notes(linkPlan, "marked", CodexReach::kByteOrderMarkNote));
  apply(facade, linkPlan);
  const CodexPromptInput viaLink = codex(linked.canonicalPath);
  EXPECT_EQ(viaLink.skill("nameless"), nullptr);
  EXPECT_NE(viaLink.skill(skills.at("nameless").contentHash), nullptr) << viaLink.output.substr(0, 2000);
  EXPECT_EQ(viaLink.skill("marked"), nullptr);
  for (const char* slug : {"folded", "literal", "quoted", "continued"}) expectListed(viaLink, skills.at(slug));
  EXPECT_TRUE(claude(linked.canonicalPath).lists("marked"));

  const ProjectRegistration copied = registerProject("copied");
  const StoredDeploymentPlan copyPlan = projectPlan(facade, copied, ids, SkillInstallMethod::copy);
  EXPECT_FALSE(notes(copyPlan, "nameless", CodexReach::kLinkedWithoutNameNote));
  apply(facade, copyPlan);
  const CodexPromptInput viaCopy = codex(copied.canonicalPath);
  ASSERT_NE(viaCopy.skill("nameless"), nullptr);
  EXPECT_EQ(viaCopy.skill("nameless")->description, "Has no name.");
}

}  // namespace
}  // namespace lumarc::testing
