/*
 * Checks what an inspection reports about a host's skills folder and rules file. The tests set up
 * a temporary home, mostly by deploying a selection, then change files behind the manager's back
 * and inspect again. Resources are compared as short text lines, so one expectation covers path,
 * flags and order. Content that can't be interpreted, and a managed skill replaced by a foreign
 * link, must surface as an error code instead of a list.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LumarcCoreTests/UserLevel/GlobalTestSupport.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::codeThrownBy;
using testing::GlobalWorld;
using testing::readFile;
using testing::selectionOf;
using testing::writeFile;

// Gives the path relative to home plus a word for each flag that is set, such as
// ".claude/skills/beta managed modified". The relative path is computed from the text alone, so it
// also works for a resource that no longer exists on disk.
std::string describe(const GlobalResourceObservation& observation, const fs::path& home) {
  return fs::path(observation.path).lexically_relative(home).string() + (observation.managed ? " managed" : "") +
         (observation.modified ? " modified" : "") + (observation.symbolicLink ? " link" : "");
}

// Keeps the order of the inspection, which makes the order part of what the tests compare.
std::vector<std::string> describe(const GlobalConfigurationInspection& inspection, const fs::path& home) {
  std::vector<std::string> lines;
  for (const auto& observation : inspection.resources) lines.push_back(describe(observation, home));
  return lines;
}

TEST(GlobalInspectionTest, ReportsManagedUnmanagedMissingAndModifiedResources) {
  GlobalWorld world;
  world.addSkill("team/alpha", "alpha");
  world.addSkill("team/beta", "beta");
  world.addSkill("team/gamma", "gamma");
  world.deploy(MCPHost::claudeCode, selectionOf({"team/alpha", "team/beta", "team/gamma"}, {"base"}),
               false, SkillInstallMethod::copy);

  const fs::path skills = world.skillsRoot(MCPHost::claudeCode);
  fs::remove_all(skills / "beta");                                 // managed, deleted by the user
  writeFile(skills / "gamma/SKILL.md", "edited by hand\n");        // managed, edited
  writeFile(skills / ".hidden/SKILL.md", "hidden\n");              // unmanaged, hidden
  writeFile(skills / "own/SKILL.md", "the user's own\n");          // unmanaged folder: never hashed
  fs::create_directory_symlink(world.temp / "library/alpha", skills / "linked");  // unmanaged link

  const GlobalConfigurationInspection inspection = world.manager().inspect(MCPHost::claudeCode);
  // Entries found in the skills folder come first, sorted by name, then beta, which is managed but
  // gone, and the rules file last. A missing managed skill is flagged as modified, just like the
  // edited gamma; the unmanaged entries carry neither word.
  EXPECT_EQ(describe(inspection, world.home),
            (std::vector<std::string>{".claude/skills/.hidden", ".claude/skills/alpha managed",
                                      ".claude/skills/gamma managed modified", ".claude/skills/linked link",
                                      ".claude/skills/own", ".claude/skills/beta managed modified",
                                      ".claude/CLAUDE.md managed"}));
  // The selection is still the deployed one, beta included, whatever happened to the folders.
  EXPECT_EQ(inspection.selection, selectionOf({"team/alpha", "team/beta", "team/gamma"}, {"base"}));
  EXPECT_TRUE(inspection.hasManagement);
  EXPECT_EQ(inspection.skillsPath, skills.string());
  EXPECT_EQ(inspection.rulesPath, world.rulesFile(MCPHost::claudeCode).string());

  // The block edited by hand.
  const std::string rules = readFile(world.rulesFile(MCPHost::claudeCode));
  // The 8 is the length of "Be kind."; if the deployed rules lacked that text, find would return
  // npos and replace would throw, so the test can't pass without making its edit.
  writeFile(world.rulesFile(MCPHost::claudeCode), std::string(rules).replace(rules.find("Be kind."), 8, "Be brief."));
  // Taking back() relies on the rules file being listed last, as the full list above shows.
  EXPECT_EQ(describe(world.manager().inspect(MCPHost::claudeCode).resources.back(), world.home),
            ".claude/CLAUDE.md managed modified");
  fs::remove(world.rulesFile(MCPHost::claudeCode));
  // A deleted rules file stays in the list and reads the same as an edited one.
  EXPECT_EQ(describe(world.manager().inspect(MCPHost::claudeCode).resources.back(), world.home),
            ".claude/CLAUDE.md managed modified");

  // A managed entry that became a foreign link stops the inspection with the link test's error.
  fs::remove_all(skills / "alpha");
  // The same target was merely listed under the unmanaged name "linked"; under a managed name it
  // is refused. The folder had to be removed first, since a link can't be created over an existing
  // entry.
  fs::create_directory_symlink(world.temp / "library/alpha", skills / "alpha");
  EXPECT_EQ(codeThrownBy([&] { world.manager().inspect(MCPHost::claudeCode); }), "PATH_OUTSIDE_ROOT");
}

TEST(GlobalInspectionTest, AHostWithoutManagementOrSkillsFolder) {
  GlobalWorld world;
  // With nothing deployed and no files written, the result is empty, not an error.
  const auto nothing = world.manager().inspect(MCPHost::codex);
  EXPECT_TRUE(nothing.resources.empty());
  EXPECT_FALSE(nothing.hasManagement);
  EXPECT_EQ(nothing.selection, GlobalConfigurationDraft{});

  writeFile(world.rulesFile(MCPHost::codex), "# mine\n");
  const auto rulesOnly = world.manager().inspect(MCPHost::codex);
  ASSERT_EQ(rulesOnly.resources.size(), 1u);
  // A rules file without a managed block is listed, but not as managed.
  EXPECT_EQ(describe(rulesOnly.resources[0], world.home), ".codex/AGENTS.md");

  // The bytes FF and FE never occur in valid UTF-8, so this file can't be read as text.
  writeFile(world.rulesFile(MCPHost::codex), "\xff\xfe not text");
  EXPECT_EQ(codeThrownBy([&] { world.manager().inspect(MCPHost::codex); }), "GLOBAL_STATE_CORRUPT");
  // A begin marker with no end leaves the extent of the block unknown, which has an error code of
  // its own.
  writeFile(world.rulesFile(MCPHost::codex), testing::kGlobalBegin + "\nno end\n");
  EXPECT_EQ(codeThrownBy([&] { world.manager().inspect(MCPHost::codex); }), "MANAGED_BLOCK_MISSING_END");
}

TEST(GlobalInspectionTest, AManagedSkillWithoutItsFolderIsListedAsMissing) {
  GlobalWorld world;
  world.addSkill("team/alpha", "alpha");
  world.deploy(MCPHost::codex, selectionOf({"team/alpha"}));
  // Removes the parent of the skills folder too, so there is no directory left to scan and alpha
  // can only be listed from what the deployment recorded elsewhere.
  fs::remove_all(world.home / ".agents");
  const auto inspection = world.manager().inspect(MCPHost::codex);
  // The selection named no rules, so the missing skill is the only line and no rules file follows
  // it.
  EXPECT_EQ(describe(inspection, world.home), std::vector<std::string>{".agents/skills/alpha managed modified"});
  EXPECT_TRUE(inspection.hasManagement);
}

}  // namespace
}  // namespace lumarc
