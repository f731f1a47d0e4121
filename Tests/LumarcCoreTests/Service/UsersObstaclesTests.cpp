// What a user puts in the program's way is named as the user can act on it: an immutable file inside a skill
// folder a recovery must take away is named itself, with the skill folder its copy is of, never a scratch
// folder around it; a link that took the place of a skill folder the program wrote is the user's, kept by a
// plan that deselects the skill and named, with the way on, by a plan that would write there.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "LumarcCore/Projects/ProjectLockStore.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Support/DataRootLock.hpp"
#include "LumarcCore/Support/PlatformError.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/WriteObstacle.hpp"

namespace lumarc {
namespace {

using testing::outcomeOf;
using testing::readFile;
using testing::writeFile;
namespace fs = std::filesystem;

class UsersObstacles : public testing::ServiceWorld {
 protected:
  UsersObstacles() : project(registerProject("app", {"claude-code"})), alpha(addPersonalSkill("alpha")) {}

  StoredDeploymentPlan approved(const std::vector<std::string>& skills) {
    const LumarcService with = facade();
    const StoredDeploymentPlan stored = with.makePlan(project.id, skills, {"base-zh"}, std::nullopt,
                                                      "project-rules", SkillInstallMethod::copy);
    return with.approve(stored.id(), stored.plan.digest);
  }
  ApplyServiceResult apply(const StoredDeploymentPlan& stored) {
    return facade().apply(stored.id(), stored.plan.digest);
  }

  fs::path folder() const { return fs::path(project.canonicalPath); }
  fs::path skill() const { return folder() / ".claude/skills/alpha"; }

  const ProjectRegistration project;
  const SkillEntry alpha;
};

// An update of a skill folder carried out, then its journal left "failed": the start-up rolls it back, which
// takes the written folder away through a scratch name. A file in it marked immutable refuses that.
TEST_F(UsersObstacles, ARefusedRecoveryNamesTheImmutableEntryAndTheSkillFolderItsCopyIsOf) {
  apply(approved({alpha.id}));
  SkillLibraryStore(dataRoot / "skills")
      .save(SkillEditorDraft("alpha", testing::skillDocument("alpha", "Revised.\n"), alpha), {});
  const ApplyServiceResult update = apply(approved({alpha.id}));
  FileTransactionJournal journal = facade().operation(update.operationID);
  journal.state = FileTransactionJournalState::failed;
  writeFile(dataRoot / "operations" / update.operationID.string() / "journal.json",
            encodeFileTransactionJournal(journal));
  std::optional<testing::WriteObstacle> obstacle(std::in_place, skill() / "SKILL.md");
  if (!obstacle->immutable()) GTEST_SKIP() << "no file can be marked immutable here";

  std::optional<Path> named;
  for (int attempt = 0; attempt < 2; ++attempt) {  // the start-up, then a retry while it stands
    const DataRootLock held(dataRoot);
    const RecoveryOutcome outcome = facade().recover(held);
    ASSERT_EQ(outcome.transactions.failures.size(), 1u);
    try {
      std::rethrow_exception(outcome.transactions.failures.front().error);
    } catch (const PlatformError& error) {
      EXPECT_EQ(error.errorNumber(), EPERM);
      EXPECT_EQ(error.path().filename(), "SKILL.md") << error.path();
      named = error.path();
      EXPECT_EQ(FileTransactionExecutor::targetOfCopy(error.path()).value_or(error.path().parent_path()), skill())
          << error.path();
    }
  }
  // What the user does: chattr -i on the file the sentence names.
  ASSERT_TRUE(named);
  testing::WriteObstacle(*named).lift();
  obstacle.reset();
  {
    const DataRootLock held(dataRoot);
    EXPECT_TRUE(facade().recover(held).transactions.failures.empty());
  }
  EXPECT_NE(readFile(skill() / "SKILL.md").find("Body."), std::string::npos);
  EXPECT_FALSE(fs::exists(folder() / ".claude/skills/.lumarc"));
}

// A plan that takes a written skill folder away, one file of it marked immutable: the apply is refused naming
// that file where the user finds it, and the project stays as it was, the folder whole in its place. Once the
// user lifts the mark, the same wish is planned and applied.
TEST_F(UsersObstacles, AnApplyTheFileSystemRefusesLeavesTheSkillFolderWholeAndNamesTheFile) {
  apply(approved({alpha.id}));
  const std::string before = readFile(skill() / "SKILL.md");
  std::optional<testing::WriteObstacle> obstacle(std::in_place, skill() / "SKILL.md");
  if (!obstacle->immutable()) GTEST_SKIP() << "no file can be marked immutable here";

  const StoredDeploymentPlan removal = approved({});
  try {
    apply(removal);
    ADD_FAILURE() << "the apply went through";
  } catch (const PlatformError& error) {
    EXPECT_EQ(error.errorNumber(), EPERM);
    EXPECT_EQ(error.path(), skill() / "SKILL.md");
  }
  EXPECT_EQ(readFile(skill() / "SKILL.md"), before);
  EXPECT_FALSE(fs::exists(folder() / ".claude/skills/.lumarc"));

  obstacle.reset();
  EXPECT_EQ(outcomeOf([&] { apply(approved({})); }), "ok");
  EXPECT_FALSE(fs::exists(skill()));
  EXPECT_FALSE(fs::exists(folder() / ".claude/skills/.lumarc"));
}

TEST(CopyNames, ThePathInsideACopyNamesTheTargetItIsACopyOf) {
  const std::string id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  EXPECT_EQ(FileTransactionExecutor::targetOfCopy("/p/.claude/skills/.lumarc/.lumarc-scratch-" + id +
                                                  "-restore-alpha/notes/a.md"),
            Path("/p/.claude/skills/alpha"));
  EXPECT_EQ(FileTransactionExecutor::targetOfCopy("/p/.lumarc/.lumarc-" + id + "-staged-.mcp.json"),
            Path("/p/.mcp.json"));
  EXPECT_EQ(FileTransactionExecutor::targetOfCopy("/p/.claude/skills/alpha/SKILL.md"), std::nullopt);
  EXPECT_EQ(FileTransactionExecutor::targetOfCopy("/p/.lumarc/notes-of-mine.md"), std::nullopt);
}

// The user moved the written folder to their dotfiles and linked it back.
TEST_F(UsersObstacles, ALinkWhereAWrittenSkillFolderWasIsTheUsers) {
  apply(approved({alpha.id}));
  const fs::path moved = temp / "dotfiles/alpha";
  fs::create_directories(moved.parent_path());
  fs::rename(skill(), moved);
  fs::create_directory_symlink(moved, skill());

  // Writing there is refused by naming the link and the way on.
  const std::string refused = outcomeOf([&] { approved({alpha.id}); });
  EXPECT_TRUE(refused.starts_with("SKILL_TARGET_CONFLICT|" + skill().string() + " ")) << refused;
  EXPECT_NE(refused.find(moved.string()), std::string::npos) << refused;
  EXPECT_NE(refused.find("取消选择"), std::string::npos) << refused;

  // Deselecting it leaves the link, and the records no longer name the skill.
  const StoredDeploymentPlan rulesOnly = approved({});
  bool named = false;
  for (const std::string& warning : rulesOnly.plan.warnings) named = named || warning.starts_with(".claude/skills/alpha：");
  EXPECT_TRUE(named);
  EXPECT_EQ(outcomeOf([&] { apply(rulesOnly); }), "ok");
  EXPECT_TRUE(fs::is_symlink(skill()));
  EXPECT_EQ(fs::read_symlink(skill()), moved);
  EXPECT_TRUE(fs::exists(moved / "SKILL.md"));
  const std::optional<ProjectLockDocument> lock = ProjectLockStore(folder(), dataRoot).loadLock();
  ASSERT_TRUE(lock);
  EXPECT_TRUE(lock->skills.empty());
}

}  // namespace
}  // namespace lumarc

