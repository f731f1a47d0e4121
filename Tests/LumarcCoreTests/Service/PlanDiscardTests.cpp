// A plan overtaken by the same changes through the facade: told apart before approval, refused by name at
// apply, and discarded with its staged content; what an operation still needs is never discarded.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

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

  // The plan's apply ran and its record says "approved" again: as if the process died before it marked the plan
  // (journal "applied"), or as the journal in `state` says.
  ApplyServiceResult applyLeavingPlanApproved(const LumarcService& facade, const StoredDeploymentPlan& stored,
                                              std::string_view state) {
    const ApplyServiceResult applied = facade.apply(stored.id(), stored.plan.digest);
    const fs::path record = dataRoot / "plans" / stored.id().string() / "plan.json";
    Json json = Json::parse(testing::readFile(record));
    json["approvalState"] = "approved";
    json.erase("operationID");
    testing::writeFile(record, json.dump());
    Json journal = Json::parse(testing::readFile(applied.journalPath));
    journal["state"] = std::string(state);
    testing::writeFile(applied.journalPath, journal.dump());
    return applied;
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

TEST_F(PlanDiscardTest, AnApprovedPlanWhoseApplyMadeTheChangeIsMarkedAppliedInstead) {
  const SkillEntry skill = addPersonalSkill("mine");
  const ProjectRegistration project = registerProject("app");
  const LumarcService facade = service();
  const StoredDeploymentPlan stored = plan(facade, project, skill);
  facade.approve(stored.id(), stored.plan.digest);
  const ApplyServiceResult applied = applyLeavingPlanApproved(facade, stored, "applied");
  ASSERT_EQ(facade.plan(stored.id()).approvalState, DeploymentApprovalState::approved);

  EXPECT_EQ(outcomeOf([&] { facade.discardPlan(stored.id(), stored.plan.digest); }).substr(0, 20),
            "PLAN_ALREADY_APPLIED");
  const StoredDeploymentPlan after = facade.plan(stored.id());
  EXPECT_EQ(after.approvalState, DeploymentApprovalState::applied);
  EXPECT_EQ(after.operationID, applied.operationID);
  EXPECT_EQ(facade.operation(applied.operationID).planID, stored.id());
}

// An operation that ended without the change keeps its own record and lets the plan go; one still unfinished
// keeps the plan and its staged content, and the refusal names the operation's folder.
TEST_F(PlanDiscardTest, AnApprovedPlanGoesOnceItsOperationEndedAndStaysWhileItIsUnfinished) {
  const struct {
    std::string_view journalState;
    bool discarded;
  } cases[] = {
      {"rolled-back", true}, {"failed-rolled-back", true}, {"recovered", true},
      {"rolling-back", false}, {"failed", false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string(row.journalState));
    const SkillEntry skill = addPersonalSkill("mine-" + std::string(row.journalState));
    const ProjectRegistration project = registerProject("app-" + std::string(row.journalState));
    const LumarcService facade = service();
    const StoredDeploymentPlan stored = plan(facade, project, skill);
    facade.approve(stored.id(), stored.plan.digest);
    const ApplyServiceResult applied = applyLeavingPlanApproved(facade, stored, row.journalState);
    const fs::path operation = fs::path(applied.journalPath).parent_path();
    const auto operationBefore = testing::TreeSnapshot::of(operation);

    const std::string outcome = outcomeOf([&] { facade.discardPlan(stored.id(), stored.plan.digest); });
    if (row.discarded) {
      EXPECT_EQ(outcome, "ok");
      EXPECT_EQ(outcomeOf([&] { facade.plan(stored.id()); }).substr(0, 14), "PLAN_NOT_FOUND");
      EXPECT_FALSE(fs::exists(stored.stagingPath));
    } else {
      EXPECT_EQ(outcome, "RECOVERY_REQUIRED|中断的写入操作尚未结束，要先重试恢复或作出选择，操作记录在：" +
                             operation.string());
      EXPECT_EQ(facade.plan(stored.id()).approvalState, DeploymentApprovalState::approved);
      EXPECT_TRUE(fs::exists(stored.stagingPath));
    }
    // The operation's own record (journal and backups) is never touched by a discard.
    EXPECT_EQ(testing::TreeSnapshot::of(operation), operationBefore);
  }
}

// A journal of the plan's unfinished apply that cannot be read for a moment (written under sudo, or the disk
// refusing it) may be the very operation a later start finishes: the discard is refused naming the record,
// and goes through once it reads. Only a record that reads but does not decode is passed by.
TEST_F(PlanDiscardTest, ARecordThatCannotBeReadKeepsThePlanWhileOneThatDoesNotDecodeIsPassedBy) {
  const struct {
    std::string_view name;
    bool needsPermissions;  // a mode of 000 keeps no one but root out
    std::function<void(const fs::path& journal)> damage;
    bool refused;
  } cases[] = {
      {"unreadable by its mode", true,
       [](const fs::path& journal) { fs::permissions(journal, fs::perms::none); }, true},
      {"unreadable: not a file", false,
       [](const fs::path& journal) {
         fs::rename(journal, journal.string() + ".aside");
         fs::create_directory(journal);
       },
       true},
      {"reads but does not decode", false,
       [](const fs::path& journal) { testing::writeFile(journal, "{not json"); }, false},
  };
  int index = 0;
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string(row.name));
    const std::string tag = std::to_string(++index);
    if (row.needsPermissions && ::geteuid() == 0) continue;
    const SkillEntry skill = addPersonalSkill("mine-" + tag);
    const ProjectRegistration project = registerProject("app-" + tag);
    const LumarcService facade = service();
    const StoredDeploymentPlan stored = plan(facade, project, skill);
    facade.approve(stored.id(), stored.plan.digest);
    const fs::path journal = applyLeavingPlanApproved(facade, stored, "applying").journalPath;
    row.damage(journal);

    const std::string outcome = outcomeOf([&] { facade.discardPlan(stored.id(), stored.plan.digest); });
    if (!row.refused) {
      EXPECT_EQ(outcome, "ok");
      continue;
    }
    EXPECT_EQ(outcome, "RECOVERY_REQUIRED|操作记录现在无法读取：" + journal.string());
    EXPECT_EQ(facade.plan(stored.id()).approvalState, DeploymentApprovalState::approved);
    EXPECT_TRUE(fs::exists(stored.stagingPath));
    // Readable again: the operation is seen as unfinished, and the plan still stays.
    if (fs::is_directory(journal)) {
      fs::remove(journal);
      fs::rename(journal.string() + ".aside", journal);
    } else {
      fs::permissions(journal, fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_EQ(outcomeOf([&] { facade.discardPlan(stored.id(), stored.plan.digest); }).substr(0, 18),
              "RECOVERY_REQUIRED|");
    EXPECT_EQ(facade.plan(stored.id()).approvalState, DeploymentApprovalState::approved);
  }
}

// The operations folder cannot be listed (left to root by a run under sudo): the start-up recovery and the
// discard of an approved plan are refused with a coded error naming the folder, change nothing, and go on once
// it can be read again.
TEST_F(PlanDiscardTest, AnOperationsFolderThatCannotBeListedIsNamedByRecoveryAndDiscard) {
  const struct {
    std::string_view name;
    bool needsPermissions;  // a mode of 000 keeps no one but root out
    std::function<void(const fs::path& operations)> block;
    std::function<void(const fs::path& operations)> lift;
  } cases[] = {
      {"unlistable by its mode", true,
       [](const fs::path& operations) { fs::permissions(operations, fs::perms::none); },
       [](const fs::path& operations) { fs::permissions(operations, fs::perms::owner_all); }},
      {"a file where the folder was", false,
       [](const fs::path& operations) {
         fs::rename(operations, operations.string() + ".aside");
         testing::writeFile(operations, "not a folder\n");
       },
       [](const fs::path& operations) {
         fs::remove(operations);
         fs::rename(operations.string() + ".aside", operations);
       }},
  };
  int index = 0;
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string(row.name));
    const std::string tag = std::to_string(++index);
    if (row.needsPermissions && ::geteuid() == 0) continue;
    const SkillEntry skill = addPersonalSkill("mine-" + tag);
    const SkillEntry other = addPersonalSkill("other-" + tag);
    const ProjectRegistration project = registerProject("app-" + tag);
    const LumarcService facade = service();
    const StoredDeploymentPlan applied = plan(facade, project, skill);
    facade.approve(applied.id(), applied.plan.digest);
    facade.apply(applied.id(), applied.plan.digest);
    const StoredDeploymentPlan waiting = plan(facade, project, other);
    facade.approve(waiting.id(), waiting.plan.digest);
    const fs::path operations = facade.paths().operationsRoot();
    row.block(operations);

    const std::string refused = "RECOVERY_REQUIRED|操作记录文件夹现在无法读取：" + operations.string();
    EXPECT_EQ(outcomeOf([&] { facade.recoverPendingOperations(); }), refused);
    EXPECT_EQ(outcomeOf([&] { facade.discardPlan(waiting.id(), waiting.plan.digest); }), refused);
    EXPECT_EQ(facade.plan(waiting.id()).approvalState, DeploymentApprovalState::approved);
    EXPECT_TRUE(fs::exists(waiting.stagingPath));

    row.lift(operations);
    EXPECT_EQ(outcomeOf([&] { facade.recoverPendingOperations(); }), "ok");
    EXPECT_EQ(outcomeOf([&] { facade.discardPlan(waiting.id(), waiting.plan.digest); }), "ok");
  }
}

