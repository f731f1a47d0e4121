// A project update cut at every file operation, a third party's edit (of the rules file, or of a skill folder
// the update wrote), and "保留现状" where the start-up's rollback meets the edit. Then every later plan — the
// same selection, one skill, the rules only, nothing — is made and applied, and the last leaves exactly the
// user's files and edits: what the program wrote and still finds as it wrote it is the program's to change or
// remove, whichever records were in force when the update was cut.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Support/DataRootLock.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"

namespace lumarc {
namespace {

using testing::outcomeOf;
using testing::readFile;
using testing::writeFile;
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

// What the update does besides the new revisions of the first two skills.
enum class Update { addsSkill, swapsSkill, dropsRules };

struct UpdatedProject : testing::ServiceWorld {
  void TestBody() override {}

  explicit UpdatedProject(Update shape = Update::addsSkill) : shape(shape) {
    first = addPersonalSkill("first");
    second = addPersonalSkill("second");
    const ProjectRegistration project = registerProject("app", {"codex", "claude-code"});
    projectID = project.id;
    folder = project.canonicalPath;
    writeFile(folder / "AGENTS.md", "# My own rules\n");
    const LumarcService earlier = facade();
    const StoredDeploymentPlan applied = approved(
        earlier, {first.id, second.id},
        shape == Update::dropsRules ? std::vector<std::string>{"base-zh"} : std::vector<std::string>{});
    earlier.apply(applied.id(), applied.plan.digest);
    SkillLibraryStore library(dataRoot / "skills");
    first = library.save(SkillEditorDraft("first", testing::skillDocument("first", "Revised.\n"), first), {});
    second =
        library.save(SkillEditorDraft("second", testing::skillDocument("second", "Revised.\n"), second), {});
    third = addPersonalSkill("third");
  }

  using ServiceWorld::facade;

  StoredDeploymentPlan approved(const LumarcService& with, const std::vector<std::string>& skills,
                                const std::vector<std::string>& rules) {
    const StoredDeploymentPlan stored =
        with.makePlan(projectID, skills, rules, std::nullopt, "project-rules", SkillInstallMethod::copy);
    return with.approve(stored.id(), stored.plan.digest);
  }

  StoredDeploymentPlan update() {
    switch (shape) {
      case Update::swapsSkill:
        return approved(facade(), {first.id, third.id}, {"base-zh"});
      case Update::dropsRules:
        return approved(facade(), {first.id, second.id, third.id}, {});
      case Update::addsSkill:
        break;
    }
    return approved(facade(), {first.id, second.id, third.id}, {"base-zh"});
  }

  // The start-up's recovery; the operations it leaves to the user.
  std::vector<Uuid> recover() {
    const DataRootLock held(dataRoot);
    const RecoveryOutcome outcome = facade().recover(held);
    std::vector<Uuid> conflicted;
    for (const RecoveryReport::Failure& failure : outcome.transactions.failures) {
      conflicted.push_back(failure.operationID);
    }
    return conflicted;
  }

