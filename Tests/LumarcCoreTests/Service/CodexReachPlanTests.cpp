/*
 * Checks the warnings a deployment plan carries when Codex would pass over something it deploys.
 * Each test sets up files in a temporary home, project and skill source, asks the service for a
 * plan, and compares the plan's warnings with the notes in CodexReach. No plan is approved or
 * applied, so between two plans of a test only the files the test writes and the arguments it
 * passes differ. Most checks therefore come in pairs, one plan with the condition and one without
 * it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/Projects/CodexReach.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"

namespace lumarc {
namespace {

using testing::ServiceWorld;
using testing::writeFile;
namespace fs = std::filesystem;

// The plans say where Codex will not load what they deploy, naming the file or skill and the way on.
class CodexReachPlanTest : public ServiceWorld {
 protected:
  // Library skills taken from a local source: <slug> -> identifier.
  std::map<std::string, std::string> sourceSkills(const LumarcService& facade,
                                                  const std::map<std::string, std::string>& documents) {
    const fs::path source = temp / "sources" / "collection";
    for (const auto& [slug, document] : documents) writeFile(source / "skills" / slug / "SKILL.md", document);
    // The preview's result is not used: what matters here is that the skills are in the library
    // store afterwards, from where their identifiers are read back.
    facade.previewSource(source.string(), std::nullopt, std::nullopt);
    std::map<std::string, std::string> ids;
    for (const LibrarySkillRecord& record : SkillLibraryStore(dataRoot / "skills").load().records) {
      ids[record.entry.slug] = record.entry.id;
    }
    return ids;
  }

  // Compares the whole text of a warning, so `name` has to be spelled as the plan spells it: a
  // relative path for a project file, a full path for a user-level one, a slug for a skill. A
  // false result means only that this exact text is absent.
  static bool notes(const StoredDeploymentPlan& plan, const std::string& name, std::string_view note) {
    return std::find(plan.plan.warnings.begin(), plan.plan.warnings.end(), name + std::string(note)) !=
           plan.plan.warnings.end();
  }
};

TEST_F(CodexReachPlanTest, AProjectPlanNotesRulesPastCodexsLimitOrHiddenByAnOverride) {
  const ProjectRegistration project = registerProject("app", {"codex", "claude-code"});
  const fs::path folder = project.canonicalPath;
  // With its newline the file has 40,961 bytes: past Codex's default limit of 32 KiB, but within
  // the 65,536 set further down, so the same file serves both cases.
  writeFile(folder / "AGENTS.md", std::string(40 * 1024, 'x') + "\n");  // the block goes after 40 KiB
  const LumarcService facade = service();
  const StoredDeploymentPlan big =
      facade.makePlan(project.id, {}, {"base-zh"}, std::nullopt, "project-rules", SkillInstallMethod::copy);
  EXPECT_TRUE(notes(big, "AGENTS.md", CodexReach::kPastLimitNote));

  // Within the limit Codex's own configuration sets, nothing is said.
  writeFile(home / ".codex/config.toml", "project_doc_max_bytes = 65536\n");
  const StoredDeploymentPlan raised =
      facade.makePlan(project.id, {}, {"base-zh"}, std::nullopt, "project-rules", SkillInstallMethod::copy);
  EXPECT_FALSE(notes(raised, "AGENTS.md", CodexReach::kPastLimitNote));
  EXPECT_FALSE(notes(raised, "AGENTS.md", CodexReach::kHiddenByOverrideNote));

  // The raised limit is still in force, so the override file is the only difference from the plan
  // before.
  writeFile(folder / "AGENTS.override.md", "Mine.\n");
  const StoredDeploymentPlan hidden =
      facade.makePlan(project.id, {}, {"base-zh"}, std::nullopt, "project-rules", SkillInstallMethod::copy);
  EXPECT_TRUE(notes(hidden, "AGENTS.md", CodexReach::kHiddenByOverrideNote));
}

TEST_F(CodexReachPlanTest, PlansNoteSkillsCodexSkipsOrNamesAfterTheirPinnedVersion) {
  const ProjectRegistration project = registerProject("app", {"codex"});
  const std::map<std::string, std::string> ids =
      sourceSkills(service(), {{"marked", "\xEF\xBB\xBF---\nname: marked\ndescription: d\n---\nBody.\n"},
                            {"nameless", "---\ndescription: No name.\n---\nBody.\n"},
                            {"sound", "---\nname: sound\ndescription: d\n---\nBody.\n"}});
  // Stops the test here, since the `at` calls below would throw on a missing slug.
  ASSERT_EQ(ids.size(), 3u);
  const LumarcService facade = service();  // its catalog holds the synchronised skills
  const std::vector<std::string> all = {ids.at("marked"), ids.at("nameless"), ids.at("sound")};

  const StoredDeploymentPlan linked =
      facade.makePlan(project.id, all, {}, std::nullopt, "project-rules", SkillInstallMethod::symlink);
  EXPECT_TRUE(notes(linked, "marked", CodexReach::kByteOrderMarkNote));
  EXPECT_TRUE(notes(linked, "nameless", CodexReach::kLinkedWithoutNameNote));
  // Looks at the start of every warning instead of using notes(), so a warning of any kind about
  // the sound skill fails the test.
  for (const std::string& warning : linked.plan.warnings) EXPECT_FALSE(warning.starts_with("sound：")) << warning;

  const StoredDeploymentPlan copied =
      facade.makePlan(project.id, all, {}, std::nullopt, "project-rules", SkillInstallMethod::copy);
  EXPECT_TRUE(notes(copied, "marked", CodexReach::kByteOrderMarkNote));
  // Only the install method differs from the linked plan: the missing name matters for a link
  // alone, the byte order mark for both.
  EXPECT_FALSE(notes(copied, "nameless", CodexReach::kLinkedWithoutNameNote));

  // Claude Code loads both under their folder names: a plan for it alone says nothing.
  const StoredDeploymentPlan claude =
      facade.makePlan(project.id, all, {}, std::vector<std::string>{"claude-code"}, "project-rules",
                      SkillInstallMethod::symlink);
  EXPECT_FALSE(notes(claude, "marked", CodexReach::kByteOrderMarkNote));

  // The user-level plan for Codex says the same.
  const StoredDeploymentPlan user =
      facade.makeGlobalPlan(MCPHost::codex, GlobalConfigurationDraft{all, {}, SkillInstallMethod::symlink}, false);
  EXPECT_TRUE(notes(user, "marked", CodexReach::kByteOrderMarkNote));
  EXPECT_TRUE(notes(user, "nameless", CodexReach::kLinkedWithoutNameNote));
}

TEST_F(CodexReachPlanTest, AUserLevelPlanNotesRulesHiddenByAnOverrideInTheCodexHome) {
  const SkillEntry skill = addPersonalSkill("mine");
  const LumarcService facade = service();
  // One draft for both hosts, with the install method left unset.
  const GlobalConfigurationDraft selection{{skill.id}, {"base-zh"}, std::nullopt};
  const std::string rules = (home / ".codex/AGENTS.md").string();

  const StoredDeploymentPlan plain = facade.makeGlobalPlan(MCPHost::codex, selection, false);
  EXPECT_FALSE(notes(plain, rules, CodexReach::kHiddenByOverrideNote));

  writeFile(home / ".codex/AGENTS.override.md", "Mine.\n");
  const StoredDeploymentPlan hidden = facade.makeGlobalPlan(MCPHost::codex, selection, false);
  EXPECT_TRUE(notes(hidden, rules, CodexReach::kHiddenByOverrideNote));
  // Claude Code reads its own CLAUDE.md.
  const StoredDeploymentPlan claude = facade.makeGlobalPlan(MCPHost::claudeCode, selection, false);
  // The override file is still on disk here. Searching for its name anywhere in the text catches a
  // warning however it is worded.
  for (const std::string& warning : claude.plan.warnings) {
    EXPECT_EQ(warning.find("AGENTS.override.md"), std::string::npos) << warning;
  }
}

}  // namespace
}  // namespace lumarc
