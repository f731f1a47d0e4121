/*
 * Drives the file transaction executor against real files in a temporary project and checks what
 * it leaves on disk. A typical test writes project and staging files, lets `world.change` hash
 * both sides, applies the plan, then reads back the project, the journal and the backup folder.
 * The order matters: a change records the hashes of the moment it is made, so files must be in
 * place before it, and an edit after it makes the plan disagree with the disk. Plans refused by
 * validation must leave no journal, while a failure after validation must leave one that records
 * the rollback.
 */
#include "LumarcCore/Transactions/FileTransaction.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "LumarcCoreTests/TestSupport/ScopedUmask.hpp"
#include "LumarcCoreTests/Transactions/FileTransactionTestSupport.hpp"
#include "LumarcCore/Records/DeploymentError.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCoreTests/TestSupport/ThrownError.hpp"

namespace lumarc {
namespace {

using namespace lumarc::testing;

// Searches at every depth, because a staged copy sits beside its target and the target may be deep
// inside the folder. The iterator throws if the folder does not exist, so call it only on one that
// must be there.
bool hasHiddenSiblings(const fs::path& folder) {
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(".lumarc-")) return true;
  }
  return false;
}

class FileTransactionApplyTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so each one starts with an empty project
  // and data root of its own.
  TransactionWorld world;
};

// Covers an add, an update, a remove and a state file in one plan, so the order of results, the
// journal steps and the backups can be compared across kinds.
TEST_F(FileTransactionApplyTest, AppliesAddUpdateRemoveAndStateFilesWithBackups) {
  // The mode differs from the 0644 of the staged copy on purpose: the check for 0600 after the
  // apply can then tell kept bits from copied ones.
  writeFile(world.project / "AGENTS.md", "old rules\n", 0600);
  TransactionWorld::writeSkill(world.project / ".agents/skills/old", {{"SKILL.md", {"old", 0644}}});
  TransactionWorld::writeSkill(world.staging / ".agents/skills/alpha",
                               {{"SKILL.md", {"alpha", 0644}}, {"scripts/run.sh", {"#!/bin/sh\n", 0755}}});
  writeFile(world.staging / "AGENTS.md", "new rules\n", 0644);
  writeFile(world.staging / "lumarc.json", "{}\n");

  // The actions follow from the disk: alpha has no target yet and becomes an add, AGENTS.md exists
  // and becomes an update, and lumarc.json is looked up in the state folder, where it is absent,
  // so it is an add too.
  const auto plan = world.plan({world.change(".agents/skills/alpha"), world.change("AGENTS.md"),
                                world.change(".agents/skills/old", true), world.change("lumarc.json", false, true)});
  const auto result = world.executor().apply(plan, world.staging);

  // Paths come back in plan order. Targets in the project keep the relative form of the plan,
  // while the state file, which lives outside the project, is reported by its full path.
  EXPECT_EQ(result.changedPaths, (std::vector<std::string>{".agents/skills/alpha", "AGENTS.md", ".agents/skills/old",
                                                           (world.stateFolder() / "lumarc.json").string()}));
  EXPECT_EQ(result.journalURL, world.operations / result.operationID.string() / "journal.json");
  EXPECT_EQ(readFile(world.project / "AGENTS.md"), "new rules\n");
  EXPECT_EQ(modeOf(world.project / "AGENTS.md"), 0600u) << "an updated file keeps the bits of the one it replaces";
  EXPECT_EQ(modeOf(world.project / ".agents/skills/alpha/scripts/run.sh"), 0755u);
  EXPECT_FALSE(fs::exists(world.project / ".agents/skills/old"));
  EXPECT_EQ(readFile(world.stateFolder() / "lumarc.json"), "{}\n");
  EXPECT_FALSE(hasHiddenSiblings(world.project));
  EXPECT_FALSE(hasHiddenSiblings(world.stateFolder()));

  const auto journal = world.journal(result.operationID);
  EXPECT_EQ(journal.state, "applied");
  EXPECT_EQ(journal.projectPath, world.project.string());
  EXPECT_EQ(journal.planID, plan.id);
  EXPECT_EQ(journal.ownershipReceipt, plan.ownershipReceipt);
  EXPECT_EQ(journal.metadata, plan.metadata);
  // This is the executor's injected clock, 05:06:07, and not the plan's own creation time, which
  // the helper sets to 05:00:00.
  EXPECT_EQ(journal.createdAt, *parseIsoDate("2026-03-04T05:06:07Z"));
  ASSERT_EQ(journal.steps.size(), 4u);
  for (const auto& step : journal.steps) EXPECT_EQ(step.state, "applied") << step.relativePath;
  EXPECT_EQ(journal.steps[3].scope, std::optional<std::string>("project-state"));

  // Backups: none for an add, the old content for an update and a remove.
  const fs::path backup = world.operations / result.operationID.string() / "backup";
  EXPECT_FALSE(fs::exists(backup / ".agents/skills/alpha"));
  EXPECT_EQ(readFile(backup / "AGENTS.md"), "old rules\n");
  EXPECT_EQ(readFile(backup / ".agents/skills/old/SKILL.md"), "old");
  // The state file did not exist before, so it counts as an add and has nothing to back up.
  EXPECT_FALSE(fs::exists(backup / "lumarc.json"));
}