  SkillEntry first;
  SkillEntry second;
  SkillEntry third;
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

const Edit kSkillEdit{"an edit of a skill folder", [](const fs::path& project) {
                        const fs::path skill = project / ".claude/skills/first";
                        std::map<std::string, std::string> users{{"AGENTS.md", "# My own rules\n"}};
                        if (!fs::exists(skill / "SKILL.md")) return users;
                        writeFile(skill / "SKILL.md", readFile(skill / "SKILL.md") + "My note.\n");
                        for (const auto& [path, content] : filesBelow(skill)) {
                          users[".claude/skills/first/" + path] = content;
                        }
                        return users;
                      }};

// Cuts the update at `cut`, makes the edit and keeps the files where the start-up leaves a conflict. Returns
// the user's files, or nothing where no conflict was left.
std::optional<std::map<std::string, std::string>> keptAfterCut(UpdatedProject& machine, const Edit& edit,
                                                               std::uint64_t cut) {
  const StoredDeploymentPlan stored = machine.update();
  EXPECT_THROW(
      machine.facade(FileManager(FaultInjector::crashingAt(cut))).apply(stored.id(), stored.plan.digest),
      SimulatedCrash);
  const std::map<std::string, std::string> users = edit.apply(machine.folder);
  const std::vector<Uuid> conflicted = machine.recover();
  if (conflicted.empty()) return std::nullopt;
  EXPECT_EQ(conflicted.size(), 1u);
  machine.facade().keepFilesAsTheyAre(conflicted.front());
  EXPECT_TRUE(machine.recover().empty());
  return users;
}

std::uint64_t updateOperations(Update shape) {
  UpdatedProject machine(shape);
  const StoredDeploymentPlan stored = machine.update();
  const auto counter = FaultInjector::counting();
  machine.facade(FileManager(counter)).apply(stored.id(), stored.plan.digest);
  return counter->operationCount();
}

TEST(KeptWriteLaterPlans, EveryLaterPlanAppliesAndNothingLeavesExactlyTheUsersFiles) {
  const std::map<Update, std::string> updates{{Update::addsSkill, "an update adding a skill, "},
                                              {Update::swapsSkill, "an update dropping a skill, "},
                                              {Update::dropsRules, "an update dropping the rules, "}};
  for (const auto& [shape, update] : updates)
    for (const Edit* edit : {&kRulesEdit, &kSkillEdit}) {
      const std::uint64_t count = updateOperations(shape);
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
            std::string made = outcomeOf([&] {
              const StoredDeploymentPlan later = machine.approved(facade, skills, rules);
              facade.apply(later.id(), later.plan.digest);
            });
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
          EXPECT_EQ(outcomeOf([&] {
                      const StoredDeploymentPlan later = machine.approved(facade, {}, {});
                      facade.apply(later.id(), later.plan.digest);
                    }),
                    "ok");
          EXPECT_EQ(filesBelow(machine.folder), *users);
        }
      }
      EXPECT_GT(kept, 0) << update << edit->name;
      std::cout << "[ table    ] " << update << edit->name << ": " << count << " cuts, " << kept << " kept\n";
    }
}

// The same at user level, for each host: two skills copied and then updated, a third and the rule fragment
// added over a rules file of the user's, which the user edits after the cut.
struct UpdatedHost : testing::ServiceWorld {
  void TestBody() override {}

  explicit UpdatedHost(MCPHost host) : host(host) {
    first = addPersonalSkill("first");
    second = addPersonalSkill("second");
    const LumarcService earlier = facade();
    rules = earlier.globalConfiguration().locations.rulesURL(host);
    skills = earlier.globalConfiguration().locations.skillsRoot(host);
    writeFile(rules, "# Mine\n");
    const StoredDeploymentPlan applied = approved(earlier, {first.id, second.id}, {});
    earlier.apply(applied.id(), applied.plan.digest);
    SkillLibraryStore library(dataRoot / "skills");
    first = library.save(SkillEditorDraft("first", testing::skillDocument("first", "Revised.\n"), first), {});
    second =
        library.save(SkillEditorDraft("second", testing::skillDocument("second", "Revised.\n"), second), {});
    third = addPersonalSkill("third");
  }

  using ServiceWorld::facade;

  StoredDeploymentPlan approved(const LumarcService& with, const std::vector<std::string>& skillIDs,
                                const std::vector<std::string>& fragments) {
    const StoredDeploymentPlan stored = with.makeGlobalPlan(
        host, GlobalConfigurationDraft{skillIDs, fragments, SkillInstallMethod::copy}, false);
    return with.approve(stored.id(), stored.plan.digest);
  }

  std::vector<Uuid> recover() {
    const DataRootLock held(dataRoot);
    std::vector<Uuid> conflicted;
    for (const RecoveryReport::Failure& failure : facade().recover(held).transactions.failures) {
      conflicted.push_back(failure.operationID);
    }
    return conflicted;
  }

  // The update adds the third skill; one that swaps drops the second as well.
  StoredDeploymentPlan update() {
    if (swaps) return approved(facade(), {first.id, third.id}, {"base-zh"});
    return approved(facade(), {first.id, second.id, third.id}, {"base-zh"});
  }

