#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Support/DataRootLock.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"

// One table: an apply through the facade cut at every file operation of its transaction in turn, then a third
// party's write of the file the apply changed (Claude Code starting: a fresh ~/.claude.json where none is
// there, else its routine rewrite; or the user's edit of AGENTS.md), then recovery twice and the start-up's
// recovery. At every cut the user's content is at the target, and the entry ends owned (the apply finished)
// or absent with a new plan for it applying cleanly (rolled back). Where a target was changed between a real
// move and recovery, the conflict is left for the user: each choice is a row.

namespace lumarc {
namespace {

using testing::outcomeOf;
using testing::readFile;
using testing::writeFile;
namespace fs = std::filesystem;

// A fresh machine per cut (homes, data root, projects), as the fixture builds one.
struct Machine : testing::ServiceWorld {
  void TestBody() override {}

  using ServiceWorld::approvedPlan;
  using ServiceWorld::dataRoot;
  using ServiceWorld::home;
  using ServiceWorld::registerProject;
  using ServiceWorld::temp;

  std::optional<Uuid> projectID;  // the project a scenario registered

  using ServiceWorld::facade;
};

// One kind of apply: how to prepare it on a fresh machine, the file it changes, what a third party does to that
// file afterwards, whether the user's content is there, and whether the apply's entry is there.
struct Scenario {
  const char* name;
  std::function<StoredDeploymentPlan(Machine&, const LumarcService&)> plan;
  std::function<fs::path(Machine&)> target;
  std::function<void(const fs::path&)> thirdParty;
  std::function<bool(const std::string&)> holdsUsersContent;
  std::function<bool(const std::string&)> holdsEntry;
};

const Scenario kClaudeCodeMCPAdd{
    "a Claude Code MCP add, then Claude Code starting",
    [](Machine& machine, const LumarcService& facade) {
      if (!fs::exists(machine.home / ".claude/.claude.json")) {
        writeFile(machine.home / ".claude/.claude.json",
                  R"({"numStartups": 3, "oauthAccount": {"emailAddress": "me@example.com"},)"
                  R"( "projects": {"/work/app": {"hasTrustDialogAccepted": true}}})",
                  0600);
      }
      const StoredDeploymentPlan stored =
          facade.makeMCPConfigPlan(std::nullopt, testing::claudeCodeDocsDraft(), std::nullopt, false, false);
      return facade.approve(stored.id(), stored.plan.digest);
    },
    [](Machine& machine) { return machine.home / ".claude/.claude.json"; },
    [](const fs::path& file) {
      // Claude Code writes a fresh file when it finds none, else rewrites the one it reads.
      nlohmann::json json = fs::exists(file) ? nlohmann::json::parse(readFile(file))
                                             : nlohmann::json{{"numStartups", 0}, {"installMethod", "unknown"}};
      json["numStartups"] = json.value("numStartups", 0) + 1;
      writeFile(file.string() + ".tmp", json.dump(2), 0600);
      fs::rename(file.string() + ".tmp", file);
    },
    [](const std::string& text) {
      const nlohmann::json json = nlohmann::json::parse(text);
      return json.contains("oauthAccount") && json.contains("projects");
    },
    [](const std::string& text) {
      const nlohmann::json json = nlohmann::json::parse(text);
      return json.contains("mcpServers") && json["mcpServers"].contains("docs");
    },
};

const Scenario kProjectRules{
    "a project apply changing AGENTS.md, then the user's edit",
    [](Machine& machine, const LumarcService& facade) {
      if (!machine.projectID) {
        const ProjectRegistration project = machine.registerProject("app");
        writeFile(fs::path(project.canonicalPath) / "AGENTS.md", "# My own rules\n");
        machine.projectID = project.id;
      }
      return machine.approvedPlan(facade, *machine.projectID, {});
    },
    [](Machine& machine) { return machine.temp / "projects/app/AGENTS.md"; },
    [](const fs::path& file) { writeFile(file, (fs::exists(file) ? readFile(file) : std::string()) + "Edited.\n"); },
    [](const std::string& text) {
      return text.find("# My own rules\n") != std::string::npos && text.find("Edited.\n") != std::string::npos;
    },
    [](const std::string& text) { return text.find("<!-- lumarc:") != std::string::npos; },
};

enum class Choice { none, keep, putBack };

// Recovery as the start-up runs it; the conflicted operations it leaves for the user.
std::vector<Uuid> recover(Machine& machine) {
  const DataRootLock held(machine.dataRoot);
  const RecoveryOutcome outcome = machine.facade().recover(held);
  EXPECT_FALSE(outcome.markingError);
  EXPECT_TRUE(outcome.marking.failures.empty());
  std::vector<Uuid> conflicted;
  for (const RecoveryReport::Failure& failure : outcome.transactions.failures) {
    EXPECT_EQ(outcomeOf([&] { std::rethrow_exception(failure.error); }).substr(0, 17), "ROLLBACK_CONFLICT");
    conflicted.push_back(failure.operationID);
  }
  return conflicted;
}

void runCut(const Scenario& scenario, std::uint64_t cut, Choice choice, int& finished, int& conflicts) {
  Machine machine;
  const StoredDeploymentPlan stored = scenario.plan(machine, machine.facade());
  const fs::path target = scenario.target(machine);
  const std::string original = fs::exists(target) ? readFile(target) : std::string();
  EXPECT_THROW(machine.facade(FileManager(FaultInjector::crashingAt(cut))).apply(stored.id(), stored.plan.digest),
               SimulatedCrash);
  scenario.thirdParty(target);
  const std::string current = readFile(target);

  recover(machine);
  recover(machine);
  const std::vector<Uuid> conflicted = recover(machine);  // the program's start-up
  if (!conflicted.empty()) {
    ++conflicts;
    ASSERT_EQ(conflicted.size(), 1u);
    if (choice == Choice::none) return;  // each choice is a row of its own
    const LumarcService facade = machine.facade();
    if (choice == Choice::keep) {
      facade.keepFilesAsTheyAre(conflicted[0]);
      EXPECT_EQ(readFile(target), current);
    } else {
      facade.putOriginalBack(conflicted[0]);
      EXPECT_EQ(readFile(target), original);
      EXPECT_EQ(readFile(FileTransactionExecutor::currentContentCopy(target, conflicted[0])), current);
    }
    EXPECT_TRUE(recover(machine).empty());
  } else if (choice != Choice::none) {
    return;  // a row of choices only where a conflict is left
  }

  // The user's content: at the target, or (the original put back) beside it, under the copy's name.
  const std::string text = readFile(target);
  const bool putBack = choice == Choice::putBack;
  if (!putBack) {
    EXPECT_TRUE(scenario.holdsUsersContent(text)) << text;
  }
  const LumarcService facade = machine.facade();
  if (facade.plan(stored.id()).approvalState == DeploymentApprovalState::applied) {
    ++finished;
    EXPECT_TRUE(scenario.holdsEntry(text)) << text;
    return;
  }
  if (choice != Choice::keep) {
    EXPECT_FALSE(scenario.holdsEntry(text)) << text;
  }
  // Rolled back (or kept): a new plan for the entry applies cleanly.
  if (choice == Choice::keep && scenario.holdsEntry(text)) return;  // the kept entry is the user's now
  const StoredDeploymentPlan fresh = scenario.plan(machine, facade);
  EXPECT_EQ(outcomeOf([&] { facade.apply(fresh.id(), fresh.plan.digest); }), "ok");
  EXPECT_TRUE(scenario.holdsEntry(readFile(target)));
  if (!putBack) {
    EXPECT_TRUE(scenario.holdsUsersContent(readFile(target)));
  }
}

std::uint64_t transactionOperations(const Scenario& scenario) {
  Machine machine;
  const StoredDeploymentPlan stored = scenario.plan(machine, machine.facade());
  const auto counter = FaultInjector::counting();
  machine.facade(FileManager(counter)).apply(stored.id(), stored.plan.digest);
  return counter->operationCount();
}

TEST(InterruptedApplyTable, EveryCutThenAThirdPartysWriteEndsWithTheUsersContentAtTheTarget) {
  for (const Scenario* scenario : {&kClaudeCodeMCPAdd, &kProjectRules}) {
    const std::uint64_t count = transactionOperations(*scenario);
    ASSERT_GT(count, 5u);
    for (const Choice choice : {Choice::none, Choice::keep, Choice::putBack}) {
      int finished = 0;
      int conflicts = 0;
      for (std::uint64_t cut = 1; cut <= count; ++cut) {
        SCOPED_TRACE(std::string(scenario->name) + ", cut at operation " + std::to_string(cut) + " of " +
                     std::to_string(count) + ", choice " + std::to_string(static_cast<int>(choice)));
        runCut(*scenario, cut, choice, finished, conflicts);
      }
      if (choice == Choice::none) {
        EXPECT_GT(finished, 0) << scenario->name;
        std::cout << "[ table    ] " << scenario->name << ": " << count << " cuts, " << finished << " finished, "
                  << conflicts << " left to the user\n";
      }
    }
  }
}

// A start-up killed at any file operation of its recovery (after it finished or undid the cut write, before it
// said so) leaves the outcome to the next start-up, which names the operation as finished or undone, as an
// uninterrupted start-up does; once shown, no later start-up names it again.
TEST(InterruptedApplyTable, AStartUpKilledWhileItRecoversLeavesTheOutcomeToTheNext) {
  const auto named = [](const RecoveryOutcome& outcome, const Uuid& operationID) {
    for (const std::vector<Uuid>* ended : {&outcome.transactions.finished, &outcome.transactions.recovered}) {
      if (std::find(ended->begin(), ended->end(), operationID) != ended->end()) return true;
    }
    return false;
  };
  for (const Scenario* scenario : {&kClaudeCodeMCPAdd, &kProjectRules}) {
    const std::uint64_t count = transactionOperations(*scenario);
    int rows = 0;
    for (std::uint64_t cut = 1; cut < count; ++cut) {
      bool recoveryCut = true;
      for (std::uint64_t kill = 1; recoveryCut; ++kill) {
        SCOPED_TRACE(std::string(scenario->name) + ", apply cut at operation " + std::to_string(cut) +
                     ", start-up killed at operation " + std::to_string(kill));
        Machine machine;
        const StoredDeploymentPlan stored = scenario->plan(machine, machine.facade());
        EXPECT_THROW(
            machine.facade(FileManager(FaultInjector::crashingAt(cut))).apply(stored.id(), stored.plan.digest),
            SimulatedCrash);
        std::optional<Uuid> operationID;
        if (!fs::exists(machine.dataRoot / "operations")) break;  // cut before anything was recorded
        for (const auto& entry : fs::directory_iterator(machine.dataRoot / "operations")) {
          if (fs::exists(entry.path() / "journal.json")) operationID = Uuid::parse(entry.path().filename().string());
        }
        if (!operationID) break;  // cut before its journal: nothing to recover
        const auto killed = FaultInjector::crashingAt(kill);
        try {
          const DataRootLock held(machine.dataRoot);
          machine.facade(FileManager(killed)).recover(held);
        } catch (const SimulatedCrash&) {
        }
        recoveryCut = killed->crashed();
        if (!recoveryCut) break;
        ++rows;
        RecoveryOutcome next;
        {
          const DataRootLock held(machine.dataRoot);
          next = machine.facade().recover(held);
        }
        ASSERT_TRUE(next.transactions.failures.empty());
        EXPECT_TRUE(named(next, *operationID)) << "the next start-up says nothing of the write";
        machine.facade().recoveryShown(next);
        const DataRootLock held(machine.dataRoot);
        EXPECT_FALSE(named(machine.facade().recover(held), *operationID)) << "said again once shown";
      }
    }
    EXPECT_GT(rows, 0) << scenario->name;
    std::cout << "[ table    ] " << scenario->name << ": " << rows << " start-ups killed while recovering\n";
  }
}

// The operation folders of the data root that hold no journal.
std::vector<fs::path> foldersWithoutJournal(const Machine& machine) {
  std::vector<fs::path> found;
  const fs::path operations = machine.dataRoot / "operations";
  if (!fs::exists(operations)) return found;
  for (const auto& entry : fs::directory_iterator(operations)) {
    if (Uuid::parse(entry.path().filename().string()) && !fs::exists(entry.path() / "journal.json")) {
      found.push_back(entry.path());
    }
  }
  return found;
}

// Another approved plan of the same machine: rules for a project of its own.
StoredDeploymentPlan anotherApprovedPlan(Machine& machine, const LumarcService& facade) {
  const ProjectRegistration other = machine.registerProject("other");
  return machine.approvedPlan(facade, other.id, {});
}

// A cut between making the operation folder and writing its first journal leaves a folder that changed
// nothing: the start-up removes it and says nothing of it, the plan and any other plan can be discarded, and a
// new plan applies.
TEST(InterruptedApplyTable, ACutBeforeTheFirstJournalLeavesNoFolderAndBlocksNoDiscard) {
  for (const Scenario* scenario : {&kClaudeCodeMCPAdd, &kProjectRules}) {
    const std::uint64_t count = transactionOperations(*scenario);
    bool found = false;
    for (std::uint64_t cut = 1; cut <= count && !found; ++cut) {
      Machine machine;
      const StoredDeploymentPlan stored = scenario->plan(machine, machine.facade());
      const StoredDeploymentPlan other = anotherApprovedPlan(machine, machine.facade());
      EXPECT_THROW(machine.facade(FileManager(FaultInjector::crashingAt(cut))).apply(stored.id(), stored.plan.digest),
                   SimulatedCrash);
      if (foldersWithoutJournal(machine).empty()) continue;
      found = true;
      SCOPED_TRACE(std::string(scenario->name) + ", cut at operation " + std::to_string(cut));

      RecoveryOutcome outcome;
      {
        const DataRootLock held(machine.dataRoot);
        outcome = machine.facade().recover(held);
      }
      EXPECT_TRUE(outcome.transactions.failures.empty());
      EXPECT_EQ(outcome.operationFolders.removed.size(), 1u);
      EXPECT_TRUE(outcome.operationFolders.unreadable.empty());
      EXPECT_TRUE(foldersWithoutJournal(machine).empty());

      const LumarcService facade = machine.facade();
      EXPECT_EQ(outcomeOf([&] { facade.discardPlan(other.id(), other.plan.digest); }), "ok");
      EXPECT_EQ(outcomeOf([&] { facade.discardPlan(stored.id(), stored.plan.digest); }), "ok");
      const StoredDeploymentPlan fresh = scenario->plan(machine, facade);
      EXPECT_EQ(outcomeOf([&] { facade.apply(fresh.id(), fresh.plan.digest); }), "ok");
      EXPECT_TRUE(scenario->holdsEntry(readFile(scenario->target(machine))));
    }
    EXPECT_TRUE(found) << scenario->name << ": no cut lands between the folder and its journal";
  }
}

// A journal damaged by anything else (here: garbage in place of an applied one) is named by its folder at
// start-up and left as it is; it names no plan, so every plan can still be discarded, and a new plan applies.
TEST(InterruptedApplyTable, ADamagedJournalIsNamedAtStartUpAndBlocksNoDiscard) {
  Machine machine;
  const LumarcService facade = machine.facade();
  const StoredDeploymentPlan applied = kClaudeCodeMCPAdd.plan(machine, facade);
  const ApplyServiceResult result = facade.apply(applied.id(), applied.plan.digest);
  const fs::path folder = fs::path(result.journalPath).parent_path();
  writeFile(folder / "journal.json", "{\"operationID\": ");
  const StoredDeploymentPlan waiting = anotherApprovedPlan(machine, facade);

  RecoveryOutcome outcome;
  {
    const DataRootLock held(machine.dataRoot);
    outcome = facade.recover(held);
  }
  EXPECT_EQ(outcome.operationFolders.unreadable, std::vector<fs::path>{folder});
  EXPECT_TRUE(outcome.operationFolders.removed.empty());
  EXPECT_TRUE(fs::exists(folder / "journal.json"));

  EXPECT_EQ(outcomeOf([&] { facade.discardPlan(waiting.id(), waiting.plan.digest); }), "ok");
  const StoredDeploymentPlan fresh = kProjectRules.plan(machine, facade);
  EXPECT_EQ(outcomeOf([&] { facade.apply(fresh.id(), fresh.plan.digest); }), "ok");
  EXPECT_EQ(outcomeOf([&] { facade.discardPlan(applied.id(), applied.plan.digest); }).substr(0, 20),
            "PLAN_ALREADY_APPLIED");
}

// A write of a journal or of a plan's record cut short leaves its temporary file beside the record: the
// start-up removes it and keeps the record. A plan record's temporary file younger than a minute may be
// another process's write under way (plans are saved without the lock) and stays.
TEST(InterruptedApplyTable, TemporaryFilesOfCutShortRecordWritesGoAtStartUp) {
  Machine machine;
  const LumarcService facade = machine.facade();
  const StoredDeploymentPlan applied = kClaudeCodeMCPAdd.plan(machine, facade);
  const fs::path operation =
      fs::path(facade.apply(applied.id(), applied.plan.digest).journalPath).parent_path();
  const StoredDeploymentPlan waiting = anotherApprovedPlan(machine, facade);
  const fs::path plans = machine.dataRoot / "plans";
  const std::vector<fs::path> cutShort = {operation / ".journal.json.Ab12Cd.tmp",
                                          plans / applied.id().string() / ".plan.json.Xy34Zw.tmp",
                                          plans / waiting.id().string() / ".plan.json.Qr56St.tmp"};
  for (const fs::path& file : cutShort) {
    writeFile(file, "{\"half\": ");
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::minutes(2));
  }
  const fs::path underWay = plans / waiting.id().string() / ".plan.json.Uv78Wx.tmp";
  writeFile(underWay, "{\"half\": ");

  RecoveryOutcome outcome;
  {
    const DataRootLock held(machine.dataRoot);
    outcome = facade.recover(held);
  }
  for (const fs::path& file : cutShort) EXPECT_FALSE(fs::exists(file)) << file;
  EXPECT_TRUE(fs::exists(underWay));
  EXPECT_TRUE(fs::exists(operation / "journal.json"));
  EXPECT_TRUE(outcome.operationFolders.unreadable.empty());
  EXPECT_EQ(facade.plan(waiting.id()).approvalState, DeploymentApprovalState::approved);
  EXPECT_EQ(facade.plan(applied.id()).approvalState, DeploymentApprovalState::applied);
}

}  // namespace
}  // namespace lumarc
