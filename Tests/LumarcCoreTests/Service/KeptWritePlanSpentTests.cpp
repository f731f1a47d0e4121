// "保留现状" ends the operation of an approved plan that had started writing: the plan is spent, as after an
// apply that finished. Left waiting, it would be listed as a plan to approve whose card says nothing was
// written, while part of it stays on disk as the program's.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"

namespace lumarc {
namespace {

using testing::readFile;
using testing::writeFile;
namespace fs = std::filesystem;

// A project with two skills to copy for both hosts, and an approved plan copying them.
struct Machine : testing::ServiceWorld {
  void TestBody() override {}

  Machine() {
    const ProjectRegistration project = registerProject("app", {"codex", "claude-code"});
    projectID = project.id;
    folder = project.canonicalPath;
    skills = {addPersonalSkill("first").id, addPersonalSkill("second").id};
  }

  using ServiceWorld::dataRoot;
  using ServiceWorld::facade;

  StoredDeploymentPlan approved(const std::vector<std::string>& selection) {
    return approvedPlan(facade(), projectID, selection);
  }

  // The start-up's recovery; the operations it leaves to the user.
  std::vector<Uuid> recover() { return testing::conflictedAtStartUp(facade(), dataRoot); }

  bool waiting(const Uuid& planID) {
    const std::vector<StoredDeploymentPlan> plans = facade().pendingPlans();
    return std::any_of(plans.begin(), plans.end(),
                       [&](const StoredDeploymentPlan& plan) { return plan.id() == planID; });
  }

  Uuid projectID;
  fs::path folder;
  std::vector<std::string> skills;
};

// A machine whose apply was cut, a written skill folder edited after, and the files kept at the conflict the
// start-up met.
struct Kept {
  std::unique_ptr<Machine> machine;
  StoredDeploymentPlan plan;
  Uuid operationID;
};

// The first cut of the apply that leaves such a conflict; nothing when none does.
std::optional<Kept> keptAtFirstConflict() {
  const std::uint64_t count = [] {
    Machine twin;
    const StoredDeploymentPlan stored = twin.approved(twin.skills);
    const auto counter = FaultInjector::counting();
    twin.facade(FileManager(counter)).apply(stored.id(), stored.plan.digest);
    return counter->operationCount();
  }();
  for (std::uint64_t cut = 1; cut <= count; ++cut) {
    auto machine = std::make_unique<Machine>();
    const StoredDeploymentPlan stored = machine->approved(machine->skills);
    EXPECT_THROW(
        machine->facade(FileManager(FaultInjector::crashingAt(cut))).apply(stored.id(), stored.plan.digest),
        SimulatedCrash);
    const fs::path written = machine->folder / ".claude/skills/first/SKILL.md";
    if (!fs::exists(written)) continue;
    writeFile(written, readFile(written) + "My note.\n");
    const std::vector<Uuid> conflicted = machine->recover();
    if (conflicted.empty()) continue;
    EXPECT_TRUE(machine->waiting(stored.id())) << "before the choice the plan waits on it";
    machine->facade().keepFilesAsTheyAre(conflicted.front());
    return Kept{std::move(machine), stored, conflicted.front()};
  }
  return std::nullopt;
}

TEST(KeptWritePlan, KeepingTheFilesSpendsThePlanAndTheNextPlanApplies) {
  const std::optional<Kept> kept = keptAtFirstConflict();
  ASSERT_TRUE(kept) << "no cut left a conflict to keep";
  Machine& machine = *kept->machine;
  const StoredDeploymentPlan after = machine.facade().plan(kept->plan.id());
  EXPECT_EQ(after.approvalState, DeploymentApprovalState::applied);
  EXPECT_EQ(after.operationID, kept->operationID);
  EXPECT_FALSE(machine.waiting(kept->plan.id()));
  // The next plan the user makes, without the skill whose folder the user edited, is made and applied.
  const StoredDeploymentPlan next = machine.approved({machine.skills[1]});
  EXPECT_NO_THROW(machine.facade().apply(next.id(), next.plan.digest));
  EXPECT_TRUE(fs::exists(machine.folder / ".claude/skills/second/SKILL.md"));
  EXPECT_TRUE(fs::exists(machine.folder / ".claude/skills/first/SKILL.md"))
      << "the user's edited folder stays";
}

// A plan whose operation an earlier version kept without spending the plan is spent by the start-up's marking
// of finished applies, and leaves the plans waiting for approval.
TEST(KeptWritePlan, AKeptOperationsPlanLeftWaitingIsSpentAtStartUp) {
  const std::optional<Kept> kept = keptAtFirstConflict();
  ASSERT_TRUE(kept) << "no cut left a conflict to keep";
  Machine& machine = *kept->machine;
  // The plan record as an earlier version left it: still approved, no operation.
  const fs::path record = machine.dataRoot / "plans" / kept->plan.id().string() / "plan.json";
  nlohmann::json json = nlohmann::json::parse(readFile(record));
  json["approvalState"] = "approved";
  json.erase("operationID");
  writeFile(record, json.dump(2));
  ASSERT_TRUE(machine.waiting(kept->plan.id()));

  EXPECT_TRUE(machine.recover().empty());
  EXPECT_FALSE(machine.waiting(kept->plan.id()));
  EXPECT_EQ(machine.facade().plan(kept->plan.id()).operationID, kept->operationID);
}

}  // namespace
}  // namespace lumarc
