/*
 * Drives plans that write into a user's home through the service facade and then checks the disk.
 * A plan is made and stored, approved with its digest and applied with that same digest, and the
 * order matters because apply looks for the approval. The tests follow a skill after it leaves the
 * library, plans refused before they are stored, and a stored record altered between approval and
 * apply. The library and the plan records lie under the data root, while the installed skills and
 * rules appear under the home.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"

namespace lumarc {
namespace {

using testing::codeThrownBy;
using testing::outcomeOf;
using testing::ServiceWorld;
namespace fs = std::filesystem;

class UserLevelPlanTest : public ServiceWorld {
 protected:
  // Approval and apply get the id and digest of one stored plan, so what runs is what was
  // approved.
  ApplyServiceResult applyPlan(const LumarcService& facade, const StoredDeploymentPlan& stored) {
    facade.approve(stored.id(), stored.plan.digest);
    return facade.apply(stored.id(), stored.plan.digest);
  }
};

TEST_F(UserLevelPlanTest, AUserSkillPlanIsAppliedAndItsSkillIsRetainedOnceItLeavesTheLibrary) {
  const SkillEntry skill = addPersonalSkill("mine");
  const SkillEntry other = addPersonalSkill("other");
  LumarcService facade = service();
  const StoredDeploymentPlan stored =
      facade.makeUserSkillPlan({skill.id}, {"codex"}, SkillInstallMethod::copy, false, home);
  EXPECT_EQ(stored.plan.metadata->at("planType"), "global-configuration");
  const ApplyServiceResult applied = applyPlan(facade, stored);
  // For codex a copied skill lands in .agents/skills under the home; the last test finds a
  // claude-code skill in .claude/skills.
  const fs::path installed = home / ".agents/skills/mine";
  EXPECT_TRUE(fs::exists(installed / "SKILL.md"));
  EXPECT_EQ(facade.operationInspection(applied.operationID).state, "applied");

  // Gone from the library, the skill stays selected from its unchanged folder beside the new one.
  SkillLibraryStore(dataRoot / "skills").remove(skill);
  // A facade made after the removal, so nothing held from before it can explain the result.
  facade = service();
  // The request names just the other skill, so the first one survives only if the plan itself
  // carries it over.
  const StoredDeploymentPlan next =
      facade.makeUserSkillPlan({other.id}, {"codex"}, SkillInstallMethod::copy, false, home);
  applyPlan(facade, next);
  EXPECT_TRUE(fs::exists(installed / "SKILL.md"));
  EXPECT_TRUE(fs::exists(home / ".agents/skills/other/SKILL.md"));

  // Edited by hand, it can no longer be kept: every plan for that host is refused until the user decides.
  testing::writeFile(installed / "SKILL.md", "edited\n");
  EXPECT_EQ(outcomeOf([&] { facade.makeUserSkillPlan({}, {"codex"}, SkillInstallMethod::copy, false, home); }),
            "SKILL_MANAGED_DRIFT|受管技能已被修改，需先处理差异：" + installed.string());
}

TEST_F(UserLevelPlanTest, ABadHostOrAHomeApplyWouldRefuseIsRefusedBeforeAnythingIsStored) {
  const SkillEntry skill = addPersonalSkill("mine");
  const LumarcService facade = service();
  // No host, two hosts and a wrongly cased name get the same refusal: a user skill plan takes
  // exactly one host, spelled exactly.
  const std::vector<std::vector<std::string>> badAgents = {{}, {"codex", "claude-code"}, {"Codex"}};
  for (const auto& agents : badAgents) {
    EXPECT_EQ(outcomeOf([&] { facade.makeUserSkillPlan({skill.id}, agents, SkillInstallMethod::copy, false, home); }),
              "PLAN_INVALID|计划不完整或已过期。");
  }
  // The folder exists, so the refusal is about it not being the expected home, not about a missing
  // path.
  fs::create_directories(temp / "other");
  EXPECT_EQ(codeThrownBy([&] {
              facade.makeUserSkillPlan({skill.id}, {"claude-code"}, SkillInstallMethod::copy, false, temp / "other");
            }),
            "PLAN_INVALID");
  // Refusal comes before storage: the plans folder was not even created, and a staging folder may
  // exist but must be empty.
  EXPECT_FALSE(fs::exists(dataRoot / "plans"));
  EXPECT_TRUE(!fs::exists(dataRoot / "staging") || fs::is_empty(dataRoot / "staging"));
}

TEST_F(UserLevelPlanTest, AGlobalPlanPlacesByLinkWithoutAMethodAndIsValidatedAgainAtApply) {
  const SkillEntry skill = addPersonalSkill("mine");
  const LumarcService facade = service();
  const StoredDeploymentPlan stored =
      facade.makeGlobalPlan(MCPHost::claudeCode, GlobalConfigurationDraft{{skill.id}, {"base-zh"}, std::nullopt}, false);
  facade.approve(stored.id(), stored.plan.digest);

  // A stored digest altered after planning, its approval with it, passes the gate with the altered digest,
  // then fails the recount.
  const fs::path record = dataRoot / "plans" / stored.id().string() / "plan.json";
  const std::string original = testing::readFile(record);
  // The digest and its approval change together, so the comparisons between them and the submitted
  // digest agree. What gives the change away is a digest counted again from the plan's content,
  // and the refusal comes before the skill is placed.
  StoredDeploymentPlan altered = facade.plan(stored.id());
  altered.plan.digest = std::string(64, 'e');
  altered.approvedDigest = altered.plan.digest;
  testing::writeFile(record, json::writePrettySorted(Json(altered)));
  EXPECT_EQ(outcomeOf([&] { facade.apply(stored.id(), altered.plan.digest); }),
            "PLAN_DIGEST_MISMATCH|计划内容与提交的 digest 不一致。");
  EXPECT_FALSE(fs::exists(home / ".claude/skills/mine"));

  // The saved text was read after the approval and still contains it, so the restored plan applies
  // without being approved again.
  testing::writeFile(record, original);
  facade.apply(stored.id(), stored.plan.digest);
  EXPECT_TRUE(fs::is_symlink(home / ".claude/skills/mine"));
  EXPECT_NE(testing::readFile(home / ".claude/CLAUDE.md").find("global-rules"), std::string::npos);
}

}  // namespace
}  // namespace lumarc