namespace lumarc {
namespace {

// A folder the user put where the project's AGENTS.md was: a plan with rules is refused by naming the file and
// the way on, and nothing changes; once the folder is moved away the same plan applies.
TEST_F(UsersObstacles, AFolderWhereTheRulesFileBelongsIsNamedWithTheWayOn) {
  const LumarcService with = facade();
  const auto codex = with.makePlan(project.id, {alpha.id}, {"base-zh"}, std::vector<std::string>{"codex"},
                                   "project-rules", SkillInstallMethod::copy);
  with.apply(with.approve(codex.id(), codex.plan.digest).id(), codex.plan.digest);
  fs::remove(folder() / "AGENTS.md");
  writeFile(folder() / "AGENTS.md" / "notes.md", "mine\n");

  const std::string refused = outcomeOf([&] {
    with.makePlan(project.id, {alpha.id}, {"base-zh", "engineering"}, std::vector<std::string>{"codex"},
                  "project-rules", SkillInstallMethod::copy);
  });
  EXPECT_EQ(refused, "RULE_TARGET_CONFLICT|" + (folder() / "AGENTS.md").string() +
                         " 处应是一个规则文件，现在那里却是一个文件夹；请先移走或改名这个文件夹，然后重新生成计划。");
  EXPECT_EQ(readFile(folder() / "AGENTS.md" / "notes.md"), "mine\n");

  fs::rename(folder() / "AGENTS.md", folder() / "notes");
  const std::string made = outcomeOf([&] {
    const auto stored = with.makePlan(project.id, {alpha.id}, {"base-zh", "engineering"},
                                      std::vector<std::string>{"codex"}, "project-rules", SkillInstallMethod::copy);
    with.apply(with.approve(stored.id(), stored.plan.digest).id(), stored.plan.digest);
  });
  EXPECT_EQ(made, "ok");
}

}  // namespace
}  // namespace lumarc
