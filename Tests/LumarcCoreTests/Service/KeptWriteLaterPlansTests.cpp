// A project update cut at every file operation, a third party's edit (of the rules file, or of a skill folder
// the update wrote), and "保留现状" where the start-up's rollback meets the edit. Then every later plan — the
// same selection, one skill, the rules only, nothing — is made and applied, and the last leaves exactly the
// user's files and edits: what the program wrote and still finds as it wrote it is the program's to change or
// remove, whichever records were in force when the update was cut.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Projects/ProjectLockStore.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Support/DataRootLock.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"

namespace lumarc::testing {
namespace {

namespace fs = std::filesystem;

// Every file and link below `folder`, by its path relative to it, with its content or the link's target.
std::map<std::string, std::string> filesBelow(const fs::path& folder) {
  std::map<std::string, std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string relative = fs::relative(entry.path(), folder).string();
    if (entry.is_symlink()) {
      files[relative] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      files[relative] = readFile(entry.path());
    }
  }
  return files;
}

// A fresh machine per cut: two skills copied for both hosts by an earlier apply, then an update to new
// revisions of both, a third skill and the rule fragment, over a rules file of the user's.
// The plans made after keeping the files, each in turn: the same selection, one skill, the rules only,
// nothing.
std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> laterPlans(
    const SkillEntry& first, const SkillEntry& second, const SkillEntry& third) {
  return {
      {{first.id, second.id, third.id}, {"base-zh"}}, {{third.id}, {"base-zh"}}, {{}, {"base-zh"}}, {{}, {}}};
}

// A fresh machine per cut with two personal skills; where the update goes (a project, or a host's user level)
// is the subclass's.
struct UpdatedMachine : testing::ServiceWorld {
  void TestBody() override {}

  UpdatedMachine() : first(addPersonalSkill("first")), second(addPersonalSkill("second")) {}

  using ServiceWorld::dataRoot;
  using ServiceWorld::facade;
  using ServiceWorld::home;

  // The plan of `skills` and rule `fragments`, made and approved through `with`.
  virtual StoredDeploymentPlan approved(const LumarcService& with, const std::vector<std::string>& skills,
                                        const std::vector<std::string>& fragments) = 0;
  // The update that is cut.
  virtual StoredDeploymentPlan update() = 0;

  // Applies the earlier plan, which copied the first two skills; then revises both and adds the third.
  void applyThenRevise(const LumarcService& earlier, const StoredDeploymentPlan& applied) {
    earlier.apply(applied.id(), applied.plan.digest);
    SkillLibraryStore library(dataRoot / "skills");
    first = library.save(SkillEditorDraft("first", testing::skillDocument("first", "Revised.\n"), first), {});
    second =
        library.save(SkillEditorDraft("second", testing::skillDocument("second", "Revised.\n"), second), {});
    third = addPersonalSkill("third");
  }

  // Makes, approves and applies a later plan through `with`: "ok", or what refused it.
  std::string applyLater(const LumarcService& with, const std::vector<std::string>& skills,
                         const std::vector<std::string>& fragments) {
    return outcomeOf([&] {
      const StoredDeploymentPlan later = approved(with, skills, fragments);
      with.apply(later.id(), later.plan.digest);
    });
  }

  // The start-up's recovery; the operations it leaves to the user.
  std::vector<Uuid> recover() { return testing::conflictedAtStartUp(facade(), dataRoot); }

  // How many file operations the whole update makes.
  std::uint64_t updateOperations() {
    const StoredDeploymentPlan stored = update();
    const auto counter = FaultInjector::counting();
    facade(FileManager(counter)).apply(stored.id(), stored.plan.digest);
    return counter->operationCount();
  }

  // Cuts the update at `cut`, lets `edit` change the user's files, and keeps the files where the start-up
  // leaves a conflict. Whether it left one.
  bool keptAfterCut(std::uint64_t cut, const std::function<void()>& edit) {
    const StoredDeploymentPlan stored = update();
    EXPECT_THROW(facade(FileManager(FaultInjector::crashingAt(cut))).apply(stored.id(), stored.plan.digest),
                 SimulatedCrash);
    edit();
    const std::vector<Uuid> conflicted = recover();
    if (conflicted.empty()) return false;
    EXPECT_EQ(conflicted.size(), 1u);
    facade().keepFilesAsTheyAre(conflicted.front());
    EXPECT_TRUE(recover().empty());
    return true;
  }

  SkillEntry first;
  SkillEntry second;
  SkillEntry third;
};

// What the update does besides the new revisions of the first two skills.
enum class Update { addsSkill, swapsSkill, dropsRules, dropsHost };

struct UpdatedProject : UpdatedMachine {
  explicit UpdatedProject(Update shape = Update::addsSkill) : shape(shape) {
    const ProjectRegistration project = registerProject("app", {"codex", "claude-code"});
    projectID = project.id;
    folder = project.canonicalPath;
    writeFile(folder / "AGENTS.md", "# My own rules\n");
    const LumarcService earlier = facade();
    applyThenRevise(earlier, approved(earlier, {first.id, second.id},
                                      shape == Update::dropsRules ? std::vector<std::string>{"base-zh"}
                                                                  : std::vector<std::string>{}));
  }

  StoredDeploymentPlan approved(const LumarcService& with, const std::vector<std::string>& skills,
                                const std::vector<std::string>& rules) override {
    const StoredDeploymentPlan stored =
        with.makePlan(projectID, skills, rules, std::nullopt, "project-rules", SkillInstallMethod::copy);
    return with.approve(stored.id(), stored.plan.digest);
  }

  StoredDeploymentPlan update() override {
    switch (shape) {
      case Update::swapsSkill:
        return approved(facade(), {first.id, third.id}, {"base-zh"});
      case Update::dropsRules:
        return approved(facade(), {first.id, second.id, third.id}, {});
      case Update::dropsHost: {
        const StoredDeploymentPlan stored =
            facade().makePlan(projectID, {first.id, second.id, third.id}, {"base-zh"},
                              std::vector<std::string>{"codex"}, "project-rules", SkillInstallMethod::copy);
        return facade().approve(stored.id(), stored.plan.digest);
      }
      case Update::addsSkill:
        break;
    }
    return approved(facade(), {first.id, second.id, third.id}, {"base-zh"});
  }