TEST_F(FileTransactionApplyTest, OperationFolderIsUpperCaseAndSiblingsLowerCase) {
  writeFile(world.project / "AGENTS.md", "old");
  writeFile(world.staging / "AGENTS.md", "new");
  // Parsed from lower-case text, so the upper-case folder name expected below comes from how the
  // identifier is written out and not from the input.
  const Uuid id = *Uuid::parse("3f2b8c1e-0d4a-4f6e-9a7b-5c1d2e3f4a5b");
  const auto result = world.executor(FileManager(), [&] { return id; }).apply(world.plan({world.change("AGENTS.md")}),
                                                                               world.staging);
  EXPECT_TRUE(fs::is_directory(world.operations / "3F2B8C1E-0D4A-4F6E-9A7B-5C1D2E3F4A5B"));
  const auto step = world.journal(result.operationID).steps.at(0);
  const std::string staged = fs::path(*step.temporaryPath).filename().string();
  EXPECT_TRUE(staged.starts_with(".lumarc-")) << staged;
  EXPECT_TRUE(staged.ends_with("-staged-AGENTS.md")) << staged;
  // The prefix ".lumarc-" is 8 characters long and a UUID in text form 36, so this cuts out
  // exactly the identifier between the prefix and "-staged-AGENTS.md".
  const std::string uuidText = staged.substr(8, 36);
  EXPECT_TRUE(Uuid::parse(uuidText));
  EXPECT_EQ(uuidText, Uuid::parse(uuidText)->lowercaseString());

  // The same identifier again never reuses the operation: apply fails before touching the project.
  writeFile(world.staging / "AGENTS.md", "newer");
  const auto journalBefore = readFile(result.journalURL);
  // The plan itself is valid, going from "new" to "newer" with fresh hashes, so the repeated
  // identifier is what makes this call fail.
  EXPECT_THROW(world.executor(FileManager(), [&] { return id; })
                   .apply(world.plan({world.change("AGENTS.md")}), world.staging),
               PlatformError);
  EXPECT_EQ(readFile(world.project / "AGENTS.md"), "new");
  EXPECT_EQ(readFile(result.journalURL), journalBefore);
}

