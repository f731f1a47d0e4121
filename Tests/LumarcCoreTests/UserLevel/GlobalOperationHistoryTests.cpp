/*
 * Runs the global configuration manager against a temporary home and checks two things: how the
 * operation history is rebuilt from the journals on disk, and which paths and plans validation
 * accepts. History tests either apply real plans or write journals by hand, then compare the
 * records with the state file as it stands, because that comparison decides which operation can be
 * undone. Validation tests start from one small valid plan, copy it, change a single part and
 * compare the error code. The on-disk world carries over from step to step within a test, so the
 * order of writes, deployments and links matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LumarcCore/Transactions/FileTransactionJournal.hpp"
#include "LumarcCoreTests/UserLevel/GlobalTestSupport.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::codeThrownBy;
using testing::GlobalWorld;
using testing::selectionOf;
using testing::writeFile;

// Folds each record into one string, so a single comparison checks order, action and undo flag
// together: a deploy record with canUndo set becomes "deploy undoable", one without it stays
// "deploy".
std::vector<std::string> actionsAndUndo(const std::vector<GlobalOperationRecord>& records) {
  std::vector<std::string> lines;
  for (const auto& record : records) lines.push_back(record.action + (record.canUndo ? " undoable" : ""));
  return lines;
}

TEST(GlobalHistoryTest, NewestFirstWithUndoOnTheOperationThatWroteTheState) {
  GlobalWorld world;
  EXPECT_TRUE(world.manager().history(MCPHost::codex).empty()) << "no operations folder yet";
  world.addSkill("team/alpha", "alpha");
  world.addSkill("team/beta", "beta");
  const auto first = world.deploy(MCPHost::codex, selectionOf({"team/alpha"}));
  const auto second = world.deploy(MCPHost::codex, selectionOf({"team/alpha", "team/beta"}));
  // Made last and for the other host: the codex history below must still hold two records and keep
  // its own newest deployment undoable, so neither the list nor the undo flag may mix hosts.
  world.deploy(MCPHost::claudeCode, selectionOf({"team/beta"}));

  // Entries that are not operations are passed over.
  writeFile(world.dataRoot / "operations/.DS_Store", "x");
  fs::create_directories(world.dataRoot / "operations/not-a-uuid");
  // The name is a valid operation ID but the folder holds no journal, which is passed over. A
  // journal that is present and cannot be decoded is different: the end of this test expects an
  // error for it.
  fs::create_directories(world.dataRoot / "operations" / Uuid::random().string());

  auto records = world.manager().history(MCPHost::codex);
  // Both deployments succeeded, but the second replaced the state the first one wrote, so just the
  // newer one matches the state file and can be undone.
  EXPECT_EQ(actionsAndUndo(records), (std::vector<std::string>{"deploy undoable", "deploy"}));
  EXPECT_EQ(records[0].id(), second.operationID);
  EXPECT_EQ(records[1].id(), first.operationID);
  ASSERT_EQ(world.manager().history(MCPHost::claudeCode).size(), 1u);

  // A restore and then an undo of it: the undo writes back the state the deployment wrote, so both become
  // undoable again.
  const auto restore = world.apply(world.manager().makeRestorePlan(MCPHost::codex, GlobalRestoreMode::keepFiles));
  records = world.manager().history(MCPHost::codex);
  // The restore changed the state once more, so the second deployment loses its undo flag until
  // that state comes back.
  EXPECT_EQ(actionsAndUndo(records), (std::vector<std::string>{"keepFiles undoable", "deploy", "deploy"}));
  world.apply(world.manager().makeUndoPlan(MCPHost::codex, restore.operationID));
  records = world.manager().history(MCPHost::codex);
  // The oldest deployment stays without undo: it recorded a selection of alpha alone, while the
  // state written back is the one for alpha and beta.
  EXPECT_EQ(actionsAndUndo(records),
            (std::vector<std::string>{"undo undoable", "keepFiles", "deploy undoable", "deploy"}));

  // Any journal that does not decode blocks the history, whoever it belongs to.
  writeFile(world.dataRoot / "operations" / Uuid::random().string() / "journal.json", "{ not json");
  EXPECT_EQ(codeThrownBy([&] { world.manager().history(MCPHost::codex); }), "RECOVERY_REQUIRED");
}

TEST(GlobalHistoryTest, JournalsWithoutActionOrOfOtherRootsAndStates) {
  GlobalWorld world;
  // Writes a journal straight to disk, which lets each case pick root, state, metadata and time
  // freely. The single step names the codex state file and records no hash on either side, so it
  // agrees with a world where that file does not exist.
  auto write = [&](const std::string& projectPath, const std::string& state,
                   std::map<std::string, std::string> metadata, std::int64_t seconds) {
    FileTransactionJournal journal;
    journal.operationID = Uuid::random();
    journal.projectPath = projectPath;
    journal.createdAt = Date(std::chrono::seconds(seconds));
    journal.state = state;
    journal.metadata = std::move(metadata);
    journal.steps.emplace_back(world.relative(world.stateFile(MCPHost::codex)), "add", std::nullopt, std::nullopt,
                               "applied");
    writeFile(world.dataRoot / "operations" / journal.operationID.string() / "journal.json",
              encodeFileTransactionJournal(journal));
  };
  const std::string home = world.home.string();
  write(home, "applied", {{"globalHost", "codex"}}, 100);                                // no action: "deploy"
  // Later than the first journal and with the same state step, yet expected without undo: a
  // rolled-back operation is listed but cannot be undone. The times also run out of step with the
  // order of writing, so 300 before 100 in the result shows sorting by creation time.
  write(home, "failed-rolled-back", {{"globalHost", "codex"}, {"globalAction", "undo"}}, 300);
  write(home, "applied", {{"globalHost", "Codex"}}, 200);                               // another host text
  write((world.temp / "moved").string(), "applied", {{"globalHost", "codex"}}, 400);   // another root
  write(home, "applied", {}, 500);                                                     // a project journal
  // No state file on disk: an operation whose state step left none is the one that can be undone.
  EXPECT_EQ(actionsAndUndo(world.manager().history(MCPHost::codex)),
            (std::vector<std::string>{"undo", "deploy undoable"}));
}

TEST(GlobalValidationTest, AllowedResourcesAreTheRulesFileAndDirectSkillFolders) {
  GlobalWorld world;
  const auto manager = world.manager();
  const fs::path skills = world.skillsRoot(MCPHost::codex);
  // A skill folder is allowed as a whole, never a file inside it, and its name has rules of its
  // own: no leading dot or dash, no newline, and 129 characters is too long. The last two rows are
  // valid resources of the other host, which codex must not touch.
  const struct {
    fs::path path;
    bool allowed;
  } cases[] = {
      {world.rulesFile(MCPHost::codex), true},
      {skills / "my-skill", true},
      {skills / "my-skill/SKILL.md", false},
      {skills / ".hidden", false},
      {skills / "-x", false},
      {skills / std::string(129, 'a'), false},
      {skills / "name\n", false},
      {world.home / "other/my-skill", false},
      {world.rulesFile(MCPHost::claudeCode), false},
      {world.skillsRoot(MCPHost::claudeCode) / "my-skill", false},
  };
  for (const auto& expected : cases) {
    EXPECT_EQ(manager.allowedResource(expected.path, MCPHost::codex), expected.allowed) << expected.path;
  }
}

class GlobalPlanValidationTest : public ::testing::Test {
 protected:
  // The smallest plan that validation accepts. The skills folder has to exist before a test can
  // place a link in it, and the tests change copies, so each case starts from this same plan.
  void SetUp() override {
    fs::create_directories(world.skillsRoot(MCPHost::codex));
    plan.projectPath = world.home.string();
    plan.metadata = std::map<std::string, std::string>{{"planType", "global-configuration"},
                                                       {"globalHost", "codex"},
                                                       {"globalSkillsRoot", world.skillsRoot(MCPHost::codex).string()}};
  }
  // Puts the path into a copy of the plan, either as an added resource or as something merely
  // observed, and returns the error code or "(nothing thrown)". Both routes must give the same
  // answer, since an observed path is bound by the same limits as a changed one.
  std::string outcomeFor(const std::string& relativePath, bool asObservation = false) {
    DeploymentPlan candidate = plan;
    if (asObservation) {
      candidate.observations = std::vector<PlannedObservation>{PlannedObservation(relativePath, std::nullopt)};
    } else {
      candidate.changes.emplace_back("add", relativePath, std::nullopt, "hash", "summary");
    }
    return codeThrownBy([&] { world.manager().validate(candidate); });
  }

  GlobalWorld world;
  DeploymentPlan plan;
};

TEST_F(GlobalPlanValidationTest, RelativePathsOfChangesAndObservations) {
  fs::create_directories(world.home / "elsewhere");
  // The link target exists, so the two "linked" rows are refused because of the link itself and
  // not because it dangles.
  fs::create_directory_symlink(world.home / "elsewhere", world.skillsRoot(MCPHost::codex) / "linked");
  // Paths are judged as written, not after resolving them: ".agents/skills/../skills/alpha" leads
  // to the same folder as the accepted first row and is still refused. In the row with \xff the
  // escape ends before the "p", which is no hex digit, so the name holds one byte that is not
  // valid UTF-8.
  const struct {
    std::string path;
    const char* outcome;
  } cases[] = {
      {".agents/skills/alpha", "(nothing thrown)"},
      {".codex/AGENTS.md", "(nothing thrown)"},
      {".ombrel/global/codex.json", "(nothing thrown)"},
      {"../home/.agents/skills/alpha", "PATH_OUTSIDE_ROOT"},
      {".agents/skills/../skills/alpha", "PATH_OUTSIDE_ROOT"},
      {world.skillsRoot(MCPHost::codex).string() + "/alpha", "PATH_OUTSIDE_ROOT"},  // absolute
      {"", "PATH_OUTSIDE_ROOT"},
      {".agents/skills/alpha\n", "PATH_OUTSIDE_ROOT"},
      {".agents/skills/alpha/SKILL.md", "PATH_OUTSIDE_ROOT"},  // nested under a skill
      {".agents/skills/linked/inner", "PATH_OUTSIDE_ROOT"},
      {".agents/skills/linked", "PATH_OUTSIDE_ROOT"},  // a link that is no managed version link
      {".agents/skills/al\xffpha", "PATH_OUTSIDE_ROOT"},
      {".ombrel/global/codex-draft.json", "PATH_OUTSIDE_ROOT"},
      {".claude/CLAUDE.md", "PATH_OUTSIDE_ROOT"},
  };
  for (const auto& expected : cases) {
    EXPECT_EQ(outcomeFor(expected.path), expected.outcome) << expected.path;
    EXPECT_EQ(outcomeFor(expected.path, true), expected.outcome) << "observation " << expected.path;
  }

  // A link on the way to an allowed resource.
  fs::create_directories(world.dataRoot);
  // Created after the table has run, because the table expects the state file path to be accepted.
  // The path text is unchanged here; the link in its parent folder alone turns the outcome into
  // PATH_SYMLINK.
  fs::create_directory_symlink(world.home / "elsewhere", world.dataRoot / "global");
  EXPECT_EQ(outcomeFor(".ombrel/global/codex.json"), "PATH_SYMLINK");
}

TEST_F(GlobalPlanValidationTest, MetadataAndRoot) {
  // Replaces the whole map instead of merging into it, so each case holds exactly the keys it
  // lists.
  const auto withMetadata = [&](std::optional<std::map<std::string, std::string>> metadata) {
    DeploymentPlan candidate = plan;
    candidate.metadata = std::move(metadata);
    return codeThrownBy([&] { world.manager().validate(candidate); });
  };
  EXPECT_EQ(withMetadata(plan.metadata), "(nothing thrown)");
  EXPECT_EQ(withMetadata(std::nullopt), "PLAN_INVALID");
  EXPECT_EQ(withMetadata(std::map<std::string, std::string>{}), "PLAN_INVALID");
  EXPECT_EQ(withMetadata(std::map<std::string, std::string>{{"globalHost", "CODEX"}}), "PLAN_INVALID");
  // The host alone is enough. A skills root is compared when present, and a different one gives
  // PLAN_STALE, as the plan is well formed but was made for another location; a missing or
  // misspelled host gives PLAN_INVALID.
  EXPECT_EQ(withMetadata(std::map<std::string, std::string>{{"globalHost", "codex"}}), "(nothing thrown)");
  EXPECT_EQ(withMetadata(std::map<std::string, std::string>{{"globalHost", "codex"},
                                                             {"globalSkillsRoot", "/old/skills"}}),
            "PLAN_STALE");

  // Keeps the valid metadata and changes the root alone, so the refusal can come from nothing but
  // the root differing from the one the manager works from.
  DeploymentPlan elsewhere = plan;
  elsewhere.projectPath = world.temp.path().string();
  EXPECT_EQ(codeThrownBy([&] { world.manager().validate(elsewhere); }), "PLAN_INVALID");
}

}  // namespace
}  // namespace lumarc