TEST_F(PlanDiscardTest, WhatADiscardCutShortLeftIsRemovedByTheNextRecovery) {
  const SkillEntry skill = addPersonalSkill("mine");
  const ProjectRegistration project = registerProject("app");
  const LumarcService facade = service();
  const StoredDeploymentPlan kept = plan(facade, project, skill);
  // A discard that died after its move: the plan's folder under the discarded name, record and all.
  const StoredDeploymentPlan cut = plan(facade, project, skill);
  const fs::path plans = dataRoot / "plans";
  const fs::path leftover = plans / (".discarded-" + cut.id().string());
  fs::rename(plans / cut.id().string(), leftover);
  // A link under such a name goes without what it points to; names that are no plan's are not ours.
  const fs::path elsewhere = temp / "elsewhere";
  fs::create_directories(elsewhere / "inside");
  const fs::path linked = plans / (".discarded-" + Uuid::random().string());
  fs::create_directory_symlink(elsewhere, linked);
  const fs::path foreign = plans / ".discarded-notes";
  fs::create_directories(foreign);

  facade.recoverPendingOperations();
  EXPECT_FALSE(fs::exists(fs::symlink_status(leftover)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(linked)));
  EXPECT_TRUE(fs::exists(elsewhere / "inside"));
  EXPECT_TRUE(fs::exists(foreign));
  EXPECT_EQ(facade.plan(kept.id()).approvalState, DeploymentApprovalState::pending);
}

}  // namespace
}  // namespace lumarc