// Each row builds a plan with one thing wrong and names the code and payload expected. The files
// written first serve all rows, so a row that needs another state changes it inside its own
// lambda.
TEST_F(FileTransactionApplyTest, ValidationRefusesWithoutWritingAnything) {
  writeFile(world.project / "AGENTS.md", "rules");
  writeFile(world.staging / "AGENTS.md", "new rules");
  writeFile(world.staging / "lumarc.json", "{}");
  writeFile(world.staging / "notes.md", "n");
  // Lets the row with two files of the same name plan a remove of the project's lumarc.json next
  // to a write of the state folder's.
  writeFile(world.project / "lumarc.json", "a file of the user's");
  writeFile(world.temporary / "outside/file.md", "x");
  fs::create_directories(world.project / "real");
  // The link leads to a folder inside the project and is still refused: a link among the parent
  // folders is enough, wherever it points.
  fs::create_symlink(world.project / "real", world.project / "linked");
  writeFile(world.staging / "linked/file.md", "x");
  fs::create_symlink(world.temporary / "outside/file.md", world.project / "foreign-link");
  TransactionWorld::writeSkill(world.project / ".agents/skills/withlink", {{"SKILL.md", {"s", 0644}}});
  fs::create_symlink("SKILL.md", world.project / ".agents/skills/withlink/alias.md");

  // Hashed once, while the project holds "rules" and staging holds "new rules". The loop writes
  // these same bytes back before each row, which keeps the two hashes true for every row that
  // reuses this change.
  const auto update = world.change("AGENTS.md");
  // `plan` is a function so that a row's edits to the disk happen on its own turn, after the loop
  // has reset the shared files, and not while the table is built.
  struct Row {
    std::string name;
    std::function<DeploymentPlan()> plan;
    std::string code;
    std::string payload;
  };
  const std::vector<Row> rows = {
      {"target edited after planning",
       [&] {
         // The plan is made before the edit, so its before hash still describes "rules" while the
         // disk holds "edited".
         auto plan = world.plan({update});
         writeFile(world.project / "AGENTS.md", "edited");
         return plan;
       },
       "PLAN_STALE", "AGENTS.md"},
      {"project plan without its state storage",
       [&] {
         auto plan = world.plan({update});
         plan.metadata->erase("projectStateStorage");
         return plan;
       },
       "PLAN_INVALID", ""},
      {"no changes", [&] { return world.plan({}); }, "STAGING_INVALID", world.staging.string()},
      {"missing project",
       [&] {
         auto plan = world.plan({update});
         plan.projectPath = (world.temporary / "nowhere").string();
         return plan;
       },
       "PATH_OUTSIDE_ROOT", (world.temporary / "nowhere").string()},
      {"other state file",
       [&] {
         // Hashed as an ordinary project file and then moved to the state scope. The target is
         // absent in both places and the staged hash is right, which leaves the name as the reason
         // for the refusal.
         auto change = world.change("notes.md");
         change.scope = "project-state";
         return world.plan({change});
       },
       "PATH_OUTSIDE_ROOT", "notes.md"},
      {"unknown scope",
       [&] {
         auto change = world.change("notes.md");
         change.scope = "home";
         return world.plan({change});
       },
       "PATH_OUTSIDE_ROOT", "notes.md"},
      {"escaping path",
       [&] { return world.plan({PlannedChange("add", "../outside/new.md", std::nullopt, "h", "")}); },
       "PATH_OUTSIDE_ROOT", (world.project / "../outside/new.md").string()},
      {"symbolic link among the folders",
       [&] { return world.plan({world.change("linked/file.md")}); }, "PATH_OUTSIDE_ROOT",
       (world.project / "linked").string()},
      {"unmanaged link at the target",
       [&] { return world.plan({PlannedChange("remove", "foreign-link", "h", std::nullopt, "")}); },
       "PATH_OUTSIDE_ROOT", (world.project / "foreign-link").string()},
      {"link inside a folder target",
       [&] { return world.plan({PlannedChange("remove", ".agents/skills/withlink", "h", std::nullopt, "")}); },
       "PATH_OUTSIDE_ROOT", (world.project / ".agents/skills/withlink/alias.md").string()},
      {"remove with an after hash",
       [&] {
         auto change = world.change("AGENTS.md", true);
         change.afterHash = "h";
         return world.plan({change});
       },
       "STAGING_INVALID", "AGENTS.md"},
      {"update without an after hash",
       [&] {
         // A copy, since `update` is shared with the other rows.
         auto change = update;
         change.afterHash.reset();
         return world.plan({change});
       },
       "STAGING_INVALID", "AGENTS.md"},
      {"unknown action",
       [&] {
         auto change = update;
         change.action = "noop";
         return world.plan({change});
       },
       "STAGING_INVALID", "AGENTS.md"},
      {"staged copy missing",
       [&] {
         auto change = update;
         change.relativePath = "CLAUDE.md";
         // CLAUDE.md is absent from the project too. Without this reset the old before hash would
         // not match the missing target, and the row could fail as stale instead of reaching the
         // check of the staged copy.
         change.beforeHash.reset();
         return world.plan({change});
       },
       "STAGING_INVALID", (world.staging / "CLAUDE.md").string()},
      {"staged copy differs",
       [&] {
         // The after hash was taken from "new rules", so the staged bytes no longer match the plan
         // once they are rewritten.
         auto plan = world.plan({update});
         writeFile(world.staging / "AGENTS.md", "changed staging");
         return plan;
       },
       "STAGING_INVALID", (world.staging / "AGENTS.md").string()},
      {"observation no longer holds",
       [&] {
         auto plan = world.plan({update});
         // Nothing exists at CLAUDE.md, so its current hash is empty and cannot equal "h". The
         // planned change itself is still valid, and the observation alone makes the plan stale.
         plan.observations = std::vector<PlannedObservation>{PlannedObservation("CLAUDE.md", "h")};
         return plan;
       },
       "PLAN_STALE", "CLAUDE.md"},
      // The project's own lumarc.json and the state folder's would share backup/lumarc.json.
      {"state file and project file of the same name",
       [&] { return world.plan({world.change("lumarc.json", false, true), world.change("lumarc.json", true)}); },
       "STAGING_INVALID", "lumarc.json"},
      {"the same target twice", [&] { return world.plan({update, update}); }, "STAGING_INVALID", "AGENTS.md"},
  };
  for (const auto& row : rows) {
    writeFile(world.project / "AGENTS.md", "rules");
    writeFile(world.staging / "AGENTS.md", "new rules");
    const DeploymentPlan plan = row.plan();
    // Taken after the row has run its own edits, so those are not mistaken for something the
    // executor wrote.
    const auto afterSetUp = world.snapshot();
    try {
      world.executor().apply(plan, world.staging);
      ADD_FAILURE() << row.name << ": applied";
    } catch (const LumarcCodedError& error) {
      EXPECT_EQ(error.code(), row.code) << row.name;
      // The code is compared for any coded error, but the payload only for this type, since the
      // cast gives null for others.
      if (const auto* transactionError = dynamic_cast<const FileTransactionError*>(&error)) {
        EXPECT_EQ(transactionError->payload(), row.payload) << row.name;
      }
    }
    EXPECT_TRUE(sameTrees(afterSetUp, world.snapshot())) << row.name;
    // The snapshots cover the project and the state files but not the operations folder, so that
    // one is checked separately.
    EXPECT_TRUE(world.operationsWithJournal().empty()) << row.name << ": no operation is made";
  }

  // A plan of another kind is not asked for the project state storage mark.
  auto mcp = world.plan({world.change("AGENTS.md")});
  // Drops the storage mark along with the old plan type. The same absence was refused for a skill
  // deployment in the table above, so the type decides whether the mark is required.
  mcp.metadata = std::map<std::string, std::string>{{"planType", "mcp-configuration"}};
  EXPECT_NO_THROW(world.executor().apply(mcp, world.staging));
}

