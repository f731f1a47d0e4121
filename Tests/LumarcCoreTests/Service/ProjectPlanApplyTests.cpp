/*
 * Takes project plans through the facade from planning and approval to apply, inspection and
 * rollback, and checks the refusals along the way. Plans come either from the facade itself or
 * from storedByHand, which writes an approved plan with a chosen staging path straight into the
 * plan store. The facade and the hand-made plans meet in the data root, where plans, staging and
 * operations folders lie. A plan must be approved before it is applied, and a successful apply
 * uses it up for good, even after a rollback.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/TreeSnapshot.hpp"

namespace lumarc {
namespace {

using testing::outcomeOf;
using testing::ServiceWorld;
namespace fs = std::filesystem;

class ProjectPlanApplyTest : public ServiceWorld {
 protected:
  // A plan of another kind stored by hand with the staging path under test.
  StoredDeploymentPlan storedByHand(const std::string& stagingPath, const std::string& planType = "custom") {
    // Fills in only what the store needs to save and approve the plan. No staged copy of notes.md
    // is made, so applying it cannot succeed even where the staging path is allowed.
    DeploymentPlan plan;
    plan.id = Uuid::random();
    plan.projectPath = (temp / "projects").string();
    plan.createdAt = testing::at(now);
    plan.digest = std::string(64, 'c');
    plan.changes = {PlannedChange("add", "notes.md", std::nullopt, std::string(64, '0'), "新增 notes.md")};
    // An empty type leaves the metadata out completely. Such a plan is refused just like one of
    // type "skill-deployment", so both count as project plans.
    if (!planType.empty()) plan.metadata = std::map<std::string, std::string>{{"planType", planType}};
    const DeploymentPlanStore store = planStore();
    store.save(plan, stagingPath);
    return store.approve(plan.id, plan.digest);
  }
};

TEST_F(ProjectPlanApplyTest, AProjectPlanGoesFromPlanToRollbackThroughTheFacadeAlone) {
  now = systemNow().time_since_epoch().count();  // pendingPlans() reads the system clock
  const SkillEntry skill = addPersonalSkill("mine");
  const ProjectRegistration project = registerProject("app");
  const fs::path folder = project.canonicalPath;
  const LumarcService facade = service();

  const StoredDeploymentPlan pending =
      facade.makePlan(project.id, {skill.id}, {"base-zh"}, std::nullopt, "project-rules", SkillInstallMethod::copy);
  // The plan expires 600 seconds, or ten minutes, after the fixture's time.
  EXPECT_EQ(pending.expiresAt, testing::at(now + 600));
  EXPECT_EQ(pending.stagingPath, (dataRoot / "staging" / pending.id().string()).string());
  EXPECT_EQ(facade.pendingPlans().size(), 1u);
  // Applying before approval is refused, and the plan must remain usable for the approval that
  // follows.
  EXPECT_EQ(outcomeOf([&] { facade.apply(pending.id(), pending.plan.digest); }).substr(0, 17), "APPROVAL_REQUIRED");

  facade.approve(pending.id(), pending.plan.digest);
  const ApplyServiceResult applied = facade.apply(pending.id(), pending.plan.digest);
  EXPECT_EQ(applied.planID, pending.id());
  EXPECT_FALSE(applied.changedPaths.empty());
  EXPECT_TRUE(fs::exists(folder / ".agents/skills/mine/SKILL.md"));
  EXPECT_NE(testing::readFile(folder / "AGENTS.md").find("lumarc"), std::string::npos);
  EXPECT_EQ(facade.plan(pending.id()).approvalState, DeploymentApprovalState::applied);
  EXPECT_TRUE(facade.pendingPlans().empty());

  const std::vector<ProjectServiceSummary> summaries = facade.projects();
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_EQ(summaries[0].observedSkillIDs, std::vector<std::string>{skill.id});
  EXPECT_EQ(summaries[0].lockStatus, "valid");
  EXPECT_EQ(facade.projectState(project.id).status, "valid");
  // Without an id the check covers all projects; with one registered, both calls must agree.
  EXPECT_EQ(facade.verifyProjectObjects(std::nullopt), facade.verifyProjectObjects(project.id));
  EXPECT_GT(facade.verifyProjectObjects(std::nullopt).checkedObjects, 0);

  const OperationInspection inspection = facade.operationInspection(applied.operationID);
  EXPECT_EQ(inspection.kind, OperationKind::fileTransaction);
  EXPECT_EQ(inspection.state, "applied");
  EXPECT_EQ(inspection.planID, pending.id());
  EXPECT_EQ(facade.operation(applied.operationID).operationID, applied.operationID);

  EXPECT_FALSE(facade.rollback(applied.operationID).empty());
  // The apply created these files, so undoing it removes them instead of restoring older content.
  EXPECT_FALSE(fs::exists(folder / ".agents/skills/mine"));
  EXPECT_FALSE(fs::exists(folder / "AGENTS.md"));
  // A rollback does not reopen the plan; applying again needs a new one.
  EXPECT_EQ(outcomeOf([&] { facade.apply(pending.id(), pending.plan.digest); }).substr(0, 20),
            "PLAN_ALREADY_APPLIED");
}

TEST_F(ProjectPlanApplyTest, PlanningChecksSelectionAndFragmentsBeforeTheProject) {
  const LumarcService facade = service();
  // This id belongs to no project, so PROJECT_NOT_FOUND appears only once the checks before the
  // project lookup have passed.
  const Uuid unknown = Uuid::random();
  EXPECT_EQ(outcomeOf([&] {
              // 201 is one above the limit, and the last call below uses exactly 200, which
              // passes.
              facade.makePlan(unknown, std::vector<std::string>(201, "x"), {}, std::nullopt, "project-rules",
                              SkillInstallMethod::symlink);
            }),
            "SELECTION_LIMIT_EXCEEDED|一次最多选择 200 个 Skill，当前为 201 个。");
  EXPECT_EQ(outcomeOf([&] {
              // Two of these fragments are unknown; the message names the first in list order.
              facade.makePlan(unknown, {}, {"base-zh", "nope", "later"}, std::nullopt, "project-rules",
                              SkillInstallMethod::symlink);
            }),
            "INSTRUCTION_NOT_FOUND|找不到指令片段：nope");
  EXPECT_EQ(testing::codeThrownBy([&] {
              facade.makePlan(unknown, std::vector<std::string>(200, "x"), {}, std::nullopt, "project-rules",
                              SkillInstallMethod::symlink);
            }),
            "PROJECT_NOT_FOUND");
  // A refused plan leaves no staging folder and no record.
  EXPECT_FALSE(fs::exists(dataRoot / "plans"));
  // An empty staging folder is accepted too, since only leftovers of a refused plan matter.
  EXPECT_TRUE(!fs::exists(dataRoot / "staging") || fs::is_empty(dataRoot / "staging"));
}

TEST_F(ProjectPlanApplyTest, TheStagingFolderMustLieInTheDataRootsStagingFolderOnceLinksAreResolved) {
  fs::create_directories(dataRoot / "staging");
  fs::create_directories(temp / "elsewhere");
  // The link lies inside the staging folder but leads out of it, so comparing path text alone
  // would let it through.
  fs::create_directory_symlink(temp / "elsewhere", dataRoot / "staging" / "link");
  const LumarcService facade = service();
  const std::string staging = (dataRoot / "staging").string();
  // The staging folder itself and its children are allowed. "staging2/x" merely begins with the
  // same text, and "/../plans" climbs out again, so a plain prefix comparison would give the wrong
  // answer for both.
  const struct {
    std::string path;
    bool allowed;
  } rows[] = {
      {staging, true},
      {staging + "/" + Uuid::random().string(), true},
      {staging + "2/x", false},
      {staging + "/../plans", false},
      {staging + "/link", false},
      {staging + "/link/inner", false},
      {"staging/relative", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    const StoredDeploymentPlan stored = storedByHand(row.path);
    const std::string outcome = outcomeOf([&] { facade.apply(stored.id(), stored.plan.digest); });
    if (row.allowed) {
      // Past the staging check the executor finds no staged copy.
      EXPECT_NE(outcome.substr(0, 15), "STAGING_INVALID");
    } else {
      // The message carries the standardized path, which can differ from the path as written in
      // the row.
      EXPECT_EQ(outcome, "STAGING_INVALID|计划 staging 路径不在允许目录内：" +
                             FileManager::standardize(row.path).string());
    }
    // Neither kind of row uses up the plan: an apply that stops early leaves it approved.
    EXPECT_EQ(facade.plan(stored.id()).approvalState, DeploymentApprovalState::approved);
  }
}

TEST_F(ProjectPlanApplyTest, AProjectPlanWithoutManagementDataIsRefusedAfterTheStagingCheck) {
  const LumarcService facade = service();
  for (const std::string& planType : {std::string(), std::string("skill-deployment")}) {
    // The path is inside the allowed folder, so the staging check passes and the refusal comes
    // from the step after it.
    const StoredDeploymentPlan stored = storedByHand((dataRoot / "staging" / "x").string(), planType);
    EXPECT_EQ(outcomeOf([&] { facade.apply(stored.id(), stored.plan.digest); }),
              "PLAN_INVALID_STATE|计划状态不允许当前操作：需要重新生成包含管理归属的计划");
  }
}

TEST_F(ProjectPlanApplyTest, WithoutAStagedLockTheProjectsCurrentLockIsVerified) {
  const SkillEntry skill = addPersonalSkill("mine");
  const ProjectRegistration project = registerProject("app");
  const LumarcService facade = service();
  const StoredDeploymentPlan stored = approvedPlan(facade, project.id, {skill.id});
  // Makes sure a staged lock exists; otherwise removing it would prove nothing.
  ASSERT_TRUE(fs::exists(fs::path(stored.stagingPath) / "lumarc.lock.json"));
  fs::remove(fs::path(stored.stagingPath) / "lumarc.lock.json");
  // The plan was never applied, so the project has no readable lock yet. Finding this path in the
  // error shows that the apply turned to the project's own lock.
  const fs::path current = ProjectLockStore(project.canonicalPath, dataRoot).directoryURL() / "lumarc.lock.json";
  EXPECT_EQ(outcomeOf([&] { facade.apply(stored.id(), stored.plan.digest); }),
            "PROJECT_LOCK_CORRUPT|项目锁无法读取：" + current.string());
  // The lock is checked before the project is touched, so nothing has been written there.
  EXPECT_FALSE(fs::exists(fs::path(project.canonicalPath) / ".agents"));
  EXPECT_EQ(facade.plan(stored.id()).approvalState, DeploymentApprovalState::approved);
}

TEST_F(ProjectPlanApplyTest, TwoThreadsApplyingOnePlanApplyItOnce) {
  const SkillEntry skill = addPersonalSkill("mine");
  const ProjectRegistration project = registerProject("app");
  const StoredDeploymentPlan stored = approvedPlan(service(), project.id, {skill.id});

  std::atomic<int> applied = 0;
  // Sized before the threads start and given one slot per thread, so the two can write without a
  // lock.
  std::vector<std::string> refusals(2);
  std::vector<std::thread> threads;
  for (int index = 0; index < 2; ++index) {
    // The index is captured by value because the loop variable changes while the threads run.
    threads.emplace_back([&, index] {
      const LumarcService facade = service();  // each caller builds its own facade, as background tasks do
      try {
        facade.apply(stored.id(), stored.plan.digest);
        ++applied;
      } catch (const LumarcCodedError& error) {
        // Only coded errors are caught; any other exception would leave the thread and end the
        // test program.
        refusals[index] = error.code();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(applied.load(), 1);
  // Either thread may win. The winner's slot stays empty, so joining the two strings gives the
  // single refusal in both cases.
  EXPECT_EQ(refusals[0] + refusals[1], "PLAN_ALREADY_APPLIED");
  EXPECT_EQ(fs::directory_iterator(dataRoot / "operations") == fs::directory_iterator(), false);
  int journals = 0;
  // Adds one for each operation folder that holds a journal, so a second journal would reveal a
  // second apply.
  for (const auto& entry : fs::directory_iterator(dataRoot / "operations")) journals += fs::exists(entry.path() / "journal.json");
  EXPECT_EQ(journals, 1);
}

TEST_F(ProjectPlanApplyTest, UnknownOperationsAreNotFoundByEveryReader) {
  const LumarcService facade = service();
  const Uuid id = Uuid::random();
  const std::string notFound = "OPERATION_NOT_FOUND|找不到操作：" + id.string();
  EXPECT_EQ(outcomeOf([&] { facade.operationInspection(id); }), notFound);
  EXPECT_EQ(outcomeOf([&] { facade.operation(id); }), notFound);
  EXPECT_EQ(testing::codeThrownBy([&] { facade.rollback(id); }), "OPERATION_NOT_FOUND");
  // With no project registered there is nothing to check, which gives zero counts and not an
  // error.
  EXPECT_EQ(facade.verifyProjectObjects(std::nullopt), (ObjectStoreVerification{0, 0}));
  EXPECT_TRUE(facade.recoverPendingOperations().empty());
}

}  // namespace
}  // namespace lumarc
