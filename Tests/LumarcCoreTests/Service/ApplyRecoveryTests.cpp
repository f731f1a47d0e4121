/*
 * Checks what an apply leaves behind when it did not end normally, once recovery or a rollback has
 * run over the same data root. One test finishes the file transaction without the facade, so the
 * plan stays unmarked; one rolls a finished apply back and compares project trees; one kills a
 * forked process during the apply. The killed apply may end in two ways only: the full tree with
 * the plan marked applied, or the old tree with the plan still approved, so that it can be applied
 * again.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/TreeSnapshot.hpp"

// What start-up recovery and rollback leave behind an apply through the facade that did not end normally.

namespace lumarc {
namespace {

using testing::outcomeOf;
using testing::ServiceWorld;
using testing::TreeSnapshot;
namespace fs = std::filesystem;

class ApplyRecoveryTest : public ServiceWorld {
 protected:
  // Built on the operations and versions folders of the same runtime paths, so that the facade's
  // recovery finds a transaction run here directly.
  FileTransactionExecutor executor() const {
    return FileTransactionExecutor(paths().operationsRoot(), paths().versionsRoot());
  }
};

TEST_F(ApplyRecoveryTest, AFinishedTransactionWhosePlanWasNeverMarkedIsMarkedAppliedAtRecovery) {
  const SkillEntry skill = addPersonalSkill("mine");
  const ProjectRegistration project = registerProject("app");
  const LumarcService facade = service();
  const StoredDeploymentPlan stored = approvedPlan(facade, project.id, {skill.id});
  // The process died right after the transaction finished, before the plan was marked.
  const TransactionResult transaction = executor().apply(stored.plan, stored.stagingPath);

  facade.recoverPendingOperations();
  const StoredDeploymentPlan recovered = facade.plan(stored.id());
  EXPECT_EQ(recovered.approvalState, DeploymentApprovalState::applied);
  EXPECT_EQ(recovered.operationID, transaction.operationID);
  // Recovery must also close the plan: with the right digest and an earlier approval, a second
  // apply is still refused.
  EXPECT_EQ(testing::codeThrownBy([&] { facade.apply(stored.id(), stored.plan.digest); }), "PLAN_ALREADY_APPLIED");
}

TEST_F(ApplyRecoveryTest, RollbackRemovesTheFoldersTheApplyCreatedOnceTheyAreEmpty) {
  const SkillEntry skill = addPersonalSkill("mine");
  // The rows differ in how much of .agents/skills/mine exists beforehand: none of it, the outer
  // folder, or both outer folders with a file inside. Rollback may take away only the part the
  // apply added.
  const struct {
    const char* name;
    std::vector<std::string> foldersBefore;
    std::vector<std::string> filesBefore;
  } rows[] = {
      {"nothing there", {}, {}},
      {"an empty .agents of the user's", {".agents"}, {}},
      {"a note of the user's in .agents/skills", {}, {".agents/skills/NOTES.md"}},
  };
  int index = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const ProjectRegistration project = registerProject("app" + std::to_string(index++));
    const fs::path folder = project.canonicalPath;
    for (const std::string& path : row.foldersBefore) fs::create_directories(folder / path);
    for (const std::string& path : row.filesBefore) testing::writeFile(folder / path, "mine\n");
    // Taken after the user's folders and files are in place and before the plan is made, so it is
    // exactly the state the rollback has to restore.
    const TreeSnapshot before = TreeSnapshot::of(folder);

    const LumarcService facade = service();
    const StoredDeploymentPlan stored = approvedPlan(facade, project.id, {skill.id});
    const ApplyServiceResult applied = facade.apply(stored.id(), stored.plan.digest);
    // Without this check an apply that wrote nothing would pass the comparison below.
    ASSERT_TRUE(fs::exists(folder / ".agents/skills/mine/SKILL.md"));
    facade.rollback(applied.operationID);
    EXPECT_EQ(TreeSnapshot::of(folder), before);
  }
}

// The journal of the project's apply, if one was written.
std::optional<FileTransactionJournal> journalOf(const FileTransactionExecutor& executor, const fs::path& operations,
                                                const Uuid& planID) {
  // The parent polls while the child is still starting, so the operations folder may not be there
  // yet.
  if (!fs::exists(operations)) return std::nullopt;
  for (const auto& entry : fs::directory_iterator(operations)) {
    const std::optional<Uuid> id = Uuid::parse(entry.path().filename().string());
    if (!id) continue;
    try {
      FileTransactionJournal journal = executor.loadJournal(*id);
      // The data root is shared by the reference apply and all earlier runs, so their journals lie
      // here too; only the plan's id tells this run's journal apart.
      if (journal.planID == planID) return journal;
    } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch) not written far enough yet
    }
  }
  return std::nullopt;
}

TEST_F(ApplyRecoveryTest, AnApplyKilledAtARandomMomentEndsAppliedOrRetryableAfterRecovery) {
  std::vector<std::string> skills;
  for (int index = 0; index < 24; ++index) {
    // Each skill gets 4096 bytes of its own letter, 'a' to 'x' for the 24 of them, so content that
    // ended up under the wrong skill would show in the tree.
    skills.push_back(addPersonalSkill("skill" + std::to_string(index), std::string(4096, 'a' + index % 26)).id);
  }
  // The project as a finished apply leaves it.
  const ProjectRegistration reference = registerProject("reference");
  {
    const LumarcService facade = service();
    const StoredDeploymentPlan stored = approvedPlan(facade, reference.id, skills);
    facade.apply(stored.id(), stored.plan.digest);
  }
  const TreeSnapshot appliedTree = TreeSnapshot::of(reference.canonicalPath);

  // A new seed for each execution varies the moments; the trace prints it so that a failing draw
  // of waits can be repeated, though the scheduling of the two processes cannot.
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  for (int run = 0; run < 20; ++run) {
    const ProjectRegistration project = registerProject("run" + std::to_string(run));
    const fs::path folder = project.canonicalPath;
    const TreeSnapshot before = TreeSnapshot::of(folder);
    // Planned and approved in the parent before the fork, so the parent knows the id to look for
    // and the child does nothing but apply.
    const StoredDeploymentPlan stored = approvedPlan(service(), project.id, skills);
    // Up to the step count of the plan: most kills land inside the transaction, some before or after it.
    const int steps = static_cast<int>(stored.plan.changes.size());
    // -1 skips the polling, so the kill may come before any journal exists; 0 waits for the
    // journal alone; a higher number waits until that many steps have left the pending state.
    const int waitForSteps = std::uniform_int_distribution<int>(-1, steps)(random);
    const int extraMicroseconds = std::uniform_int_distribution<int>(0, 4000)(random);
    const std::string moment =
        "run " + std::to_string(run) + ": " + std::to_string(waitForSteps) + " steps, " +
        std::to_string(extraMicroseconds) + " µs";

    // A real process is needed because SIGKILL runs no destructors or handlers. The child leaves
    // through _exit, so it never returns into the test or runs the fixture's cleanup on folders
    // the parent still uses.
    const pid_t child = ::fork();
    if (child == 0) {
      try {
        service().apply(stored.id(), stored.plan.digest);
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    ASSERT_GT(child, 0);
    bool reaped = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (waitForSteps >= 0 && std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      // With WNOHANG this returns the child's id only once it has ended, and reaps it as well. The
      // flag then keeps the code below from signalling an id that the system may have given to
      // another process.
      if (::waitpid(child, &status, WNOHANG) == child) {
        reaped = true;
        break;
      }
      const auto journal = journalOf(executor(), dataRoot / "operations", stored.id());
      if (journal) {
        int done = 0;
        for (const FileTransactionStep& step : journal->steps) done += step.state != FileTransactionStepState::pending;
        // With waitForSteps 3, two steps past pending keep the loop going and the third ends it. A
        // journal already finished ends it too, whatever the count.
        if (done >= waitForSteps || !journal->state.isUnfinished()) break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!reaped) {
      std::this_thread::sleep_for(std::chrono::microseconds(extraMicroseconds));
      ::kill(child, SIGKILL);
      int status = 0;
      ::waitpid(child, &status, 0);
    }

    const LumarcService facade = service();
    facade.recoverPendingOperations();
    const TreeSnapshot recovered = TreeSnapshot::of(folder);
    const StoredDeploymentPlan plan = facade.plan(stored.id());
    // The run's tree is compared with the reference project's, which works because both got the
    // same 24 skills by the same kind of plan. Anything between the two trees, such as half of the
    // skills, falls to the other branch and fails there.
    if (recovered == appliedTree) {
      EXPECT_EQ(plan.approvalState, DeploymentApprovalState::applied) << moment;
    } else {
      EXPECT_EQ(recovered, before) << moment;
      // Not stuck: the same approved plan applies now.
      ASSERT_EQ(plan.approvalState, DeploymentApprovalState::approved) << moment;
      EXPECT_EQ(outcomeOf([&] { facade.apply(stored.id(), stored.plan.digest); }), "ok") << moment;
      EXPECT_EQ(TreeSnapshot::of(folder), appliedTree) << moment;
    }
  }
}

}  // namespace
}  // namespace lumarc