// Links are accepted as targets here because they point into the versions folder the executor was
// given; the table above refuses one that points elsewhere.
TEST_F(FileTransactionApplyTest, ManagedLinksCanBeReplacedAndRemoved) {
  const auto first = world.pinnedVersion({{"SKILL.md", {"one", 0644}}});
  const auto second = world.pinnedVersion({{"SKILL.md", {"two", 0644}}});
  TransactionWorld::link(world.project / ".claude/skills/a", first);
  TransactionWorld::link(world.project / ".claude/skills/b", first);
  TransactionWorld::link(world.staging / ".claude/skills/a", second);

  const auto plan = world.plan({world.change(".claude/skills/a"), world.change(".claude/skills/b", true)});
  world.executor().apply(plan, world.staging);
  EXPECT_EQ(fs::read_symlink(world.project / ".claude/skills/a"), second);
  // Asks about the link itself without following it, so a leftover link would be found even if its
  // destination were gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(world.project / ".claude/skills/b")));
  EXPECT_TRUE(fs::exists(first / "SKILL.md")) << "the pinned version itself is never touched";
}

// Staged content is copied next to later targets ahead of their turn; a target inside a folder that an earlier
// step removes must not have its copy carried away with (or hashed into) that folder.
TEST_F(FileTransactionApplyTest, AnAddInsideAFolderAnEarlierStepRemovesLandsInAFreshFolder) {
  TransactionWorld::writeSkill(world.project / "pkg", {{"old.md", {"old", 0644}}});
  TransactionWorld::writeSkill(world.staging / "skills/first", {{"SKILL.md", {"first", 0644}}});
  writeFile(world.staging / "pkg/inner.md", "inner");
  writeFile(world.staging / "skills/last.md", "last");
  // The order is the point: the remove of pkg stands before the add inside it, and the adds around
  // them give the executor other copies to stage ahead.
  const auto plan = world.plan({world.change("skills/first"), world.change("pkg", true),
                                world.change("pkg/inner.md"), world.change("skills/last.md")});
  const auto result = world.executor().apply(plan, world.staging);

  EXPECT_EQ(readFile(world.project / "pkg/inner.md"), "inner");
  EXPECT_FALSE(fs::exists(world.project / "pkg/old.md"));
  EXPECT_EQ(readFile(world.project / "skills/first/SKILL.md"), "first");
  EXPECT_EQ(readFile(world.project / "skills/last.md"), "last");
  EXPECT_FALSE(hasHiddenSiblings(world.project));
  const fs::path backup = world.operations / result.operationID.string() / "backup";
  // Equal hashes show that the folder was backed up with its old content alone. Hidden files count
  // in a folder's hash, so a staged copy carried along inside pkg would change it.
  EXPECT_EQ(TransactionWorld().executor().currentContentHash(backup / "pkg"), plan.changes[1].beforeHash);
  for (const auto& step : world.journal(result.operationID).steps) EXPECT_EQ(step.state, "applied");
}

