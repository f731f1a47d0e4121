/*
 * Checks what a global restore plan contains and what applying it leaves on disk. The manager
 * builds the plan in one of two modes: baseline puts back what stood there before the takeover,
 * keepFiles gives up ownership and updates the state file alone. Plans are applied through
 * GlobalWorld, or refused with an error the tests compare. Tests of the fixture start from a
 * finished deployment.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LumarcCoreTests/TestSupport/TreeSnapshot.hpp"
#include "LumarcCoreTests/UserLevel/GlobalTestSupport.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::changeList;
using testing::changeAt;
using testing::codeThrownBy;
using testing::GlobalWorld;
using testing::readFile;
using testing::selectionOf;
using testing::writeFile;

// Claude Code with one skill folder the system created (alpha), one it took over (beta) and the rules block.
class GlobalRestorePlanTest : public ::testing::Test {
 protected:
  // The order matters: the user's beta has to exist and be hashed before the deployment, which
  // puts the library skill in its place and keeps the user's folder as a baseline.
  void SetUp() override {
    world.addSkill("team/alpha", "alpha");
    world.addSkill("team/beta", "beta");
    writeFile(skill("beta/SKILL.md"), "the user's beta\n");
    betaBefore = *world.manager().hash(skill("beta"));
    world.deploy(MCPHost::claudeCode, selectionOf({"team/alpha", "team/beta"}, {"base"}), true);
  }
  fs::path skill(const std::string& name) const { return world.skillsRoot(MCPHost::claudeCode) / name; }

  GlobalWorld world;
  std::string betaBefore;
};

TEST_F(GlobalRestorePlanTest, BaselinePutsBackWhatWasThereAndRemovesWhatWasAdded) {
  const auto stored = world.manager().makeRestorePlan(MCPHost::claudeCode, GlobalRestoreMode::baseline);
  // By path: the rules file (.claude/CLAUDE.md) sorts before the skills folder (.claude/skills/...).
  EXPECT_EQ(changeList(stored.plan),
            (std::vector<std::string>{"remove .claude/CLAUDE.md", "remove .claude/skills/alpha",
                                      "update .claude/skills/beta", "update .ombrel/global/claude-code.json"}));
  EXPECT_EQ(changeAt(stored.plan, ".claude/skills/alpha")->unifiedDiff, "移除鸾匣新增的全局技能，保留其他内容");
  EXPECT_EQ(changeAt(stored.plan, ".claude/skills/beta")->unifiedDiff, "恢复接管前的原始技能包");
  EXPECT_EQ(changeAt(stored.plan, ".claude/skills/beta")->afterHash, betaBefore);
  EXPECT_EQ(stored.plan.metadata->at("globalAction"), "baseline");

  world.apply(stored);
  // symlink_status looks at the link itself; a plain exists follows it and would also be false for
  // a dangling link left behind.
  EXPECT_FALSE(fs::exists(fs::symlink_status(skill("alpha"))));
  EXPECT_EQ(readFile(skill("beta/SKILL.md")), "the user's beta\n");
  EXPECT_FALSE(fs::exists(world.rulesFile(MCPHost::claudeCode)));
  const auto state = world.manager().loadState(MCPHost::claudeCode);
  EXPECT_TRUE(state->managed.empty());
  EXPECT_EQ(state->selection, GlobalConfigurationDraft{});
  EXPECT_FALSE(world.manager().inspect(MCPHost::claudeCode).hasManagement);
  EXPECT_FALSE(world.baselinesAreEmpty()) << "a restore never deletes baseline copies";
  // With nothing owned and nothing selected any more, a second restore is refused instead of
  // giving an empty plan.
  EXPECT_EQ(codeThrownBy([&] { world.manager().makeRestorePlan(MCPHost::claudeCode, GlobalRestoreMode::baseline); }),
            "PLAN_NO_CHANGES");
}

TEST_F(GlobalRestorePlanTest, KeepFilesOnlyDropsTheOwnership) {
  const auto before = testing::TreeSnapshot::of(world.home / ".claude");
  const auto stored = world.manager().makeRestorePlan(MCPHost::claudeCode, GlobalRestoreMode::keepFiles);
  EXPECT_EQ(changeList(stored.plan), std::vector<std::string>{"update .ombrel/global/claude-code.json"});
  world.apply(stored);
  EXPECT_EQ(testing::TreeSnapshot::of(world.home / ".claude"), before);
  EXPECT_TRUE(world.manager().loadState(MCPHost::claudeCode)->managed.empty());
}

TEST_F(GlobalRestorePlanTest, MissingBaselinesAndDriftStopABaselineRestore) {
  const auto record = world.manager().loadState(MCPHost::claudeCode)->managed.at(skill("beta").string());
  const fs::path baseline = world.manager().baselineURL(*record.baselineID);
  // The deployment in SetUp may have left files in staging, so the check compares before and after
  // instead of expecting an empty folder.
  const auto staging = testing::TreeSnapshot::of(world.dataRoot / "staging");
  writeFile(baseline / "SKILL.md", "altered\n");
  EXPECT_EQ(codeThrownBy([&] { world.manager().makeRestorePlan(MCPHost::claudeCode, GlobalRestoreMode::baseline); }),
            "GLOBAL_BASELINE_MISSING");
  fs::remove_all(baseline);
  EXPECT_EQ(codeThrownBy([&] { world.manager().makeRestorePlan(MCPHost::claudeCode, GlobalRestoreMode::baseline); }),
            "GLOBAL_BASELINE_MISSING");
  EXPECT_EQ(testing::TreeSnapshot::of(world.dataRoot / "staging"), staging) << "refused plans stage nothing";
  // Giving up ownership needs no earlier content, so the missing copy does not block this mode.
  EXPECT_NO_THROW(world.manager().makeRestorePlan(MCPHost::claudeCode, GlobalRestoreMode::keepFiles));

  const fs::path rules = world.rulesFile(MCPHost::claudeCode);
  const std::string written = readFile(rules);
  writeFile(rules, "# only the user's text now\n");
  // The whole error is compared, path included, not just its code. beta's baseline is still gone
  // at this point, yet the drift is what gets reported.
  try {
    world.manager().makeRestorePlan(MCPHost::claudeCode, GlobalRestoreMode::baseline);
    ADD_FAILURE() << "a removed block is drift";
  } catch (const DeploymentError& error) {
    EXPECT_EQ(error, DeploymentError::managedRuleDrift(rules.string()));
  }
  // The written text goes back first, otherwise the rules drift could answer in place of the skill
  // drift checked next.
  writeFile(rules, written);
  fs::remove(skill("alpha"));
  EXPECT_EQ(codeThrownBy([&] { world.manager().makeRestorePlan(MCPHost::claudeCode, GlobalRestoreMode::baseline); }),
            "SKILL_MANAGED_DRIFT");
}

TEST(GlobalRestoreTest, AStateThatStillSelectsAFragmentCanBeReleased) {
  GlobalWorld world;
  EXPECT_EQ(codeThrownBy([&] { world.manager().makeRestorePlan(MCPHost::codex, GlobalRestoreMode::baseline); }),
            "PLAN_NO_CHANGES");
  // A fragment of white space yields no block, so the deployment records a selection but no
  // managed entry. That selection alone is enough for a restore plan, which has just the state
  // file to update.
  world.fragments["blank"] = " \n";
  world.deploy(MCPHost::codex, selectionOf({}, {"blank"}));  // selects a fragment, owns nothing
  const auto stored = world.manager().makeRestorePlan(MCPHost::codex, GlobalRestoreMode::baseline);
  EXPECT_EQ(changeList(stored.plan), std::vector<std::string>{"update .ombrel/global/codex.json"});
}

}  // namespace
}  // namespace lumarc