  Update shape;
  Uuid projectID;
  fs::path folder;
};

// A third party's edit after the cut; returns the files it leaves that are the user's from then on.
struct Edit {
  const char* name;
  std::function<std::map<std::string, std::string>(const fs::path& project)> apply;
};

const Edit kRulesEdit{
    "an edit of AGENTS.md", [](const fs::path& project) {
      writeFile(project / "AGENTS.md", "Edited by hand.\n" + readFile(project / "AGENTS.md"));
      return std::map<std::string, std::string>{{"AGENTS.md", "Edited by hand.\n# My own rules\n"}};
    }};

// An edit of the copy of the skill "first" in `skills`; the user's files are the rules file and that copy.
std::map<std::string, std::string> editSkillCopy(const fs::path& project, const std::string& skills) {
  const fs::path skill = project / skills / "first";
  std::map<std::string, std::string> users{{"AGENTS.md", "# My own rules\n"}};
  if (!fs::exists(skill / "SKILL.md")) return users;
  writeFile(skill / "SKILL.md", readFile(skill / "SKILL.md") + "My note.\n");
  for (const auto& [path, content] : filesBelow(skill)) users[skills + "/first/" + path] = content;
  return users;
}

const Edit kSkillEdit{"an edit of a skill folder",
                      [](const fs::path& project) { return editSkillCopy(project, ".claude/skills"); }};

const Edit kOtherHostsSkillEdit{"an edit of Codex's copy of a skill",
                                [](const fs::path& project) { return editSkillCopy(project, ".agents/skills"); }};

// Cuts the update at `cut`, makes the edit and keeps the files where the start-up leaves a conflict. Returns
// the user's files, or nothing where no conflict was left.
std::optional<std::map<std::string, std::string>> keptAfterCut(UpdatedProject& machine, const Edit& edit,
                                                               std::uint64_t cut) {
  std::map<std::string, std::string> users;
  if (!machine.keptAfterCut(cut, [&] { users = edit.apply(machine.folder); })) return std::nullopt;
  return users;
}

TEST(KeptWriteLaterPlans, EveryLaterPlanAppliesAndNothingLeavesExactlyTheUsersFiles) {
  const std::map<Update, std::string> updates{{Update::addsSkill, "an update adding a skill, "},
                                              {Update::swapsSkill, "an update dropping a skill, "},
                                              {Update::dropsRules, "an update dropping the rules, "}};
  for (const auto& [shape, update] : updates)
    for (const Edit* edit : {&kRulesEdit, &kSkillEdit}) {
      const std::uint64_t count = UpdatedProject(shape).updateOperations();
      ASSERT_GT(count, 10u);
      int kept = 0;
      for (std::uint64_t cut = 1; cut <= count; ++cut) {
        SCOPED_TRACE(update + edit->name + ", cut at operation " + std::to_string(cut) + " of " +
                     std::to_string(count));
        // Each later plan in turn, ending with one that selects nothing.
        {
          UpdatedProject machine(shape);
          const auto users = keptAfterCut(machine, *edit, cut);
          if (!users) continue;
          ++kept;
          const LumarcService facade = machine.facade();
          for (const auto& [skills, rules] : laterPlans(machine.first, machine.second, machine.third)) {
            std::string made = machine.applyLater(facade, skills, rules);
            // A plan with nothing left to change is no refusal; nor is one that would overwrite the skill
            // folder the user edited, which is the user's now, when the refusal names exactly that folder.
            if (made.starts_with("PLAN_NO_CHANGES")) made = "ok";
            const bool selectsEdited =
                std::find(skills.begin(), skills.end(), machine.first.id) != skills.end();
            if (edit == &kSkillEdit && selectsEdited && made.starts_with("SKILL_TARGET_CONFLICT|") &&
                made.ends_with(".claude/skills/first")) {
              made = "ok";
            }
            EXPECT_EQ(made, "ok") << skills.size() << " skills, " << rules.size() << " fragments";
          }
          EXPECT_EQ(filesBelow(machine.folder), *users);
        }
        // Nothing at once after keeping the files.
        {
          UpdatedProject machine(shape);
          const auto users = keptAfterCut(machine, *edit, cut);
          ASSERT_TRUE(users) << "the same cut left no conflict a second time";
          const LumarcService facade = machine.facade();
          EXPECT_EQ(machine.applyLater(facade, {}, {}), "ok");
          EXPECT_EQ(filesBelow(machine.folder), *users);
        }
      }
      EXPECT_GT(kept, 0) << update << edit->name;
      std::cout << "[ table    ] " << update << edit->name << ": " << count << " cuts, " << kept << " kept\n";
    }
}

// What the project's records say: the manifest whole, and the lock's hosts and skills (its revision mark is
// each plan's own).
std::string recordsOf(const UpdatedProject& machine) {
  const ProjectLockStore store(machine.folder, machine.dataRoot);
  const std::optional<ProjectManifest> manifest = store.loadManifest();
  const std::optional<ProjectLockDocument> lock = store.loadLock();
  std::string text = manifest ? manifest->encodedData() : "no manifest";
  if (!lock) return text + "; no lock";
  for (const ProjectDeploymentTarget& target : lock->targets) text += "; host " + target.agent;
  for (const LockedSkillRevision& skill : lock->skills) text += "; skill " + skill.id + " " + skill.contentHash;
  return text;
}

// "保留现状" itself cut at each of its own file operations, after an update that drops a skill or a host was
// cut and a file it wrote was edited: the start-up asks again, "保留现状" again writes the records an uncut
// choice writes (every folder and block the operation proves, for every host the records before had), and the
// same selection, the rules only and nothing are made and applied, the last leaving exactly the user's files.
TEST(KeptWriteLaterPlans, AChoiceCutAtEachOfItsStepsAndTakenAgainWritesTheSameRecords) {
  const std::vector<std::pair<Update, const Edit*>> rows{{Update::swapsSkill, &kRulesEdit},
                                                         {Update::dropsHost, &kOtherHostsSkillEdit}};
  for (const auto& [shape, edit] : rows) {
    const std::uint64_t count = UpdatedProject(shape).updateOperations();
    int rowsRun = 0;
    for (std::uint64_t cut = 1; cut <= count; ++cut) {
      UpdatedProject reference(shape);
      const auto users = keptAfterCut(reference, *edit, cut);
      if (!users) continue;
      const std::string records = recordsOf(reference);
      // How many file operations the choice makes, at this cut.
      std::uint64_t choiceOperations = 0;
      {
        UpdatedProject counted(shape);
        const StoredDeploymentPlan stored = counted.update();
        EXPECT_THROW(counted.facade(FileManager(FaultInjector::crashingAt(cut))).apply(stored.id(), stored.plan.digest),
                     SimulatedCrash);
        edit->apply(counted.folder);
        const std::vector<Uuid> conflicted = counted.recover();
        ASSERT_EQ(conflicted.size(), 1u);
        const auto counter = FaultInjector::counting();
        counted.facade(FileManager(counter)).keepFilesAsTheyAre(conflicted.front());
        choiceOperations = counter->operationCount();
      }
      for (std::uint64_t choiceCut = 1; choiceCut <= choiceOperations; ++choiceCut) {
        SCOPED_TRACE(std::string(edit->name) + ", update cut at " + std::to_string(cut) + " of " +
                     std::to_string(count) + ", choice cut at " + std::to_string(choiceCut) + " of " +
                     std::to_string(choiceOperations));
        UpdatedProject machine(shape);
        const StoredDeploymentPlan stored = machine.update();
        EXPECT_THROW(machine.facade(FileManager(FaultInjector::crashingAt(cut))).apply(stored.id(), stored.plan.digest),
                     SimulatedCrash);
        edit->apply(machine.folder);
        const std::vector<Uuid> conflicted = machine.recover();
        ASSERT_EQ(conflicted.size(), 1u);
        EXPECT_THROW(machine.facade(FileManager(FaultInjector::crashingAt(choiceCut))).keepFilesAsTheyAre(conflicted.front()),
                     SimulatedCrash);
        // Asked again only where the cut came before the choice was recorded; a begun one is carried on.
        if (!machine.recover().empty()) machine.facade().keepFilesAsTheyAre(conflicted.front());
        EXPECT_TRUE(machine.recover().empty());
        EXPECT_EQ(recordsOf(machine), records);
        const LumarcService facade = machine.facade();
        const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> later{
            {{machine.first.id, machine.second.id, machine.third.id}, {"base-zh"}}, {{}, {"base-zh"}}, {{}, {}}};
        for (const auto& [skills, rules] : later) {
          std::string made = machine.applyLater(facade, skills, rules);
          if (made.starts_with("PLAN_NO_CHANGES")) made = "ok";
          // Overwriting the folder the user edited is refused by naming exactly that folder.
          if (!skills.empty() && made.starts_with("SKILL_TARGET_CONFLICT|") && made.ends_with("skills/first")) {
            made = "ok";
          }
          EXPECT_EQ(made, "ok") << skills.size() << " skills, " << rules.size() << " fragments";
        }
        EXPECT_EQ(filesBelow(machine.folder), *users);
        ++rowsRun;
      }
    }
    EXPECT_GT(rowsRun, 0);
    std::cout << "[ table    ] choice cut, update " << static_cast<int>(shape) << ": " << rowsRun << " rows\n";
  }
}

// The same at user level, for each host: two skills copied and then updated, a third and the rule fragment
// added over a rules file of the user's, which the user edits after the cut.
struct UpdatedHost : UpdatedMachine {
  explicit UpdatedHost(MCPHost host, bool swaps) : host(host), swaps(swaps) {
    const LumarcService earlier = facade();
    rules = earlier.globalConfiguration().locations.rulesURL(host);
    skills = earlier.globalConfiguration().locations.skillsRoot(host);
    writeFile(rules, "# Mine\n");
    applyThenRevise(earlier, approved(earlier, {first.id, second.id}, {}));
  }