TEST_F(FileTransactionApplyTest, AFailingThirdStagedCopyStopsTheBatchBeforeAnythingMoved) {
  for (const char* name : {"a.md", "b.md", "c.md", "d.md", "e.md"}) {
    writeFile(world.project / name, std::string("old ") + name);
    writeFile(world.staging / name, std::string("new ") + name);
  }
  const auto before = world.snapshot();
  const auto plan = world.plan({world.change("a.md"), world.change("b.md"), world.change("c.md"),
                                world.change("d.md"), world.change("e.md")});
  // The identifier is drawn after validation: the moment to spoil the third staged copy.
  auto ids = [&] {
    // Runs when the executor asks for an identifier. The spoiled bytes therefore pass validation
    // and are only noticed when c.md is staged.
    writeFile(world.staging / "c.md", "altered after validation");
    return Uuid::random();
  };
  const auto error = thrownBy<FileTransactionError>([&] { world.executor(FileManager(), ids).apply(plan, world.staging); });
  EXPECT_EQ(error.code(), "STAGING_INVALID");
  EXPECT_EQ(error.payload(), (world.staging / "c.md").string());
  // Staging lies outside the snapshot, so the altered c.md there does not disturb the comparison.
  EXPECT_TRUE(sameTrees(before, world.snapshot()));

  // Unlike a plan refused by validation, this one had already started an operation, so a journal
  // must exist; `at` throws if there is none.
  const auto journal = world.journal(world.operationsWithJournal().at(0));
  EXPECT_EQ(journal.state, "failed-rolled-back");
  // The five independent files form one batch, which stages every step before it moves any.
  for (const auto& step : journal.steps) EXPECT_EQ(step.state, "pending");
}

#ifdef NDEBUG
// Compiled only when NDEBUG is defined, so a run of a build without it does not cover these
// refusals.
TEST_F(FileTransactionApplyTest, ALockHolderCanOnlyUseTheOverloadsThatTakeItsLock) {
  writeFile(world.project / "AGENTS.md", "old");
  writeFile(world.staging / "AGENTS.md", "new");
  const auto plan = world.plan({world.change("AGENTS.md")});
  const auto before = world.snapshot();
  {
    const DataRootLock held(world.dataRoot);
    // Taking the lock again would wait forever; the call is refused at once instead.
    EXPECT_EQ(thrownBy<DataRootLockError>([&] { world.executor().apply(plan, world.staging); }).code(),
              "DATA_ROOT_LOCK_HELD");
    EXPECT_EQ(thrownBy<DataRootLockError>([&] { world.executor().recoverPendingOperations(); }).code(),
              "DATA_ROOT_LOCK_HELD");
    // A lock of another data root guards nothing here.
    const DataRootLock other(world.temporary / "other-data");
    // This overload trusts the caller to hold the lock but still compares its data root with the
    // executor's own.
    EXPECT_EQ(thrownBy<DataRootLockError>([&] { world.executor().apply(plan, world.staging, other); }).code(),
              "DATA_ROOT_LOCK_MISMATCH");
    EXPECT_TRUE(sameTrees(before, world.snapshot()));
    // The same plan can be used again because the refused calls changed nothing and its before
    // hash still holds.
    world.executor().apply(plan, world.staging, held);
  }
  EXPECT_EQ(readFile(world.project / "AGENTS.md"), "new");
}
#endif

using testing::ScopedUmask;

