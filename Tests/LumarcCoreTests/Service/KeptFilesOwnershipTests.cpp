// "保留现状" on an operation whose rollback was cut short keeps what the program wrote as its own: a later plan
// can change or remove it, while what the user changed since stays the user's.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Support/DataRootLock.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"

namespace lumarc {
namespace {

using testing::readFile;
using testing::ServiceWorld;
using testing::writeFile;
namespace fs = std::filesystem;

class KeptFilesOwnershipTest : public ServiceWorld {
 protected:
  StoredDeploymentPlan approved(const LumarcService& facade, const Uuid& projectID,
                                const std::vector<std::string>& skills, const std::vector<std::string>& rules) {
    const StoredDeploymentPlan stored =
        facade.makePlan(projectID, skills, rules, std::nullopt, "project-rules", SkillInstallMethod::copy);
    return facade.approve(stored.id(), stored.plan.digest);
  }

  // The folders directly inside a skills folder of the project (none when it is missing).
  static std::vector<std::string> skillFolders(const fs::path& folder) {
    std::vector<std::string> names;
    for (const char* skills : {".agents/skills", ".claude/skills"}) {
      if (!fs::exists(folder / skills)) continue;
      for (const auto& entry : fs::directory_iterator(folder / skills)) {
        names.push_back(std::string(skills) + "/" + entry.path().filename().string());
      }
    }
    return names;
  }
};

TEST_F(KeptFilesOwnershipTest, APlanAfterKeepingTheFilesRemovesWhatTheProgramWroteAndKeepsTheUsersEdit) {
  const SkillEntry first = addPersonalSkill("first");
  const SkillEntry second = addPersonalSkill("second");
  const ProjectRegistration project = registerProject("app", {"codex", "claude-code"});
  const fs::path folder = project.canonicalPath;
  writeFile(folder / "AGENTS.md", "# My own rules\n");
  const LumarcService facade = service();

  // An earlier apply that completed, then one (adding the rules and a skill) whose every move was made and whose
  // rollback was cut short at its first write: the journal says "failed".
  const StoredDeploymentPlan earlier = approved(facade, project.id, {first.id}, {});
  facade.apply(earlier.id(), earlier.plan.digest);
  const StoredDeploymentPlan interrupted = approved(facade, project.id, {first.id, second.id}, {"base-zh"});
  const FileTransactionExecutor executor(paths().operationsRoot(), paths().versionsRoot());
  const Uuid operation = executor.apply(interrupted.plan, interrupted.stagingPath).operationID;
  FileTransactionJournal journal = executor.loadJournal(operation);
  journal.state = FileTransactionJournalState::failed;
  writeFile(paths().operationsRoot() / operation.string() / "journal.json", encodeFileTransactionJournal(journal));
  ASSERT_EQ(skillFolders(folder).size(), 4u);

  // The user's edit of AGENTS.md; the start-up's rollback meets it, and the user keeps the files as they are.
  const std::string edited = "Edited by hand.\n" + readFile(folder / "AGENTS.md");
  writeFile(folder / "AGENTS.md", edited);
  {
    const DataRootLock held(dataRoot);
    ASSERT_EQ(facade.recover(held).transactions.failures.size(), 1u);
  }
  facade.keepFilesAsTheyAre(operation);
  EXPECT_EQ(readFile(folder / "AGENTS.md"), edited);

  // A plan that removes everything: every skill folder and block the program wrote goes, the edit stays.
  const StoredDeploymentPlan removal = approved(facade, project.id, {}, {});
  EXPECT_EQ(testing::outcomeOf([&] { facade.apply(removal.id(), removal.plan.digest); }), "ok");
  EXPECT_EQ(readFile(folder / "AGENTS.md"), "Edited by hand.\n# My own rules\n");
  EXPECT_TRUE(skillFolders(folder).empty());
  if (fs::exists(folder / "CLAUDE.md")) {
    EXPECT_EQ(readFile(folder / "CLAUDE.md").find("<!--"), std::string::npos);
  }
}

// The same at user level: Claude Code's CLAUDE.md and skills, one apply whose rollback was cut short, the user's
// edit of CLAUDE.md, "保留现状", then a plan without skills or rules.
TEST_F(KeptFilesOwnershipTest, AUserLevelPlanAfterKeepingTheFilesRemovesWhatTheProgramWroteAndKeepsTheUsersEdit) {
  const SkillEntry skill = addPersonalSkill("mine");
  const fs::path rules = home / ".claude/CLAUDE.md";
  writeFile(rules, "# Mine\n");
  const LumarcService facade = service();
  const StoredDeploymentPlan stored =
      facade.makeGlobalPlan(MCPHost::claudeCode, GlobalConfigurationDraft{{skill.id}, {"base-zh"}, std::nullopt}, false);
  facade.approve(stored.id(), stored.plan.digest);
  const FileTransactionExecutor executor(paths().operationsRoot(), paths().versionsRoot());
  const Uuid operation = executor.apply(stored.plan, stored.stagingPath).operationID;
  FileTransactionJournal journal = executor.loadJournal(operation);
  journal.state = FileTransactionJournalState::failed;
  writeFile(paths().operationsRoot() / operation.string() / "journal.json", encodeFileTransactionJournal(journal));
  ASSERT_TRUE(fs::exists(home / ".claude/skills/mine"));

  const std::string edited = "Edited by hand.\n" + readFile(rules);
  writeFile(rules, edited);
  {
    const DataRootLock held(dataRoot);
    ASSERT_EQ(facade.recover(held).transactions.failures.size(), 1u);
  }
  facade.keepFilesAsTheyAre(operation);

  const StoredDeploymentPlan removal =
      facade.makeGlobalPlan(MCPHost::claudeCode, GlobalConfigurationDraft{{}, {}, std::nullopt}, false);
  facade.approve(removal.id(), removal.plan.digest);
  EXPECT_EQ(testing::outcomeOf([&] { facade.apply(removal.id(), removal.plan.digest); }), "ok");
  EXPECT_EQ(readFile(rules), "Edited by hand.\n# Mine\n");
  EXPECT_FALSE(fs::exists(home / ".claude/skills/mine"));
}

}  // namespace
}  // namespace lumarc