  StoredDeploymentPlan approved(const LumarcService& with, const std::vector<std::string>& skillIDs,
                                const std::vector<std::string>& fragments) override {
    const StoredDeploymentPlan stored = with.makeGlobalPlan(
        host, GlobalConfigurationDraft{skillIDs, fragments, SkillInstallMethod::copy}, false);
    return with.approve(stored.id(), stored.plan.digest);
  }

  // The update adds the third skill; one that swaps drops the second as well.
  StoredDeploymentPlan update() override {
    if (swaps) return approved(facade(), {first.id, third.id}, {"base-zh"});
    return approved(facade(), {first.id, second.id, third.id}, {"base-zh"});
  }

  // Cuts the update, edits the rules file and keeps the files where the start-up leaves a conflict.
  bool keptAfterCut(std::uint64_t cut) {
    return UpdatedMachine::keptAfterCut(cut,
                                        [&] { writeFile(rules, "Edited by hand.\n" + readFile(rules)); });
  }

  MCPHost host;
  bool swaps;
  fs::path rules;
  fs::path skills;
};

TEST(KeptWriteLaterPlans, AtUserLevelEveryLaterPlanAppliesAndNothingLeavesTheUsersRules) {
  for (const bool swaps : {false, true})
    for (const MCPHost host : {MCPHost::codex, MCPHost::claudeCode}) {
      const std::uint64_t count = UpdatedHost(host, swaps).updateOperations();
      const std::string update = swaps ? "an update dropping a skill, " : "an update adding a skill, ";
      int kept = 0;
      for (std::uint64_t cut = 1; cut <= count; ++cut) {
        SCOPED_TRACE(update + std::string(toString(host)) + ", cut at operation " + std::to_string(cut) +
                     " of " + std::to_string(count));
        {
          UpdatedHost machine(host, swaps);
          if (!machine.keptAfterCut(cut)) continue;
          ++kept;
          const LumarcService facade = machine.facade();
          for (const auto& [skillIDs, fragments] : laterPlans(machine.first, machine.second, machine.third)) {
            std::string made = machine.applyLater(facade, skillIDs, fragments);
            if (made.starts_with("PLAN_NO_CHANGES")) made = "ok";
            EXPECT_EQ(made, "ok") << skillIDs.size() << " skills, " << fragments.size() << " fragments";
          }
          EXPECT_EQ(readFile(machine.rules), "Edited by hand.\n# Mine\n");
          EXPECT_EQ(filesBelow(machine.skills), (std::map<std::string, std::string>{}));
        }
        {
          UpdatedHost machine(host, swaps);
          ASSERT_TRUE(machine.keptAfterCut(cut)) << "the same cut left no conflict a second time";
          const LumarcService facade = machine.facade();
          EXPECT_EQ(machine.applyLater(facade, {}, {}), "ok");
          EXPECT_EQ(readFile(machine.rules), "Edited by hand.\n# Mine\n");
          EXPECT_EQ(filesBelow(machine.skills), (std::map<std::string, std::string>{}));
        }
      }
      EXPECT_GT(kept, 0) << update << toString(host);
      std::cout << "[ table    ] user level, " << update << toString(host) << ": " << count << " cuts, "
                << kept << " kept\n";
    }
}

// An MCP add of Claude Code whose every move was made and whose rollback was cut short (the journal says
// "failed"), then Claude Code rewriting its file: kept as it is, the entry the program wrote is listed as the
// program's, and a removal plan takes it out of the file again, Claude Code's own keys staying.
struct ClaudeCodeFile : testing::ServiceWorld {
  void TestBody() override {}

  using ServiceWorld::dataRoot;

  ClaudeCodeFile() {
    writeFile(file, R"({"numStartups": 3, "projects": {"/work/app": {"hasTrustDialogAccepted": true}}})",
              0600);
  }

  using ServiceWorld::facade;

  std::optional<MCPObservedServer> listed(const LumarcService& with) const {
    for (const MCPConfigurationInspection& inspection : with.mcpConfigurations(std::nullopt)) {
      for (const MCPObservedServer& server : inspection.servers) {
        if (server.host == MCPHost::claudeCode && server.name == "docs") return server;
      }
    }
    return std::nullopt;
  }

