// A project that had no AGENTS.md / CLAUDE.md is as it was after its rules are added and taken away again: a
// rules file the program created and that holds nothing of the user's after the removal goes. A file the user
// had, even an empty one, and one the user wrote into after the program created it, stay.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"

namespace lumarc {
namespace {

using testing::ServiceWorld;
namespace fs = std::filesystem;

class CreatedRulesFileTest : public ServiceWorld {
 protected:
  void approveAndApply(const LumarcService& facade, const StoredDeploymentPlan& stored) {
    facade.approve(stored.id(), stored.plan.digest);
    facade.apply(stored.id(), stored.plan.digest);
  }
  // A plan for the project with one skill (so that a plan without rules still has the skill to keep) and the
  // rules given.
  StoredDeploymentPlan plan(const LumarcService& facade, const ProjectRegistration& project, const SkillEntry& skill,
                            const std::vector<std::string>& rules) {
    return facade.makePlan(project.id, {skill.id}, rules, std::nullopt, "project-rules", SkillInstallMethod::copy);
  }
};

TEST_F(CreatedRulesFileTest, RulesFilesTheProgramCreatedGoWithTheirLastBlock) {
  const SkillEntry skill = addPersonalSkill("kept");
  const ProjectRegistration project = registerProject("app", {"codex", "claude-code"});
  const fs::path folder = project.canonicalPath;
  const LumarcService facade = service();
  approveAndApply(facade, plan(facade, project, skill, {"base-zh"}));
  ASSERT_TRUE(fs::exists(folder / "AGENTS.md"));
  ASSERT_TRUE(fs::exists(folder / "CLAUDE.md"));
  // A plan that changes the rules keeps them the program's own creation.
  approveAndApply(facade, plan(facade, project, skill, {"base-zh", "engineering"}));

  const StoredDeploymentPlan without = plan(facade, project, skill, {});
  for (const PlannedChange& change : without.plan.changes) {
    if (change.relativePath == "AGENTS.md" || change.relativePath == "CLAUDE.md") {
      EXPECT_EQ(change.action, "remove") << change.relativePath;
    }
  }
  approveAndApply(facade, without);
  EXPECT_FALSE(fs::exists(folder / "AGENTS.md"));
  EXPECT_FALSE(fs::exists(folder / "CLAUDE.md"));
  EXPECT_EQ(facade.projectState(project.id).status, "valid");

  // Added again and taken away again: the same.
  approveAndApply(facade, plan(facade, project, skill, {"base-zh"}));
  approveAndApply(facade, plan(facade, project, skill, {}));
  EXPECT_FALSE(fs::exists(folder / "AGENTS.md"));
}

TEST_F(CreatedRulesFileTest, AFileTheUserHadOrWroteIntoStays) {
  const SkillEntry skill = addPersonalSkill("kept");
  const ProjectRegistration project = registerProject("app", {"codex", "claude-code"});
  const fs::path folder = project.canonicalPath;
  testing::writeFile(folder / "AGENTS.md", "");  // the user's, empty
  const LumarcService facade = service();
  approveAndApply(facade, plan(facade, project, skill, {"base-zh"}));
  testing::writeFile(folder / "CLAUDE.md", testing::readFile(folder / "CLAUDE.md") + "\n- my own rule\n");

  approveAndApply(facade, plan(facade, project, skill, {}));
  ASSERT_TRUE(fs::exists(folder / "AGENTS.md"));
  EXPECT_EQ(testing::readFile(folder / "AGENTS.md"), "");
  ASSERT_TRUE(fs::exists(folder / "CLAUDE.md"));
  EXPECT_EQ(testing::readFile(folder / "CLAUDE.md"), "- my own rule\n");
}

}  // namespace
}  // namespace lumarc
