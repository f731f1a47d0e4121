// A plan overtaken by the same changes through the facade: told apart before approval, refused by name at
// apply, and discarded with its staged content; what an operation still needs is never discarded.

#include <gtest/gtest.h>

#include <filesystem>

#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Support/Json.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/TreeSnapshot.hpp"

namespace lumarc {
namespace {

using testing::outcomeOf;
using testing::ServiceWorld;
namespace fs = std::filesystem;

class PlanDiscardTest : public ServiceWorld {
 protected:
  StoredDeploymentPlan plan(const LumarcService& facade, const ProjectRegistration& project,
                            const SkillEntry& skill) {
    return facade.makePlan(project.id, {skill.id}, {"base-zh"}, std::nullopt, "project-rules",
                           SkillInstallMethod::copy);
  }
};

TEST_F(PlanDiscardTest, APlanOvertakenByAnotherIsNamedRefusedAndDiscarded) {
  const SkillEntry skill = addPersonalSkill("mine");
  const ProjectRegistration project = registerProject("app");
  const LumarcService facade = service();
  const StoredDeploymentPlan first = plan(facade, project, skill);
  EXPECT_EQ(facade.changedTarget(first), std::nullopt);

  const StoredDeploymentPlan second = plan(facade, project, skill);
  facade.approve(second.id(), second.plan.digest);
  facade.apply(second.id(), second.plan.digest);

  const std::optional<Path> changed = facade.changedTarget(first);
  ASSERT_TRUE(changed.has_value());
  EXPECT_EQ(changed->string(), first.plan.projectPath + "/" + first.plan.changes[0].relativePath);

  facade.approve(first.id(), first.plan.digest);
  const auto before = testing::TreeSnapshot::of(project.canonicalPath);
  EXPECT_EQ(outcomeOf([&] { facade.apply(first.id(), first.plan.digest); }).substr(0, 10), "PLAN_STALE");
  EXPECT_EQ(testing::TreeSnapshot::of(project.canonicalPath), before);

  // Refused with another digest, then discarded: the record and the staged content go, the project stays.
  EXPECT_EQ(outcomeOf([&] { facade.discardPlan(first.id(), std::string(64, '0')); }).substr(0, 20),
            "PLAN_DIGEST_MISMATCH");
  EXPECT_TRUE(fs::exists(first.stagingPath));
  facade.discardPlan(first.id(), first.plan.digest);
  EXPECT_FALSE(fs::exists(dataRoot / "plans" / first.id().string()));
  EXPECT_FALSE(fs::exists(first.stagingPath));
  EXPECT_EQ(outcomeOf([&] { facade.plan(first.id()); }).substr(0, 14), "PLAN_NOT_FOUND");
  EXPECT_EQ(testing::TreeSnapshot::of(project.canonicalPath), before);

  // The applied plan stays, whatever is asked.
  EXPECT_EQ(outcomeOf([&] { facade.discardPlan(second.id(), second.plan.digest); }).substr(0, 20),
            "PLAN_ALREADY_APPLIED");
  EXPECT_EQ(facade.plan(second.id()).approvalState, DeploymentApprovalState::applied);
}

TEST_F(PlanDiscardTest, AnApprovedPlanThatAnOperationNamesIsKeptForRecovery) {
  const SkillEntry skill = addPersonalSkill("mine");
  const ProjectRegistration project = registerProject("app");
  const LumarcService facade = service();
  const StoredDeploymentPlan stored = plan(facade, project, skill);
  facade.approve(stored.id(), stored.plan.digest);
  // An apply that died after its transaction, before it marked the plan: the journal names the plan.
  const ApplyServiceResult applied = facade.apply(stored.id(), stored.plan.digest);
  const fs::path record = dataRoot / "plans" / stored.id().string() / "plan.json";
  Json json = Json::parse(testing::readFile(record));
  json["approvalState"] = "approved";
  json.erase("operationID");
  testing::writeFile(record, json.dump());
  ASSERT_EQ(facade.plan(stored.id()).approvalState, DeploymentApprovalState::approved);

  EXPECT_EQ(outcomeOf([&] { facade.discardPlan(stored.id(), stored.plan.digest); }).substr(0, 18),
            "PLAN_INVALID_STATE");
  EXPECT_TRUE(fs::exists(record));
  EXPECT_TRUE(fs::exists(stored.stagingPath));
  EXPECT_EQ(facade.operation(applied.operationID).planID, stored.id());
}

}  // namespace
}  // namespace lumarc