  fs::path file = home / ".claude/.claude.json";
};

// The add, its journal left "failed" with every move made, and Claude Code's rewrite of its file: the start-up
// asks; the operation it asks about.
Uuid askedAfterAFailedAdd(ClaudeCodeFile& machine) {
  const LumarcService facade = machine.facade();
  StoredDeploymentPlan stored =
      facade.makeMCPConfigPlan(std::nullopt, testing::claudeCodeDocsDraft(), std::nullopt, false, false);
  stored = facade.approve(stored.id(), stored.plan.digest);
  const FileTransactionExecutor executor(machine.dataRoot / "operations", machine.dataRoot / "versions");
  const Uuid operation = executor.apply(stored.plan, stored.stagingPath).operationID;
  FileTransactionJournal journal = executor.loadJournal(operation);
  journal.state = FileTransactionJournalState::failed;
  writeFile(machine.dataRoot / "operations" / operation.string() / "journal.json",
            encodeFileTransactionJournal(journal));
  // Claude Code starting: it rewrites the file it reads.
  nlohmann::json json = nlohmann::json::parse(readFile(machine.file));
  json["numStartups"] = json.value("numStartups", 0) + 1;
  writeFile(machine.file, json.dump(2), 0600);
  const DataRootLock held(machine.dataRoot);
  EXPECT_EQ(facade.recover(held).transactions.failures.size(), 1u);
  return operation;
}

// A removal plan of the listed entry, made, approved and applied: "ok", or what refused it.
std::string removed(const LumarcService& facade, const MCPObservedServer& server) {
  return outcomeOf([&] {
    const StoredDeploymentPlan removal =
        facade.makeMCPConfigPlan(std::nullopt, testing::claudeCodeDocsDraft(), server, true, false);
    facade.approve(removal.id(), removal.plan.digest);
    facade.apply(removal.id(), removal.plan.digest);
  });
}

TEST(KeptWriteLaterPlans, AKeptMCPEntryIsTheProgramsAndARemovalTakesItOut) {
  ClaudeCodeFile machine;
  const LumarcService facade = machine.facade();
  const Uuid operation = askedAfterAFailedAdd(machine);
  facade.keepFilesAsTheyAre(operation);

  const std::optional<MCPObservedServer> server = machine.listed(facade);
  ASSERT_TRUE(server);
  EXPECT_TRUE(server->managed);
  EXPECT_EQ(removed(facade, *server), "ok");
  EXPECT_FALSE(machine.listed(facade));
  const nlohmann::json after = nlohmann::json::parse(readFile(machine.file));
  EXPECT_EQ(after.value("numStartups", 0), 4);
  EXPECT_TRUE(after.contains("projects"));
}


// Each choice on that add, cut at each of its file operations: at the next start a begun choice is carried on,
// one cut before its first change is asked again; either way the ownership record agrees with the file: kept,
// the entry is listed as the program's, and a removal plan takes it out; put back, the file holds Claude Code's
// own keys only, and no entry is listed.
TEST(KeptWriteLaterPlans, AnMCPChoiceCutAtEachOfItsStepsEndsWithTheRecordsAgreeingWithTheFile) {
  for (const bool keep : {true, false}) {
    const auto choose = [&](const LumarcService& with, const Uuid& operation) {
      keep ? with.keepFilesAsTheyAre(operation) : with.putOriginalBack(operation);
    };
    std::uint64_t operations = 0;
    {
      ClaudeCodeFile counted;
      const Uuid operation = askedAfterAFailedAdd(counted);
      const auto counter = FaultInjector::counting();
      choose(counted.facade(FileManager(counter)), operation);
      operations = counter->operationCount();
    }
    ASSERT_GT(operations, 1u);
    for (std::uint64_t cut = 1; cut < operations; ++cut) {
      SCOPED_TRACE(std::string(keep ? "保留现状" : "放回原内容") + " cut at " + std::to_string(cut) + " of " +
                   std::to_string(operations));
      ClaudeCodeFile machine;
      const Uuid operation = askedAfterAFailedAdd(machine);
      EXPECT_THROW(choose(machine.facade(FileManager(FaultInjector::crashingAt(cut))), operation), SimulatedCrash);
      const LumarcService facade = machine.facade();
      if (!testing::conflictedAtStartUp(facade, machine.dataRoot).empty()) choose(facade, operation);
      EXPECT_TRUE(testing::conflictedAtStartUp(facade, machine.dataRoot).empty());
      const std::optional<MCPObservedServer> server = machine.listed(facade);
      if (!keep) {
        EXPECT_FALSE(server);
        EXPECT_FALSE(nlohmann::json::parse(readFile(machine.file)).contains("mcpServers"));
        continue;
      }
      ASSERT_TRUE(server);
      EXPECT_TRUE(server->managed);
      EXPECT_EQ(removed(facade, *server), "ok");
      EXPECT_FALSE(machine.listed(facade));
    }
  }
}

const Edit kBothEdits{"edits of AGENTS.md and a skill folder", [](const fs::path& project) {
                        std::map<std::string, std::string> users = editSkillCopy(project, ".claude/skills");
                        users["AGENTS.md"] = kRulesEdit.apply(project).at("AGENTS.md");
                        return users;
                      }};

enum class Choice { keep, putBack };

FileTransactionJournal choose(const LumarcService& with, Choice choice, const Uuid& operationID) {
  return choice == Choice::keep ? with.keepFilesAsTheyAre(operationID) : with.putOriginalBack(operationID);
}

// Every file below the project but the program's holding folders (where "放回原内容" keeps the user's edit under
// a name of the operation's own).
std::map<std::string, std::string> outsideHoldingFolders(const fs::path& project) {
  std::map<std::string, std::string> files = filesBelow(project);
  std::erase_if(files, [](const auto& file) { return file.first.find(".lumarc/") != std::string::npos; });
  return files;
}

// An update (the first skill updated, the second dropped, the third added, rules for both hosts) cut after its
// first exchange; the user edits the first skill's copy and AGENTS.md; the choice is cut at each of its own file
// operations. At the next start a choice that had changed anything is carried on, never offered as undecided
// (nor the other choice for it); one cut before its first change is asked again with nothing changed. Either
// way it ends as the uncut choice does: the same records, the same files, and a plan of "nothing" leaves only the
// user's files.
TEST(KeptWriteLaterPlans, AChoiceCutAtEachOfItsStepsIsCarriedOnAtTheNextStart) {
  const Edit& edit = kBothEdits;
  const std::uint64_t count = UpdatedProject(Update::swapsSkill).updateOperations();
  const auto cutUpdate = [&](UpdatedProject& machine, std::uint64_t at) {
    const StoredDeploymentPlan stored = machine.update();
    EXPECT_THROW(machine.facade(FileManager(FaultInjector::crashingAt(at))).apply(stored.id(), stored.plan.digest),
                 SimulatedCrash);
    std::map<std::string, std::string> users = edit.apply(machine.folder);
    return std::pair{machine.recover(), users};
  };
  std::optional<std::uint64_t> cut;
  for (std::uint64_t at = 1; at <= count && !cut; ++at) {
    UpdatedProject probe(Update::swapsSkill);
    if (!cutUpdate(probe, at).first.empty()) cut = at;
  }
  ASSERT_TRUE(cut);
  for (const Choice choice : {Choice::keep, Choice::putBack}) {
    const std::string name = choice == Choice::keep ? "保留现状" : "放回原内容";
    // The uncut choice, and how many file operations it makes.
    UpdatedProject reference(Update::swapsSkill);
    const std::string recordsBefore = recordsOf(reference);
    const std::vector<Uuid> referenceConflict = cutUpdate(reference, *cut).first;
    ASSERT_EQ(referenceConflict.size(), 1u);
    const auto counter = FaultInjector::counting();
    choose(reference.facade(FileManager(counter)), choice, referenceConflict.front());
    const std::uint64_t operations = counter->operationCount();
    const std::string records = recordsOf(reference);
    if (choice == Choice::putBack) {
      EXPECT_EQ(records, recordsBefore);
    }
    const std::map<std::string, std::string> files = outsideHoldingFolders(reference.folder);
    EXPECT_EQ(reference.applyLater(reference.facade(), {}, {}), "ok");
    const std::map<std::string, std::string> afterNothing = outsideHoldingFolders(reference.folder);
    int carriedOn = 0;
    for (std::uint64_t choiceCut = 1; choiceCut < operations; ++choiceCut) {
      SCOPED_TRACE(name + " cut at " + std::to_string(choiceCut) + " of " + std::to_string(operations));
      UpdatedProject machine(Update::swapsSkill);
      const auto [conflicted, users] = cutUpdate(machine, *cut);
      ASSERT_EQ(conflicted.size(), 1u);
      const std::map<std::string, std::string> filesAsked = filesBelow(machine.folder);
      const std::string recordsAsked = recordsOf(machine);
      EXPECT_THROW(choose(machine.facade(FileManager(FaultInjector::crashingAt(choiceCut))), choice,
                          conflicted.front()),
                   SimulatedCrash);
      const bool changed = filesBelow(machine.folder) != filesAsked || recordsOf(machine) != recordsAsked;
      const std::vector<Uuid> asked = machine.recover();
      if (asked.empty()) {
        ++carriedOn;
      } else {
        EXPECT_FALSE(changed) << "asked again as undecided after the choice had changed the project";
        EXPECT_EQ(asked, conflicted);
        choose(machine.facade(), choice, conflicted.front());
        EXPECT_TRUE(machine.recover().empty());
      }
      EXPECT_FALSE(machine.facade().operation(conflicted.front()).state.isUnfinished());
      EXPECT_EQ(recordsOf(machine), records) << "records and files moved apart";
      EXPECT_EQ(outsideHoldingFolders(machine.folder), files);
      EXPECT_EQ(machine.applyLater(machine.facade(), {}, {}), "ok");
      if (choice == Choice::keep) {
        EXPECT_EQ(filesBelow(machine.folder), users);
      } else {
        // What the update never reached stays the user's; the program's folders and blocks are gone, and each
        // edit the choice took out of a target lies in a holding folder.
        EXPECT_EQ(outsideHoldingFolders(machine.folder), afterNothing);
        EXPECT_EQ(std::count_if(afterNothing.begin(), afterNothing.end(),
                                [](const auto& file) { return file.first.find("skills/") != std::string::npos; }),
                  0);
        for (const char* editText : {"Edited by hand.\n", "My note.\n"}) {
          bool kept = false;
          for (const auto& [path, content] : filesBelow(machine.folder)) kept = kept || content.find(editText) != std::string::npos;
          EXPECT_TRUE(kept) << "the user's edit " << editText;
        }
      }
    }
    EXPECT_GT(carriedOn, 0) << name;
  }
}

// The same at user level, for each host and each choice: an update cut where the start-up asks, the user's rules
// edited, the choice cut at each of its file operations. A choice that had changed anything is carried on at the
// next start, one cut before that is asked again with nothing changed, and either way the host's state file
// ends as the uncut choice leaves it, and a plan of "nothing" leaves only the user's rules.
// What a host's state file records, without its revision mark (each plan's own) and with the machine's home
// named "~".
std::string stateOf(const UpdatedHost& machine, const fs::path& state) {
  if (!fs::exists(state)) return "no state";
  nlohmann::json json = nlohmann::json::parse(readFile(state));
  json.erase("revision");
  std::string text = json.dump();
  const std::string home = machine.home.string();
  for (std::size_t at = text.find(home); at != std::string::npos; at = text.find(home, at)) text.replace(at, home.size(), "~");
  return text;
}

TEST(KeptWriteLaterPlans, AtUserLevelAChoiceCutAtEachOfItsStepsIsCarriedOnAtTheNextStart) {
  for (const MCPHost host : {MCPHost::codex, MCPHost::claudeCode}) {
    const std::uint64_t count = UpdatedHost(host, true).updateOperations();
    const auto cutUpdate = [&](UpdatedHost& machine, std::uint64_t at) {
      const StoredDeploymentPlan stored = machine.update();
      EXPECT_THROW(machine.facade(FileManager(FaultInjector::crashingAt(at))).apply(stored.id(), stored.plan.digest),
                   SimulatedCrash);
      writeFile(machine.rules, "Edited by hand.\n" + readFile(machine.rules));
      return machine.recover();
    };
    std::optional<std::uint64_t> cut;
    for (std::uint64_t at = 1; at <= count && !cut; ++at) {
      UpdatedHost probe(host, true);
      if (!cutUpdate(probe, at).empty()) cut = at;
    }
    ASSERT_TRUE(cut) << toString(host);
    for (const Choice choice : {Choice::keep, Choice::putBack}) {
      const std::string name = std::string(toString(host)) + (choice == Choice::keep ? ", 保留现状" : ", 放回原内容");
      UpdatedHost reference(host, true);
      const fs::path state = reference.facade().globalConfiguration().locations.stateURL(host);
      const std::vector<Uuid> referenceConflict = cutUpdate(reference, *cut);
      ASSERT_EQ(referenceConflict.size(), 1u) << name;
      const auto counter = FaultInjector::counting();
      choose(reference.facade(FileManager(counter)), choice, referenceConflict.front());
      const std::uint64_t operations = counter->operationCount();
      const std::string records = stateOf(reference, state);
      int carriedOn = 0;
      for (std::uint64_t choiceCut = 1; choiceCut < operations; ++choiceCut) {
        SCOPED_TRACE(name + " cut at " + std::to_string(choiceCut) + " of " + std::to_string(operations));
        UpdatedHost machine(host, true);
        const std::vector<Uuid> conflicted = cutUpdate(machine, *cut);
        ASSERT_EQ(conflicted.size(), 1u);
        const std::map<std::string, std::string> skillsAsked = filesBelow(machine.skills);
        const std::string rulesAsked = readFile(machine.rules);
        const fs::path machineState = machine.facade().globalConfiguration().locations.stateURL(host);
        const std::string recordsAsked = stateOf(machine, machineState);
        EXPECT_THROW(choose(machine.facade(FileManager(FaultInjector::crashingAt(choiceCut))), choice,
                            conflicted.front()),
                     SimulatedCrash);
        const bool changed = filesBelow(machine.skills) != skillsAsked ||
                             (fs::exists(machine.rules) ? readFile(machine.rules) : "") != rulesAsked ||
                             stateOf(machine, machineState) != recordsAsked;
        const std::vector<Uuid> asked = machine.recover();
        if (asked.empty()) {
          ++carriedOn;
        } else {
          EXPECT_FALSE(changed) << "asked again as undecided after the choice had changed the files";
          choose(machine.facade(), choice, conflicted.front());
          EXPECT_TRUE(machine.recover().empty());
        }
        EXPECT_EQ(stateOf(machine, machineState), records) << "records and files moved apart";
        std::string made = machine.applyLater(machine.facade(), {}, {});
        if (made.starts_with("PLAN_NO_CHANGES")) made = "ok";
        EXPECT_EQ(made, "ok");
        EXPECT_EQ(readFile(machine.rules), choice == Choice::keep ? "Edited by hand.\n# Mine\n" : "# Mine\n");
        std::map<std::string, std::string> skills = filesBelow(machine.skills);
        std::erase_if(skills, [](const auto& file) { return file.first.find(".lumarc") != std::string::npos; });
        EXPECT_EQ(skills, (std::map<std::string, std::string>{}));
      }
      EXPECT_GT(carriedOn, 0) << name;
    }
  }
}

}  // namespace
}  // namespace lumarc::testing

