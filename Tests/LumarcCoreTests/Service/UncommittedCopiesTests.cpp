#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Support/DataRootLock.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"

// Nothing the program stages or leaves behind is committed with a project: an apply cut at every file
// operation, in a git project that ignores `.mcp.json`, leaves nothing of the program's that `git status`
// shows, neither before the start-up's recovery nor after it; copies an ended operation could not remove go
// at the next start-up or at the next apply in that project.

namespace lumarc {
namespace {

using testing::readFile;
using testing::writeFile;
namespace fs = std::filesystem;

std::string run(const std::string& command) {
  std::string output;
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return "popen failed";
  char buffer[512];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, got);
  return output;
}

std::string git(const fs::path& folder, const std::string& arguments) {
  return run("GIT_CONFIG_NOSYSTEM=1 git -c user.name=t -c user.email=t@example.com -c init.defaultBranch=main -C '" +
             folder.string() + "' " + arguments + " 2>&1");
}

// The lines `git status` shows that are not one of the files the plan meant to change.
std::vector<std::string> strangersInStatus(const fs::path& project, const std::vector<std::string>& targets) {
  std::vector<std::string> strangers;
  std::istringstream lines(git(project, "status --porcelain --untracked-files=all"));
  for (std::string line; std::getline(lines, line);) {
    const std::string path = line.size() > 3 ? line.substr(3) : line;
    if (std::find(targets.begin(), targets.end(), path) == targets.end()) strangers.push_back(line);
  }
  return strangers;
}

struct Machine : testing::ServiceWorld {
  void TestBody() override {}
  using ServiceWorld::dataRoot;
  using ServiceWorld::facade;
  using ServiceWorld::home;
  using ServiceWorld::registerProject;
  using ServiceWorld::temp;
  fs::path project;
  std::optional<Uuid> projectID;
};

MCPConfigurationDraft projectDraft(const std::string& name) { return testing::claudeCodeProjectDraft(name); }

// A project under git whose `.gitignore` names `.mcp.json` (it holds a token), with the user's own files
// committed.
void makeRepository(Machine& machine, const std::vector<std::string>& agents) {
  const ProjectRegistration registration = machine.registerProject("app", agents);
  machine.project = registration.canonicalPath;
  machine.projectID = registration.id;
  writeFile(machine.project / ".gitignore", ".mcp.json\n");
  writeFile(machine.project / ".mcp.json",
            R"({"mcpServers": {"mine": {"command": "/usr/bin/mine", "env": {"TOKEN": "sk-live-0123456789abcdef"}}}})");
  writeFile(machine.project / "AGENTS.md", "# My own rules\n");
  git(machine.project, "init -q");
  git(machine.project, "add -A");
  git(machine.project, "commit -q -m start");
}

struct Scenario {
  const char* name;
  std::function<StoredDeploymentPlan(Machine&, const LumarcService&)> plan;
  std::vector<std::string> targets;  // the files the plan changes, as `git status` names them
};

StoredDeploymentPlan approved(const LumarcService& facade, const StoredDeploymentPlan& stored) {
  return facade.approve(stored.id(), stored.plan.digest);
}

const Scenario kProjectMCP{
    "a project MCP add into the user's .mcp.json",
    [](Machine& machine, const LumarcService& facade) {
      if (!machine.projectID) makeRepository(machine, {"claude-code"});
      return approved(facade, facade.makeMCPConfigPlan(*machine.projectID, projectDraft("docs"), std::nullopt,
                                                       false, false));
    },
    {},
};

const Scenario kRulesUpdate{
    "a rules update of AGENTS.md and CLAUDE.md",
    [](Machine& machine, const LumarcService& facade) {
      if (!machine.projectID) {
        makeRepository(machine, {"codex", "claude-code"});
        const StoredDeploymentPlan first = approved(
            facade, facade.makePlan(*machine.projectID, {}, {"base-zh"}, std::nullopt, "project-rules",
                                    SkillInstallMethod::copy));
        facade.apply(first.id(), first.plan.digest);
        git(machine.project, "add -A");
        git(machine.project, "commit -q -m rules");
      }
      return approved(facade, facade.makePlan(*machine.projectID, {}, {"base-zh", "engineering"}, std::nullopt,
                                              "project-rules", SkillInstallMethod::copy));
    },
    {"AGENTS.md", "CLAUDE.md"},
};

std::uint64_t operationsOf(const Scenario& scenario) {
  Machine machine;
  const StoredDeploymentPlan stored = scenario.plan(machine, machine.facade());
  const auto counter = FaultInjector::counting();
  machine.facade(FileManager(counter)).apply(stored.id(), stored.plan.digest);
  return counter->operationCount();
}

TEST(UncommittedCopies, EveryCutOfAnApplyLeavesNothingOfTheProgramsThatGitShows) {
  for (const Scenario* scenario : {&kProjectMCP, &kRulesUpdate}) {
    const std::uint64_t count = operationsOf(*scenario);
    ASSERT_GT(count, 5u);
    std::uint64_t cutsWithCopies = 0;
    for (std::uint64_t cut = 1; cut <= count; ++cut) {
      SCOPED_TRACE(std::string(scenario->name) + ", cut at operation " + std::to_string(cut));
      Machine machine;
      const StoredDeploymentPlan stored = scenario->plan(machine, machine.facade());
      EXPECT_THROW(machine.facade(FileManager(FaultInjector::crashingAt(cut))).apply(stored.id(), stored.plan.digest),
                   SimulatedCrash);
      cutsWithCopies += fs::exists(machine.project / ".lumarc");
      // What a `git add -A` would take right after the crash, and after the start-up.
      EXPECT_EQ(strangersInStatus(machine.project, scenario->targets), std::vector<std::string>{});
      {
        const DataRootLock held(machine.dataRoot);
        EXPECT_TRUE(machine.facade().recover(held).transactions.failures.empty());
      }
      EXPECT_EQ(strangersInStatus(machine.project, scenario->targets), std::vector<std::string>{});
      EXPECT_FALSE(fs::exists(machine.project / ".lumarc"));
    }
    EXPECT_GT(cutsWithCopies, 0u) << scenario->name << ": no cut leaves a copy";
  }
}

// What lies in a holding folder, by name; and whether its mark is there, whole.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}
bool marked(const fs::path& holding) {
  return fs::is_regular_file(holding / ".gitignore") && readFile(holding / ".gitignore") == "*\n";
}

// An MCP write that stages a copy of a file in the holding folder beside it: the project's `.mcp.json`, or
// Claude Code's configuration in the home. `name` is the server's.
struct HoldingPlace {
  const char* name;
  std::function<StoredDeploymentPlan(Machine&, const LumarcService&, const std::string& name)> plan;
  std::function<fs::path(const Machine&)> holding;
};

const HoldingPlace kHoldingPlaces[] = {
    {"the project's .mcp.json",
     [](Machine& machine, const LumarcService& facade, const std::string& name) {
       if (!machine.projectID) makeRepository(machine, {"claude-code"});
       return approved(facade, facade.makeMCPConfigPlan(*machine.projectID, projectDraft(name), std::nullopt,
                                                        false, false));
     },
     [](const Machine& machine) { return machine.project / ".lumarc"; }},
    {"Claude Code's configuration in the home",
     [](Machine&, const LumarcService& facade, const std::string& name) {
       MCPConfigurationDraft draft = testing::claudeCodeDocsDraft();
       draft.name = name;
       return approved(facade, facade.makeMCPConfigPlan(std::nullopt, draft, std::nullopt, false, false));
     },
     [](const Machine& machine) { return machine.home / ".claude/.lumarc"; }},
};

// The program's holding folder stays its own until it is gone: a start-up that finishes or undoes a cut MCP
// write while the folder above refuses the holding folder's removal (a read-only project folder) leaves it
// with its mark, so that it is never taken for a `.lumarc` of the user's: the next cut write's copy in it, the
// user's token included, is never seen by git, and the folder goes once the removal is let through.
TEST(UncommittedCopies, AHoldingFolderKeepsItsMarkUntilItIsGone) {
  for (const HoldingPlace& place : kHoldingPlaces) {
    std::uint64_t count = 0;
    {
      Machine machine;
      const StoredDeploymentPlan stored = place.plan(machine, machine.facade(), "docs");
      const auto counter = FaultInjector::counting();
      machine.facade(FileManager(counter)).apply(stored.id(), stored.plan.digest);
      count = counter->operationCount();
    }
    ASSERT_GT(count, 5u);
    std::uint64_t cutsThatLeftTheFolder = 0;
    for (std::uint64_t cut = 1; cut <= count; ++cut) {
      SCOPED_TRACE(std::string(place.name) + ", cut at operation " + std::to_string(cut));
      Machine machine;
      const StoredDeploymentPlan first = place.plan(machine, machine.facade(), "docs");
      const fs::path holding = place.holding(machine);
      EXPECT_THROW(machine.facade(FileManager(FaultInjector::crashingAt(cut))).apply(first.id(), first.plan.digest),
                   SimulatedCrash);
      const auto folderStays = FaultInjector::failingWhere([&](std::string_view operation, const Path& path) {
        return operation == "removeEmptyDirectory" && path.filename() == ".lumarc";
      });
      {
        const DataRootLock held(machine.dataRoot);
        machine.facade(FileManager(folderStays)).recover(held);
      }
      if (!fs::exists(holding)) continue;
      ++cutsThatLeftTheFolder;
      EXPECT_TRUE(marked(holding)) << "the start-up took the mark of a folder it could not remove";
      const StoredDeploymentPlan second = place.plan(machine, machine.facade(), "tools");
      try {
        machine.facade(FileManager(FaultInjector::crashingAt(cut))).apply(second.id(), second.plan.digest);
      } catch (const SimulatedCrash&) {
      }
      if (fs::exists(holding) && !namesIn(holding).empty()) {
        EXPECT_TRUE(marked(holding)) << "a copy lies in an unmarked holding folder";
      }
      if (machine.projectID) {
        EXPECT_EQ(strangersInStatus(machine.project, {}), std::vector<std::string>{});
      }
      {
        const DataRootLock held(machine.dataRoot);
        EXPECT_TRUE(machine.facade().recover(held).transactions.failures.empty());
      }
      EXPECT_FALSE(fs::exists(holding));
    }
    EXPECT_GT(cutsThatLeftTheFolder, 0u) << place.name << ": no start-up met the holding folder";
  }
}

// A holding folder a start-up could not remove (the folder above refused it) and left marked, holding nothing
// but its mark, goes at the next start-up that may remove it, with no apply between.
TEST(UncommittedCopies, AMarkedHoldingFolderLeftEmptyGoesAtTheNextStartUp) {
  for (const HoldingPlace& place : kHoldingPlaces) {
    std::uint64_t count = 0;
    {
      Machine machine;
      const StoredDeploymentPlan stored = place.plan(machine, machine.facade(), "docs");
      const auto counter = FaultInjector::counting();
      machine.facade(FileManager(counter)).apply(stored.id(), stored.plan.digest);
      count = counter->operationCount();
    }
    std::uint64_t leftEmpty = 0;
    for (std::uint64_t cut = 1; cut <= count; ++cut) {
      SCOPED_TRACE(std::string(place.name) + ", cut at operation " + std::to_string(cut));
      Machine machine;
      const StoredDeploymentPlan first = place.plan(machine, machine.facade(), "docs");
      const fs::path holding = place.holding(machine);
      EXPECT_THROW(machine.facade(FileManager(FaultInjector::crashingAt(cut))).apply(first.id(), first.plan.digest),
                   SimulatedCrash);
      const auto folderStays = FaultInjector::failingWhere([&](std::string_view operation, const Path& path) {
        return operation == "removeEmptyDirectory" && path.filename() == ".lumarc";
      });
      {
        const DataRootLock held(machine.dataRoot);
        machine.facade(FileManager(folderStays)).recover(held);
      }
      if (!fs::exists(holding) || namesIn(holding) != std::vector<std::string>{".gitignore"}) continue;
      ++leftEmpty;
      EXPECT_TRUE(testing::conflictedAtStartUp(machine.facade(), machine.dataRoot).empty());
      EXPECT_FALSE(fs::exists(holding)) << "an empty holding folder stays until the next apply";
      if (machine.projectID) {
        EXPECT_EQ(strangersInStatus(machine.project, {}), std::vector<std::string>{});
      }
    }
    EXPECT_GT(leftEmpty, 0u) << place.name << ": no start-up left the folder empty";
  }
}

// "放回原内容" keeps what the user wrote since in a copy that git never sees: in the holding folder beside the
// file (`AGENTS.md.current-<id>` beside `AGENTS.md` was staged with `git add -A`), which stays, marked, while
// the copy is there, through later start-ups and writes.
TEST(UncommittedCopies, TheCopyOfTheUsersEditThatPuttingTheOriginalBackKeepsIsIgnoredByGit) {
  const struct {
    const Scenario* scenario;
    const char* edited;
    const char* edit;
  } row{&kRulesUpdate, "AGENTS.md", "Edited by hand.\n"};
  {
    const std::uint64_t count = operationsOf(*row.scenario);
    std::uint64_t conflicts = 0;
    for (std::uint64_t cut = 1; cut < count; ++cut) {
      SCOPED_TRACE(std::string(row.scenario->name) + ", cut at operation " + std::to_string(cut));
      Machine machine;
      const StoredDeploymentPlan plan = row.scenario->plan(machine, machine.facade());
      const fs::path edited = machine.project / row.edited;
      const std::string before = readFile(edited);
      EXPECT_THROW(machine.facade(FileManager(FaultInjector::crashingAt(cut))).apply(plan.id(), plan.plan.digest),
                   SimulatedCrash);
      if (readFile(edited) == before) continue;
      writeFile(edited, row.edit);
      const std::vector<Uuid> left = testing::conflictedAtStartUp(machine.facade(), machine.dataRoot);
      if (left.empty()) continue;
      ++conflicts;
      const FileTransactionJournal ended = machine.facade().putOriginalBack(left.front());
      std::optional<fs::path> copy;
      for (const FileTransactionStep& step : ended.steps) {
        if (step.relativePath == row.edited && step.keptCopies) copy = step.keptCopies->back();
      }
      ASSERT_TRUE(copy);
      EXPECT_EQ(copy->parent_path(), machine.project / ".lumarc");
      EXPECT_EQ(readFile(*copy), row.edit);
      EXPECT_EQ(strangersInStatus(machine.project, row.scenario->targets), std::vector<std::string>{});
      // The next start-up and a later write there leave the copy where the sentence named it, still ignored.
      EXPECT_TRUE(testing::conflictedAtStartUp(machine.facade(), machine.dataRoot).empty());
      const StoredDeploymentPlan later = row.scenario->plan(machine, machine.facade());
      machine.facade().apply(later.id(), later.plan.digest);
      EXPECT_EQ(readFile(*copy), row.edit);
      EXPECT_TRUE(marked(machine.project / ".lumarc"));
      EXPECT_EQ(strangersInStatus(machine.project, row.scenario->targets), std::vector<std::string>{});
    }
    EXPECT_GT(conflicts, 0u) << row.scenario->name << ": no cut leaves a conflict";
  }
}

// A rules update cut between its steps, then the user's edit of AGENTS.md, and "保留现状" with every removal in
// the holding folder refused: `next` is given the machine and the ended journal while the copies still stand.
void withCopiesAnEndedOperationLeft(const std::function<void(Machine&, const FileTransactionJournal&)>& next) {
  std::optional<Uuid> conflicted;
  const std::uint64_t count = operationsOf(kRulesUpdate);
  for (std::uint64_t cut = 1; !conflicted && cut < count; ++cut) {
    Machine attempt;
    const StoredDeploymentPlan plan = kRulesUpdate.plan(attempt, attempt.facade());
    const fs::path agents = attempt.project / "AGENTS.md";
    const std::string original = readFile(agents);
    EXPECT_THROW(attempt.facade(FileManager(FaultInjector::crashingAt(cut))).apply(plan.id(), plan.plan.digest),
                 SimulatedCrash);
    if (readFile(agents) == original) continue;
    writeFile(agents, "Edited by hand.\n" + readFile(agents));
    const std::vector<Uuid> left = testing::conflictedAtStartUp(attempt.facade(), attempt.dataRoot);
    if (left.empty()) continue;
    conflicted = left.front();
    SCOPED_TRACE("cut at operation " + std::to_string(cut));
    const auto refused = FaultInjector::failingWhere([](std::string_view, const Path& path) {
      return path.string().find("/.lumarc/") != std::string::npos;
    });
    const LumarcService blocked = attempt.facade(FileManager(refused));
    const FileTransactionJournal ended = blocked.keepFilesAsTheyAre(*conflicted);
    const std::vector<Path> standing = blocked.copiesLeftBeside(ended);
    ASSERT_FALSE(standing.empty());
    // In the holding folder beside each target: the project's, or the state folder's under the data root.
    for (const Path& copy : standing) EXPECT_EQ(copy.parent_path().filename(), ".lumarc") << copy;
    EXPECT_EQ(strangersInStatus(attempt.project, kRulesUpdate.targets), std::vector<std::string>{});
    next(attempt, ended);
    EXPECT_FALSE(fs::exists(attempt.project / ".lumarc"));
    EXPECT_TRUE(attempt.facade().copiesLeftBeside(ended).empty());
    EXPECT_FALSE(fs::exists(attempt.dataRoot / "operations" / conflicted->string() /
                            std::string(FileTransactionExecutor::kCopiesLeftMarkName)));
  }
  EXPECT_TRUE(conflicted) << "no cut leaves a conflict";
}

// A copy the file system would not let "保留现状" delete is named while it stands and goes at the next start-up
// once the obstacle is lifted: nothing of the program's stays in the project.
TEST(UncommittedCopies, ACopyAnEndedOperationCouldNotRemoveGoesAtTheNextStartUp) {
  withCopiesAnEndedOperationLeft([](Machine& machine, const FileTransactionJournal&) {
    EXPECT_TRUE(testing::conflictedAtStartUp(machine.facade(), machine.dataRoot).empty());
  });
}

// The same copies go at the next apply in that project, before it stages its own, with no start-up between.
TEST(UncommittedCopies, ACopyAnEndedOperationCouldNotRemoveGoesAtTheNextApplyThere) {
  withCopiesAnEndedOperationLeft([](Machine& machine, const FileTransactionJournal&) {
    const LumarcService facade = machine.facade();
    const StoredDeploymentPlan later = approved(
        facade, facade.makePlan(*machine.projectID, {}, {"engineering"}, std::nullopt, "project-rules",
                                SkillInstallMethod::copy));
    facade.apply(later.id(), later.plan.digest);
  });
}

}  // namespace
}  // namespace lumarc
