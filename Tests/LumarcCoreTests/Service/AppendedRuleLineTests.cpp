// A line appended to a rules file whose managed block ends it (`echo '- rule' >> AGENTS.md`) lands on the end
// marker's line. Through the facade, at project and user level: later plans are still made and applied, the
// block gets its own line again when it is written, and a removal or an undo leaves the user's line.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"

namespace lumarc {
namespace {

using testing::ServiceWorld;
namespace fs = std::filesystem;

// The line the user appends; one that ends as a marker does ("-->") must not lengthen the end marker's id.
class AppendedRuleLineTest : public ServiceWorld, public ::testing::WithParamInterface<std::string> {
 protected:
  const std::string kUserLine = GetParam();

  void appendUserLine(const fs::path& file) {
    const std::string written = testing::readFile(file);
    ASSERT_TRUE(written.ends_with(" -->")) << written;
    testing::writeFile(file, written + kUserLine);
  }

  void approveAndApply(const LumarcService& facade, const StoredDeploymentPlan& stored) {
    facade.approve(stored.id(), stored.plan.digest);
    facade.apply(stored.id(), stored.plan.digest);
  }
};

TEST_P(AppendedRuleLineTest, AProjectWhoseRulesFileHasALineAppendedIsPlannedAndTheLineKept) {
  const SkillEntry first = addPersonalSkill("first");
  const SkillEntry second = addPersonalSkill("second");
  const ProjectRegistration project = registerProject("app", {"codex", "claude-code"});
  const fs::path folder = project.canonicalPath;
  const LumarcService facade = service();
  approveAndApply(facade, facade.makePlan(project.id, {first.id}, {"base-zh"}, std::nullopt, "project-rules",
                                          SkillInstallMethod::copy));
  const std::string block = testing::readFile(folder / "AGENTS.md");
  appendUserLine(folder / "AGENTS.md");
  appendUserLine(folder / "CLAUDE.md");

  // A plan that adds a skill and keeps the rules: the block is written again, on its own line.
  approveAndApply(facade, facade.makePlan(project.id, {first.id, second.id}, {"base-zh"}, std::nullopt,
                                          "project-rules", SkillInstallMethod::copy));
  EXPECT_EQ(testing::readFile(folder / "AGENTS.md"), block + "\n" + kUserLine);
  EXPECT_EQ(facade.projectState(project.id).status, "valid");

  // A plan without rules takes the block away and leaves the user's line (the block began the file).
  approveAndApply(facade, facade.makePlan(project.id, {first.id, second.id}, {}, std::nullopt, "project-rules",
                                          SkillInstallMethod::copy));
  EXPECT_EQ(testing::readFile(folder / "AGENTS.md"), kUserLine);
  EXPECT_EQ(testing::readFile(folder / "CLAUDE.md"), kUserLine);
}

TEST_P(AppendedRuleLineTest, AUserLevelRulesFileWithALineAppendedIsPlannedAndUndoneKeepingTheLine) {
  const SkillEntry skill = addPersonalSkill("mine");
  const LumarcService facade = service();
  const fs::path rules = home / ".claude/CLAUDE.md";
  testing::writeFile(rules, "# Mine\n");
  const StoredDeploymentPlan withRules =
      facade.makeGlobalPlan(MCPHost::claudeCode, GlobalConfigurationDraft{{skill.id}, {"base-zh"}, std::nullopt}, false);
  approveAndApply(facade, withRules);
  appendUserLine(rules);
  const std::string appended = testing::readFile(rules);

  // The plan is made (not refused for a missing end marker) and changes nothing else.
  EXPECT_NO_THROW(facade.makeGlobalPlan(MCPHost::claudeCode,
                                        GlobalConfigurationDraft{{skill.id}, {"base-zh"}, std::nullopt}, false));
  EXPECT_EQ(testing::readFile(rules), appended);

  // Undoing the operation that wrote the block leaves the user's text: theirs before, and the line after.
  approveAndApply(facade, facade.globalConfiguration().makeUndoPlan(MCPHost::claudeCode,
                                                                    *facade.plan(withRules.id()).operationID));
  EXPECT_EQ(testing::readFile(rules), "# Mine\n" + kUserLine);
}

INSTANTIATE_TEST_SUITE_P(Lines, AppendedRuleLineTest,
                         ::testing::Values("- my own rule\n", "- use pnpm <!-- team decision -->\n",
                                           "<!-- note -->\n"));

}  // namespace
}  // namespace lumarc