namespace lumarc::testing {
namespace {

// AGENTS.md after "放回原内容" of the operation: as it was before the update where the update had written it,
// else the user's edit of it, which the update never reached.
std::string rulesPutBack(const FileTransactionJournal& journal) {
  for (const FileTransactionStep& step : journal.steps) {
    if (step.relativePath == "AGENTS.md" && step.state == FileTransactionStepState::pending) {
      return "Edited by hand.\n# My own rules\n";
    }
  }
  return "# My own rules\n";
}

// What the user does to the project between a choice cut short and the next start.
struct Disturbance {
  const char* name;
  std::function<void(const fs::path& project)> apply;
  std::vector<std::string> removed;  // the folders below the project whose files are gone
  std::map<std::string, std::string> added;  // what the user put in their place
  bool projectGone = false;
};

const Disturbance kDisturbances[] = {
    {"the project's .claude deleted", [](const fs::path& project) { fs::remove_all(project / ".claude"); },
     {".claude/"}, {}},
    {"the project's .agents deleted", [](const fs::path& project) { fs::remove_all(project / ".agents"); },
     {".agents/"}, {}},
    {"the project's .claude replaced by a file",
     [](const fs::path& project) {
       fs::remove_all(project / ".claude");
       writeFile(project / ".claude", "not a folder\n");
     },
     {".claude/"}, {{".claude", "not a folder\n"}}},
    {"the project's .claude/skills replaced by a file",
     [](const fs::path& project) {
       fs::remove_all(project / ".claude/skills");
       writeFile(project / ".claude/skills", "not a folder\n");
     },
     {".claude/skills/"}, {{".claude/skills", "not a folder\n"}}},
    {"the project folder moved",
     [](const fs::path& project) { fs::rename(project, project.parent_path() / "app-moved"); }, {}, {}, true},
    {"the project folder deleted", [](const fs::path& project) { fs::remove_all(project); }, {}, {}, true},
};

// The update of the reproduction cut after its first exchange, both edits made, and the choice cut right after
// its journal recorded it; then the user removes or replaces a folder. The next start never asks again: a
// put-back finishes without what lay in the folder that is gone (saying which), a keep ends as begun, and an
// operation whose project folder no longer exists is ended (its records back as before) and reported so. Every later plan then applies (in
// the folder made again, for a project that was deleted, or moved back), and nothing leaves only the user's
// files.
TEST(KeptWriteLaterPlans, AChoiceCutShortEndsAtTheNextStartWhateverFolderTheUserRemoved) {
  const Edit& edit = kBothEdits;
  const std::uint64_t count = UpdatedProject(Update::swapsSkill).updateOperations();
  const auto cutUpdate = [&](UpdatedProject& machine, std::uint64_t at) {
    const StoredDeploymentPlan stored = machine.update();
    EXPECT_THROW(machine.facade(FileManager(FaultInjector::crashingAt(at))).apply(stored.id(), stored.plan.digest),
                 SimulatedCrash);
    std::map<std::string, std::string> users = edit.apply(machine.folder);
    return std::pair{machine.recover(), users};
  };
  std::optional<std::uint64_t> cut;
  for (std::uint64_t at = 1; at <= count && !cut; ++at) {
    UpdatedProject probe(Update::swapsSkill);
    if (!cutUpdate(probe, at).first.empty()) cut = at;
  }
  ASSERT_TRUE(cut);
  for (const Choice choice : {Choice::putBack, Choice::keep}) {
    const FileTransactionChoice recorded =
        choice == Choice::keep ? FileTransactionChoice::keepFiles : FileTransactionChoice::originalBack;
    // The first cut of the choice after which its journal names it.
    std::optional<std::uint64_t> choiceCut;
    for (std::uint64_t at = 1; at < 40 && !choiceCut; ++at) {
      UpdatedProject probe(Update::swapsSkill);
      const std::vector<Uuid> conflicted = cutUpdate(probe, *cut).first;
      ASSERT_EQ(conflicted.size(), 1u);
      try {
        choose(probe.facade(FileManager(FaultInjector::crashingAt(at))), choice, conflicted.front());
      } catch (const SimulatedCrash&) {
      }
      if (probe.facade().operation(conflicted.front()).choice == recorded) choiceCut = at;
    }
    ASSERT_TRUE(choiceCut);
    for (const Disturbance& disturbance : kDisturbances) {
      SCOPED_TRACE(std::string(choice == Choice::keep ? "保留现状" : "放回原内容") + " cut at " +
                   std::to_string(*choiceCut) + ", then " + disturbance.name);
      UpdatedProject machine(Update::swapsSkill);
      const auto [conflicted, users] = cutUpdate(machine, *cut);
      ASSERT_EQ(conflicted.size(), 1u);
      const Uuid operation = conflicted.front();
      EXPECT_THROW(choose(machine.facade(FileManager(FaultInjector::crashingAt(*choiceCut))), choice, operation),
                   SimulatedCrash);
      disturbance.apply(machine.folder);

      RecoveryOutcome outcome;
      {
        const DataRootLock held(machine.dataRoot);
        outcome = machine.facade().recover(held);
      }
      EXPECT_TRUE(outcome.transactions.failures.empty()) << "asked again";
      EXPECT_TRUE(outcome.transactions.recovered.empty()) << "said to be undone";
      const FileTransactionJournal ended = machine.facade().operation(operation);
      EXPECT_FALSE(ended.state.isUnfinished());
      if (disturbance.projectGone) {
        EXPECT_EQ(outcome.transactions.rootGone, std::vector<Uuid>{operation});
      } else {
        EXPECT_EQ(outcome.transactions.carriedOn,
                  (std::vector<RecoveryReport::CarriedChoice>{{operation, recorded}}));
      }
      // Only a put-back leaves steps out, and only those whose folder is gone.
      for (const FileTransactionStep& step : ended.steps) {
        const bool inRemoved = disturbance.projectGone ||
                               std::any_of(disturbance.removed.begin(), disturbance.removed.end(),
                                           [&](const std::string& folder) { return step.relativePath.starts_with(folder); });
        const bool expectGone = (choice == Choice::putBack || disturbance.projectGone) && !step.scope &&
                                step.beforeHash && inRemoved &&
                                step.state == FileTransactionStepState::rolledBack;
        EXPECT_EQ(step.folderGone.value_or(false), expectGone) << step.relativePath;
      }
      EXPECT_TRUE(machine.recover().empty()) << "asked at a later start";

      if (disturbance.projectGone) {
        // The project is reported missing, never held by the ended operation.
        const std::string refused = outcomeOf([&] {
          machine.facade().makePlan(machine.projectID, {machine.first.id}, {"base-zh"}, std::nullopt,
                                    "project-rules", SkillInstallMethod::copy);
        });
        EXPECT_TRUE(refused.starts_with("PROJECT_NOT_FOUND")) << refused;
        EXPECT_NE(refused.find(machine.folder.string()), std::string::npos) << refused;
        if (fs::exists(machine.folder.parent_path() / "app-moved")) {
          fs::rename(machine.folder.parent_path() / "app-moved", machine.folder);
        } else {
          fs::create_directories(machine.folder);
        }
        EXPECT_TRUE(machine.recover().empty());
      }
      const LumarcService facade = machine.facade();
      for (const auto& [skills, rules] : laterPlans(machine.first, machine.second, machine.third)) {
        std::string made = machine.applyLater(facade, skills, rules);
        if (made.starts_with("PLAN_NO_CHANGES")) made = "ok";
        // The folder the user edited and kept is the user's: overwriting it is refused by naming it. A file the
        // user put where a skills folder belongs is named with the way on.
        if (made.starts_with("SKILL_TARGET_CONFLICT|") && made.ends_with("skills/first")) made = "ok";
        for (const auto& [path, content] : disturbance.added) {
          if (made.starts_with("SKILL_TARGET_CONFLICT|" + (machine.folder / path).string() + " 处应是一个文件夹")) made = "ok";
        }
        // In a folder moved back, the skill folder the update wrote and the user edited differs from the records
        // put back: named, for the user to settle.
        if (disturbance.projectGone && made.starts_with("SKILL_MANAGED_DRIFT|") && made.ends_with("skills/first")) {
          made = "ok";
        }
        EXPECT_EQ(made, "ok") << skills.size() << " skills, " << rules.size() << " fragments";
      }
      // The user does what the refusals said (moves their file away, settles the folder named), and nothing then
      // applies.
      for (const auto& [path, content] : disturbance.added) fs::remove(machine.folder / path);
      if (disturbance.projectGone) fs::remove_all(machine.folder / ".claude/skills/first");
      std::string nothing = machine.applyLater(facade, {}, {});
      if (nothing.starts_with("PLAN_NO_CHANGES")) nothing = "ok";
      EXPECT_EQ(nothing, "ok");
      std::map<std::string, std::string> files = outsideHoldingFolders(machine.folder);
      if (disturbance.projectGone) {
        // What the cut update had left in the folder moved back is no file of the program's any more: only
        // what the user wrote may stay.
        for (const auto& [path, content] : files) {
          EXPECT_EQ(content.find("<!-- lumarc"), std::string::npos) << path << " still holds the program's block";
          EXPECT_FALSE(path.find("skills/") != std::string::npos) << path << " still the program's";
        }
        continue;
      }
      std::map<std::string, std::string> expected =
          choice == Choice::keep ? users : std::map<std::string, std::string>{{"AGENTS.md", rulesPutBack(ended)}};
      std::erase_if(expected, [&](const auto& file) {
        return std::any_of(disturbance.removed.begin(), disturbance.removed.end(),
                           [&](const std::string& folder) { return file.first.starts_with(folder); });
      });
      EXPECT_EQ(files, expected);
    }
  }
}

// The same with a real kill: a process taking "放回原内容" is killed (SIGKILL) right after its journal recorded
// the choice, and the user deletes the project's `.claude` before the next start, which ends the put-back
// without what lay in `.claude`, says so in the journal, and never asks again; a plan of nothing then leaves
// the user's rules as they were.
TEST(KeptWriteLaterPlans, APutBackKilledForRealThenItsFolderDeletedEndsAtTheNextStart) {
  const Edit& edit = kBothEdits;
  const std::uint64_t count = UpdatedProject(Update::swapsSkill).updateOperations();
  const auto cutUpdate = [&](UpdatedProject& machine, std::uint64_t at) {
    const StoredDeploymentPlan stored = machine.update();
    EXPECT_THROW(machine.facade(FileManager(FaultInjector::crashingAt(at))).apply(stored.id(), stored.plan.digest),
                 SimulatedCrash);
    edit.apply(machine.folder);
    return machine.recover();
  };
  std::optional<std::uint64_t> cut;
  for (std::uint64_t at = 1; at <= count && !cut; ++at) {
    UpdatedProject probe(Update::swapsSkill);
    if (!cutUpdate(probe, at).empty()) cut = at;
  }
  ASSERT_TRUE(cut);
  for (std::uint64_t at = 1; at < 40; ++at) {
    UpdatedProject machine(Update::swapsSkill);
    const std::vector<Uuid> conflicted = cutUpdate(machine, *cut);
    ASSERT_EQ(conflicted.size(), 1u);
    const Uuid operation = conflicted.front();
    // The child dies by SIGKILL just before the choice's mutation `at`.
    const pid_t child = ::fork();
    if (child == 0) {
      try {
        machine.facade(FileManager(FaultInjector::actingAt(at, [](std::string_view, const Path&) { ::raise(SIGKILL); })))
            .putOriginalBack(operation);
      } catch (...) {
      }
      ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the put-back ended before mutation " << at;
    if (!(machine.facade().operation(operation).choice == FileTransactionChoice::originalBack)) continue;
    SCOPED_TRACE("killed before the put-back's mutation " + std::to_string(at));
    fs::remove_all(machine.folder / ".claude");
    RecoveryOutcome outcome;
    {
      const DataRootLock held(machine.dataRoot);
      outcome = machine.facade().recover(held);
    }
    EXPECT_TRUE(outcome.transactions.failures.empty());
    EXPECT_EQ(outcome.transactions.carriedOn,
              (std::vector<RecoveryReport::CarriedChoice>{{operation, FileTransactionChoice::originalBack}}));
    const FileTransactionJournal ended = machine.facade().operation(operation);
    EXPECT_EQ(ended.state, FileTransactionJournalState::rolledBack);
    EXPECT_TRUE(std::any_of(ended.steps.begin(), ended.steps.end(), [](const FileTransactionStep& step) {
      return step.folderGone.value_or(false) && step.relativePath.starts_with(".claude/");
    }));
    EXPECT_TRUE(machine.recover().empty());
    EXPECT_EQ(machine.applyLater(machine.facade(), {machine.first.id}, {"base-zh"}), "ok");
    EXPECT_EQ(machine.applyLater(machine.facade(), {}, {}), "ok");
    EXPECT_EQ(outsideHoldingFolders(machine.folder),
              (std::map<std::string, std::string>{{"AGENTS.md", rulesPutBack(ended)}}));
    return;
  }
  FAIL() << "no kill came after the choice was recorded";
}

// "保留现状" as an earlier version took it (no choice recorded in the journal), cut at each of its file
// operations, past the removal of the staged copies the apply never used too: the next start asks again, and
// "放回原内容" stays offered, since no step that never wrote its target needs a backup; taken, it ends, and a plan
// of nothing leaves the user's files as they were before the update, the edits kept in holding folders.
TEST(KeptWriteLaterPlans, AKeepOfAnEarlierVersionCutShortStillOffersPuttingTheOriginalBack) {
  const Edit& edit = kBothEdits;
  const std::uint64_t count = UpdatedProject(Update::swapsSkill).updateOperations();
  const auto cutUpdate = [&](UpdatedProject& machine, std::uint64_t at) {
    const StoredDeploymentPlan stored = machine.update();
    EXPECT_THROW(machine.facade(FileManager(FaultInjector::crashingAt(at))).apply(stored.id(), stored.plan.digest),
                 SimulatedCrash);
    edit.apply(machine.folder);
    return machine.recover();
  };
  std::optional<std::uint64_t> cut;
  for (std::uint64_t at = 1; at <= count && !cut; ++at) {
    UpdatedProject probe(Update::swapsSkill);
    if (!cutUpdate(probe, at).empty()) cut = at;
  }
  ASSERT_TRUE(cut);
  std::uint64_t operations = 0;
  {
    UpdatedProject counted(Update::swapsSkill);
    const std::vector<Uuid> conflicted = cutUpdate(counted, *cut);
    ASSERT_EQ(conflicted.size(), 1u);
    const auto counter = FaultInjector::counting();
    counted.facade(FileManager(counter)).keepFilesAsTheyAre(conflicted.front());
    operations = counter->operationCount();
  }
  int asked = 0;
  for (std::uint64_t keepCut = 1; keepCut < operations; ++keepCut) {
    SCOPED_TRACE("保留现状 cut at " + std::to_string(keepCut) + " of " + std::to_string(operations));
    UpdatedProject machine(Update::swapsSkill);
    const std::vector<Uuid> conflicted = cutUpdate(machine, *cut);
    ASSERT_EQ(conflicted.size(), 1u);
    const Uuid operation = conflicted.front();
    EXPECT_THROW(machine.facade(FileManager(FaultInjector::crashingAt(keepCut))).keepFilesAsTheyAre(operation),
                 SimulatedCrash);
    FileTransactionJournal journal = machine.facade().operation(operation);
    if (!journal.state.isUnfinished()) continue;
    journal.choice.reset();
    writeFile(machine.dataRoot / "operations" / operation.string() / "journal.json",
              encodeFileTransactionJournal(journal));
    if (machine.recover().empty()) continue;
    ++asked;
    const LumarcService facade = machine.facade();
    EXPECT_EQ(facade.originalBackObstacle(facade.operation(operation)), std::nullopt);
    facade.putOriginalBack(operation);
    EXPECT_TRUE(machine.recover().empty());
    EXPECT_EQ(machine.applyLater(facade, {}, {}), "ok");
    EXPECT_EQ(outsideHoldingFolders(machine.folder),
              (std::map<std::string, std::string>{{"AGENTS.md", rulesPutBack(facade.operation(operation))}}));
  }
  EXPECT_GT(asked, 0);
}

}  // namespace
}  // namespace lumarc::testing

namespace lumarc::testing {
namespace {

// What the user does at user level between a choice cut short and the next start: a folder the write's
// targets lie in removed, or replaced by a file of theirs.
struct HostDisturbance {
  const char* name;
  std::function<fs::path(const UpdatedHost& machine)> folder;  // the folder removed
  bool replacedByFile = false;
};

const HostDisturbance kHostDisturbances[] = {
    {"the skills folder deleted", [](const UpdatedHost& machine) { return machine.skills; }},
    {"the managed skill folder itself deleted", [](const UpdatedHost& machine) { return machine.skills / "first"; }},
    {"the folder above the skills folder replaced by a file",
     [](const UpdatedHost& machine) { return machine.skills.parent_path(); }, true},
    {"the host's folder holding its rules deleted",
     [](const UpdatedHost& machine) { return machine.rules.parent_path(); }},
};

// Every file below the home but the data root, by its path relative to the home.
std::map<std::string, std::string> homeFiles(const UpdatedHost& machine) {
  std::map<std::string, std::string> files = filesBelow(machine.home);
  std::erase_if(files, [](const auto& file) { return file.first.starts_with(".ombrel/"); });
  return files;
}

// The user-level update (the first skill updated, the second dropped, the third added, the rule fragment
// added over the user's rules) cut where the start-up asks, after the user's edit of the rules; the choice cut
// right after its journal recorded it; then the user removes a folder the write's targets lie in. The next
// start never asks again and says the choice it carried on (a keep is never said to be undone). Later plans
// that would change or remove a managed skill folder that is gone are refused by naming that folder (an owned
// folder the user deleted is drift, and every user-level plan keeps or puts back every owned folder); the way
// on is "停止管理，保留文件", which applies, after which every later plan and a plan of nothing apply and nothing
// leaves the files as they were when the user stopped the management. Where nothing is refused, nothing
// leaves exactly the user's files.
TEST(KeptWriteLaterPlans, AtUserLevelAChoiceCutShortEndsAtTheNextStartWhateverFolderTheUserRemoved) {
  for (const MCPHost host : {MCPHost::codex, MCPHost::claudeCode}) {
    const std::uint64_t count = UpdatedHost(host, true).updateOperations();
    const auto cutUpdate = [&](UpdatedHost& machine, std::uint64_t at) {
      const StoredDeploymentPlan stored = machine.update();
      EXPECT_THROW(machine.facade(FileManager(FaultInjector::crashingAt(at))).apply(stored.id(), stored.plan.digest),
                   SimulatedCrash);
      writeFile(machine.rules, "Edited by hand.\n" + readFile(machine.rules));
      return machine.recover();
    };
    std::optional<std::uint64_t> cut;
    for (std::uint64_t at = 1; at <= count && !cut; ++at) {
      UpdatedHost probe(host, true);
      if (!cutUpdate(probe, at).empty()) cut = at;
    }
    ASSERT_TRUE(cut) << toString(host);
    for (const Choice choice : {Choice::putBack, Choice::keep}) {
      const FileTransactionChoice recorded =
          choice == Choice::keep ? FileTransactionChoice::keepFiles : FileTransactionChoice::originalBack;
      std::optional<std::uint64_t> choiceCut;
      for (std::uint64_t at = 1; at < 40 && !choiceCut; ++at) {
        UpdatedHost probe(host, true);
        const std::vector<Uuid> conflicted = cutUpdate(probe, *cut);
        ASSERT_EQ(conflicted.size(), 1u);
        try {
          choose(probe.facade(FileManager(FaultInjector::crashingAt(at))), choice, conflicted.front());
        } catch (const SimulatedCrash&) {
        }
        if (probe.facade().operation(conflicted.front()).choice == recorded) choiceCut = at;
      }
      ASSERT_TRUE(choiceCut);
      for (const HostDisturbance& disturbance : kHostDisturbances) {
        SCOPED_TRACE(std::string(toString(host)) + (choice == Choice::keep ? ", 保留现状" : ", 放回原内容") +
                     " cut at " + std::to_string(*choiceCut) + ", then " + disturbance.name);
        UpdatedHost machine(host, true);
        const std::vector<Uuid> conflicted = cutUpdate(machine, *cut);
        ASSERT_EQ(conflicted.size(), 1u);
        const Uuid operation = conflicted.front();
        EXPECT_THROW(choose(machine.facade(FileManager(FaultInjector::crashingAt(*choiceCut))), choice, operation),
                     SimulatedCrash);
        const fs::path removed = disturbance.folder(machine);
        fs::remove_all(removed);
        if (disturbance.replacedByFile) writeFile(removed, "not a folder\n");

        RecoveryOutcome outcome;
        ASSERT_EQ(outcomeOf([&] {
                    const DataRootLock held(machine.dataRoot);
                    outcome = machine.facade().recover(held);
                  }),
                  "ok")
            << "the start-up failed as a whole";
        EXPECT_TRUE(outcome.transactions.failures.empty()) << "asked again";
        EXPECT_TRUE(outcome.transactions.recovered.empty()) << "said to be undone";
        EXPECT_EQ(outcome.transactions.carriedOn,
                  (std::vector<RecoveryReport::CarriedChoice>{{operation, recorded}}));
        EXPECT_FALSE(machine.facade().operation(operation).state.isUnfinished());
        EXPECT_TRUE(machine.recover().empty()) << "asked at a later start";

        // A file of the user's where a folder of the host belongs is named, with what to do, by a plan that
        // would write below it.
        const auto fileInTheWay = [&](const std::string& made) {
          return disturbance.replacedByFile &&
                 made.starts_with("SKILL_TARGET_CONFLICT|" + removed.string() + " 处应是一个文件夹");
        };
        const LumarcService facade = machine.facade();
        bool refused = false;
        for (const auto& [skills, rules] : laterPlans(machine.first, machine.second, machine.third)) {
          std::string made = machine.applyLater(facade, skills, rules);
          if (made.starts_with("PLAN_NO_CHANGES")) made = "ok";
          // A managed folder that is gone is drift, named; so is the managed rules file when it is gone.
          if ((made.starts_with("SKILL_MANAGED_DRIFT|") || made.starts_with("RULE_MANAGED_DRIFT|")) &&
              made.find(removed.string()) != std::string::npos) {
            refused = true;
            made = "ok";
          }
          if (fileInTheWay(made)) made = "ok";
          EXPECT_EQ(made, "ok") << skills.size() << " skills, " << rules.size() << " fragments";
        }
        if (!refused) {
          std::map<std::string, std::string> expected{
              {fs::relative(machine.rules, machine.home).string(),
               choice == Choice::keep ? "Edited by hand.\n# Mine\n" : "# Mine\n"}};
          if (disturbance.replacedByFile) expected[fs::relative(removed, machine.home).string()] = "not a folder\n";
          std::erase_if(expected, [&](const auto& file) {
            return (machine.home / file.first).string().starts_with(removed.string() + "/");
          });
          std::map<std::string, std::string> files = homeFiles(machine);
          std::erase_if(files, [](const auto& file) { return file.first.find(".lumarc/") != std::string::npos; });
          EXPECT_EQ(files, expected);
          continue;
        }
        // The way on: stop managing, leaving every file as it is (offered on the page while its inspection
        // shows something managed).
        EXPECT_TRUE(facade.globalConfiguration().inspect(host).hasManagement);
        const std::string stopped = outcomeOf([&] {
          StoredDeploymentPlan stop = facade.globalConfiguration().makeRestorePlan(host, GlobalRestoreMode::keepFiles);
          stop = facade.approve(stop.id(), stop.plan.digest);
          facade.apply(stop.id(), stop.plan.digest);
        });
        ASSERT_EQ(stopped, "ok");
        std::map<std::string, std::string> released = homeFiles(machine);
        EXPECT_TRUE(facade.globalConfiguration().loadState(host)->managed.empty());
        for (const auto& [skills, rules] : laterPlans(machine.first, machine.second, machine.third)) {
          std::string made = machine.applyLater(facade, skills, rules);
          if (made.starts_with("PLAN_NO_CHANGES")) made = "ok";
          // A folder the program wrote and no longer manages is the user's: replacing it is refused by naming it.
          if (made.starts_with("SKILL_TARGET_CONFLICT|" + machine.skills.string() + "/") || fileInTheWay(made)) {
            made = "ok";
          }
          EXPECT_EQ(made, "ok") << "after stopping the management: " << skills.size() << " skills, "
                                << rules.size() << " fragments";
        }
        // The user does what the refusal said, moving their file away; nothing then leaves the rest as it was.
        if (disturbance.replacedByFile) {
          fs::remove(removed);
          released.erase(fs::relative(removed, machine.home).string());
          std::string nothing = machine.applyLater(facade, {}, {});
          if (nothing.starts_with("PLAN_NO_CHANGES")) nothing = "ok";
          EXPECT_EQ(nothing, "ok");
        }
        EXPECT_EQ(homeFiles(machine), released);
      }
    }
  }
}

}  // namespace
}  // namespace lumarc::testing