TEST_F(FileTransactionApplyTest, WhatIsNewHonoursTheUmaskWhatIsReplacedKeepsItsBits) {
  // Group write is the bit that tells the cases apart: a umask of 027 would turn 0664 into 0640,
  // so finding 0664 afterwards means the old bits were restored.
  writeFile(world.project / "AGENTS.md", "old rules\n", 0664);
  writeFile(world.staging / "AGENTS.md", "new rules\n", 0644);
  writeFile(world.staging / "CLAUDE.md", "claude rules\n", 0644);
  TransactionWorld::writeSkill(world.staging / ".agents/skills/alpha",
                               {{"SKILL.md", {"alpha", 0644}}, {"scripts/run.sh", {"#!/bin/sh\n", 0755}}});
  const auto plan = world.plan(
      {world.change("AGENTS.md"), world.change("CLAUDE.md"), world.change(".agents/skills/alpha")});

  // Set only after the files are written and hashed, so it affects what the transaction creates
  // and not the test's own setup. The umask belongs to the whole process.
  const ScopedUmask umask(027);
  world.executor().apply(plan, world.staging);
  EXPECT_EQ(modeOf(world.project / "AGENTS.md"), 0664u) << "a replaced file keeps its bits";
  // The staged mode with the umask's bits cleared: 0644 without 027 is 0640. In the same way 0755
  // gives 0750 for the script, and a folder's 0777 gives 0750.
  EXPECT_EQ(modeOf(world.project / "CLAUDE.md"), 0640u);
  EXPECT_EQ(modeOf(world.project / ".agents"), 0750u) << "a parent folder the transaction creates";
  EXPECT_EQ(modeOf(world.project / ".agents/skills"), 0750u);
  EXPECT_EQ(modeOf(world.project / ".agents/skills/alpha"), 0750u);
  EXPECT_EQ(modeOf(world.project / ".agents/skills/alpha/SKILL.md"), 0640u);
  EXPECT_EQ(modeOf(world.project / ".agents/skills/alpha/scripts"), 0750u);
  EXPECT_EQ(modeOf(world.project / ".agents/skills/alpha/scripts/run.sh"), 0750u) << "still executable";
}

TEST_F(FileTransactionApplyTest, FolderHashRules) {
  TransactionWorld::writeSkill(world.temporary / "a", {{"SKILL.md", {"x", 0644}}, {".hidden", {"h", 0644}}});
  TransactionWorld::writeSkill(world.temporary / "b", {{"SKILL.md", {"x", 0644}}, {".hidden", {"h", 0644}}});
  fs::create_directories(world.temporary / "b/empty/deeper");
  EXPECT_EQ(world.hashOf(world.temporary / "a"), world.hashOf(world.temporary / "b")) << "empty folders do not count";

  ::chmod((world.temporary / "b/SKILL.md").c_str(), 0600);
  // Both 0644 and 0600 lack execute bits, so the hashes stay equal; the 0744 set next adds one for
  // the owner and must change the hash.
  EXPECT_EQ(world.hashOf(world.temporary / "a"), world.hashOf(world.temporary / "b")) << "only execute bits count";
  ::chmod((world.temporary / "b/SKILL.md").c_str(), 0744);
  EXPECT_NE(world.hashOf(world.temporary / "a"), world.hashOf(world.temporary / "b"));

  // The folders c and d differ only by this hidden file, so it alone can account for different
  // hashes.
  writeFile(world.temporary / "c/.hidden", "h");
  writeFile(world.temporary / "c/SKILL.md", "x");
  writeFile(world.temporary / "d/SKILL.md", "x");
  EXPECT_NE(world.hashOf(world.temporary / "c"), world.hashOf(world.temporary / "d")) << "hidden files count";
  // A missing path gives no hash instead of an error. The plan helper relies on this to tell an
  // add from an update.
  EXPECT_EQ(world.hashOf(world.temporary / "missing"), std::nullopt);
  // A single file's hash is the plain SHA-256 of its bytes, without its name.
  EXPECT_EQ(world.hashOf(world.temporary / "c/SKILL.md"), Sha256::hex("x"));

  ::mkfifo((world.temporary / "pipe").c_str(), 0644);
  // Opening a pipe for reading waits for a writer, and there is none here, so the type has to be
  // checked before the content is opened or the call would hang.
  EXPECT_EQ(thrownBy<FileTransactionError>([&] { world.hashOf(world.temporary / "pipe"); }).code(),
            "PATH_OUTSIDE_ROOT")
      << "a pipe is refused rather than read";
}

}  // namespace
}  // namespace lumarc