  MCPHost host;
  bool swaps = false;
  SkillEntry first;
  SkillEntry second;
  SkillEntry third;
  fs::path rules;
  fs::path skills;
};

std::uint64_t userLevelOperations(MCPHost host, bool swaps) {
  UpdatedHost machine(host);
  machine.swaps = swaps;
  const StoredDeploymentPlan stored = machine.update();
  const auto counter = FaultInjector::counting();
  machine.facade(FileManager(counter)).apply(stored.id(), stored.plan.digest);
  return counter->operationCount();
}

// Cuts the update, edits the rules file and keeps the files where the start-up leaves a conflict.
bool keptUserLevelCut(UpdatedHost& machine, std::uint64_t cut) {
  const StoredDeploymentPlan stored = machine.update();
  EXPECT_THROW(
      machine.facade(FileManager(FaultInjector::crashingAt(cut))).apply(stored.id(), stored.plan.digest),
      SimulatedCrash);
  writeFile(machine.rules, "Edited by hand.\n" + readFile(machine.rules));
  const std::vector<Uuid> conflicted = machine.recover();
  if (conflicted.empty()) return false;
  EXPECT_EQ(conflicted.size(), 1u);
  machine.facade().keepFilesAsTheyAre(conflicted.front());
  EXPECT_TRUE(machine.recover().empty());
  return true;
}

TEST(KeptWriteLaterPlans, AtUserLevelEveryLaterPlanAppliesAndNothingLeavesTheUsersRules) {
  for (const bool swaps : {false, true})
    for (const MCPHost host : {MCPHost::codex, MCPHost::claudeCode}) {
      const std::uint64_t count = userLevelOperations(host, swaps);
      const std::string update = swaps ? "an update dropping a skill, " : "an update adding a skill, ";
      int kept = 0;
      for (std::uint64_t cut = 1; cut <= count; ++cut) {
        SCOPED_TRACE(update + std::string(toString(host)) + ", cut at operation " + std::to_string(cut) +
                     " of " + std::to_string(count));
        {
          UpdatedHost machine(host);
          machine.swaps = swaps;
          if (!keptUserLevelCut(machine, cut)) continue;
          ++kept;
          const LumarcService facade = machine.facade();
          for (const auto& [skillIDs, fragments] : laterPlans(machine.first, machine.second, machine.third)) {
            std::string made = outcomeOf([&] {
              const StoredDeploymentPlan later = machine.approved(facade, skillIDs, fragments);
              facade.apply(later.id(), later.plan.digest);
            });
            if (made.starts_with("PLAN_NO_CHANGES")) made = "ok";
            EXPECT_EQ(made, "ok") << skillIDs.size() << " skills, " << fragments.size() << " fragments";
          }
          EXPECT_EQ(readFile(machine.rules), "Edited by hand.\n# Mine\n");
          EXPECT_EQ(filesBelow(machine.skills), (std::map<std::string, std::string>{}));
        }
        {
          UpdatedHost machine(host);
          machine.swaps = swaps;
          ASSERT_TRUE(keptUserLevelCut(machine, cut)) << "the same cut left no conflict a second time";
          const LumarcService facade = machine.facade();
          EXPECT_EQ(outcomeOf([&] {
                      const StoredDeploymentPlan later = machine.approved(facade, {}, {});
                      facade.apply(later.id(), later.plan.digest);
                    }),
                    "ok");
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

TEST(KeptWriteLaterPlans, AKeptMCPEntryIsTheProgramsAndARemovalTakesItOut) {
  ClaudeCodeFile machine;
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
  {
    const DataRootLock held(machine.dataRoot);
    ASSERT_EQ(facade.recover(held).transactions.failures.size(), 1u);
  }
  facade.keepFilesAsTheyAre(operation);

  const std::optional<MCPObservedServer> server = machine.listed(facade);
  ASSERT_TRUE(server);
  EXPECT_TRUE(server->managed);
  EXPECT_EQ(outcomeOf([&] {
              const StoredDeploymentPlan removal =
                  facade.makeMCPConfigPlan(std::nullopt, testing::claudeCodeDocsDraft(), server, true, false);
              facade.approve(removal.id(), removal.plan.digest);
              facade.apply(removal.id(), removal.plan.digest);
            }),
            "ok");
  EXPECT_FALSE(machine.listed(facade));
  const nlohmann::json after = nlohmann::json::parse(readFile(machine.file));
  EXPECT_EQ(after.value("numStartups", 0), 4);
  EXPECT_TRUE(after.contains("projects"));
}

}  // namespace
}  // namespace lumarc
