/*
 * Exercises the deployment planner against real folders: which requests it refuses, what a
 * finished plan holds, and what a failed run leaves behind. Tests call makePlan, directly or
 * through the world's plan(), and compare either the plan's fields or the text outcomeOf returns,
 * which is "ok" or "CODE|message". Where a test needs earlier records, it first applies a plan, so
 * the next plan meets the state folder, journal and skill folders that a real apply wrote.
 * Snapshots have to be taken after the setup writes and before the run under test, or the
 * comparison would blame the planner for the setup.
 */
#include "LumarcCore/Projects/Deployment.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LumarcCoreTests/Projects/DeploymentTestSupport.hpp"
#include "LumarcCore/Records/ProjectLock.hpp"
#include "LumarcCore/Projects/ProjectLockStore.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::DeploymentWorld;
using testing::outcomeOf;
using testing::readFile;
using testing::snapshotTree;
using testing::writeFile;

// GoogleTest builds a new fixture for each test, so each starts with an empty project and a
// catalog holding alpha, then beta. The two members are copies of the catalog entries, kept for
// their content hashes; changing them does not change what the planner sees.
class DeploymentPlannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alpha = world.addSkill("team/alpha", "alpha");
    beta = world.addSkill("team/beta", "beta");
  }

  DeploymentWorld world;
  SkillEntry alpha;
  SkillEntry beta;
};

TEST_F(DeploymentPlannerTest, RequestsThatCannotBePlannedChangeNothing) {
  SkillEntry blocked = world.addSkill("team/blocked", "blocked");
  // The planner reads the catalog, not the returned copy, so the entry is changed there. This must
  // come before the next addSkill, after which back() would be a different skill.
  world.catalog.entries.back().integrity = "blocked";
  // Shares the slug "alpha", so both skills would be deployed to the same folder name. Its source
  // needs a folder of its own, because addSkill clears the folder it writes to and would otherwise
  // replace alpha's files.
  SkillEntry twin = world.addSkill("other/alpha", "alpha", {}, "alpha-twin");
  writeFile(world.temp / "file", "x");

  struct Case {
    std::string name;
    fs::path project;
    DeploymentRequest request;
    std::string expected;
  };
  // Only the skills, instructions and marker vary; hosts, copy method and no adoption come from
  // the world's defaults. The "no host" case builds its request directly for that reason.
  auto request = [&](std::vector<std::string> skills, std::vector<std::string> instructions = {},
                     std::string ruleBlockID = "project-rules") {
    DeploymentRequest made = world.request(std::move(skills), std::move(instructions));
    made.ruleBlockID = std::move(ruleBlockID);
    return made;
  };
  // Some cases also fix the order or form of a check. The marker "Project" is paired with the
  // unknown team/ghost and must be reported first, and "nowhere/." must appear in the message
  // without its trailing dot.
  const std::vector<Case> cases = {
      {"missing project", world.temp / "nowhere" / ".", request({"team/alpha"}),
       "PROJECT_NOT_FOUND|项目根目录不存在：" + (world.temp / "nowhere").string()},
      {"project is a file", world.temp / "file", request({"team/alpha"}),
       "PROJECT_NOT_FOUND|项目根目录不存在：" + (world.temp / "file").string()},
      {"upper-case marker before unknown skill", world.project, request({"team/ghost"}, {}, "Project"),
       "RULE_MARKER_INVALID|受管块 ID 无效：Project"},
      {"marker with leading hyphen", world.project, request({"team/alpha"}, {}, "-rules"),
       "RULE_MARKER_INVALID|受管块 ID 无效：-rules"},
      {"empty marker", world.project, request({"team/alpha"}, {}, ""), "RULE_MARKER_INVALID|受管块 ID 无效："},
      {"marker of 65 characters", world.project, request({"team/alpha"}, {}, std::string(65, 'r')),
       "RULE_MARKER_INVALID|受管块 ID 无效：" + std::string(65, 'r')},
      {"unknown skill", world.project, request({"team/alpha", "team/ghost"}), "SKILL_NOT_FOUND|找不到 Skill：team/ghost"},
      {"blocked skill", world.project, request({"team/blocked"}), "SKILL_BLOCKED|Skill 含阻塞问题，不能部署：team/blocked"},
      {"two skills for one folder", world.project, request({"team/alpha", "other/alpha"}), "PLAN_INVALID|计划不完整或已过期。"},
      {"fragment without text", world.project, request({"team/alpha"}, {"ghost"}), "INSTRUCTION_NOT_FOUND|找不到指令片段：ghost"},
      {"no host", world.project, DeploymentRequest({"team/alpha"}, {}, {}, "project-rules", SkillInstallMethod::copy, false),
       "PROJECT_MANIFEST_INVALID|项目清单无效：至少选择一个目标 agent"},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(outcomeOf([&] { world.planner().makePlan(entry.project, entry.request, {}, world.fragments); }),
              entry.expected);
    // All cases share one world, so anything a refused request left behind would also show up in
    // the cases after it.
    EXPECT_TRUE(world.stagingIsEmpty());
    EXPECT_TRUE(fs::is_empty(world.project));
    EXPECT_FALSE(fs::exists(world.temp / "nowhere"));
  }
  // The upper limit from the accepted side: 64 characters pass where 65 were refused. It runs
  // after the loop because a successful plan keeps its staging folder, which would fail the
  // emptiness checks above.
  EXPECT_EQ(outcomeOf([&] { world.plan(request({"team/alpha"}, {}, std::string(64, 'r'))); }), "ok");
}

// A lock without its manifest vouches for nothing: the plan is made as for a project without records, and says
// that the records did not fit.
TEST_F(DeploymentPlannerTest, LockWithoutItsManifestIsReadAsNoneAndSaidSo) {
  const ProjectLockStore store(world.project, world.dataRoot);
  writeFile(store.lockURL(), ProjectLockDocument().encodedData());
  const DeploymentPlan plan = world.plan(world.request({"team/alpha"}));
  EXPECT_NE(std::find(plan.warnings.begin(), plan.warnings.end(), ProjectLockStore::recordsDoNotFitNote),
            plan.warnings.end());
}

TEST_F(DeploymentPlannerTest, PlanCarriesMetadataReceiptWarningsObservationsAndDigest) {
  // The ids are deliberately untidy: a leading space, a duplicate and the wrong order. The
  // manifest expected below holds just team/alpha and team/beta, so they are trimmed, sorted and
  // made unique.
  const DeploymentPlan plan = world.plan(world.request({" team/beta", "team/alpha", "team/beta"}, {"base"}));
  const fs::path staging = world.dataRoot / "staging" / plan.id.string();
  ASSERT_TRUE(fs::is_directory(staging));
  EXPECT_EQ(plan.projectPath, world.project.string());
  EXPECT_EQ(plan.createdAt, world.now);
  EXPECT_FALSE(plan.isApplied);
  EXPECT_EQ(plan.metadata, (std::map<std::string, std::string>{{"planType", "skill-deployment"},
                                                               {"projectStateStorage", "application-v1"}}));

  const std::string lockBytes = readFile(staging / "lumarc.lock.json");
  ASSERT_TRUE(plan.ownershipReceipt);
  EXPECT_EQ(plan.ownershipReceipt->lockHash, SkillAssetCopier::sha256(lockBytes));
  // Two skills for two hosts make four target folders, each with its own hash.
  EXPECT_EQ(plan.ownershipReceipt->skillHashes.size(), 4u);
  EXPECT_EQ(plan.ownershipReceipt->skillHashes.at(".claude/skills/beta"), beta.contentHash);

  const ProjectManifest manifest(1, {"claude-code", "codex"}, {"team/alpha", "team/beta"}, {"base"}, "project-rules");
  EXPECT_EQ(readFile(staging / "lumarc.json"), manifest.encodedData());
  ASSERT_GE(plan.warnings.size(), 3u);
  EXPECT_EQ(plan.warnings[0], "team/alpha 仍处于 snapshotted；许可审查为 required。");
  EXPECT_EQ(plan.warnings[1], "team/beta 仍处于 snapshotted；许可审查为 required。");
  EXPECT_TRUE(plan.warnings.back().ends_with("字节；项目锁绑定 manifest " + manifest.digest() + "。"));

  ASSERT_TRUE(plan.observations);
  ASSERT_GE(plan.observations->size(), 3u);
  // A missing hash records that nothing existed at that path when the plan was made. The scope
  // separates records in the state folder from paths in the project, which carry none.
  EXPECT_EQ((*plan.observations)[0], PlannedObservation("lumarc.json", std::nullopt, "project-state"));
  EXPECT_EQ((*plan.observations)[1], PlannedObservation("lumarc.lock.json", std::nullopt, "project-state"));
  EXPECT_EQ((*plan.observations)[2], PlannedObservation(".claude/skills/alpha", std::nullopt));

  // Recomputed from the plan's own parts, with each skill given as "id@contentHash" in manifest
  // order.
  EXPECT_EQ(plan.digest,
            DeploymentPlanner::calculateDigest(plan.projectPath, manifest.digest(), plan.changes,
                                               {"team/alpha@" + alpha.contentHash, "team/beta@" + beta.contentHash},
                                               plan.metadata, plan.ownershipReceipt, plan.observations));
}

TEST_F(DeploymentPlannerTest, FailedRunLeavesNoStagingAndNoProjectChange) {
  // An applied plan comes first so that the state and staging folders already have content: the
  // failing run must remove its own staging without touching what was there.
  world.apply(world.plan(world.request({"team/alpha"})));
  const auto state = snapshotTree(world.dataRoot / "project-state");
  const auto staging = snapshotTree(world.dataRoot / "staging");
  // No lock lists beta yet, so this folder counts as foreign, and the request does not ask for
  // adoption.
  writeFile(world.project / ".claude/skills/beta/SKILL.md", "somebody else's\n");
  const auto withForeign = snapshotTree(world.project);
  EXPECT_EQ(outcomeOf([&] { world.plan(world.request({"team/alpha", "team/beta"})); }),
            "SKILL_TARGET_CONFLICT|目标技能不是鸾匣管理的内容，不能覆盖：.claude/skills/beta");
  EXPECT_EQ(snapshotTree(world.project), withForeign);
  EXPECT_EQ(snapshotTree(world.dataRoot / "project-state"), state);
  EXPECT_EQ(snapshotTree(world.dataRoot / "staging"), staging);
}

TEST_F(DeploymentPlannerTest, ProvenInProjectRecordsAreObservedAndLeftInPlace) {
  const DeploymentPlan first = world.plan(world.request({"team/alpha"}, {"base"}));
  world.apply(first);
  // An older installation kept its records in the project; the applied journal proves that lock.
  const ProjectLockStore store(world.project, world.dataRoot);
  // Both records are read before the state folder is removed below; after that the project's
  // copies are the only ones left.
  const std::string manifestBytes = readFile(store.manifestURL());
  const std::string lockBytes = readFile(store.lockURL());
  writeFile(world.project / "lumarc.json", manifestBytes);
  writeFile(world.project / "lumarc.lock.json", lockBytes);
  fs::remove_all(store.directoryURL());
  ASSERT_EQ(store.legacyRecordURLs().size(), 2u);

  const DeploymentPlan plan = world.plan(world.request({"team/alpha"}, {"base"}));
  ASSERT_TRUE(plan.observations);
  // Entries 0 and 1 are the state folder's records, so the in-project ones follow at 2 and 3, this
  // time with the hashes of their bytes.
  EXPECT_EQ((*plan.observations)[2], PlannedObservation("lumarc.json", SkillAssetCopier::sha256(manifestBytes)));
  EXPECT_EQ((*plan.observations)[3], PlannedObservation("lumarc.lock.json", SkillAssetCopier::sha256(lockBytes)));
  // Only the state folder gets the records; the skills and rules the proven lock owns stay as they are.
  std::vector<std::string> changed;
  // A change without a scope would appear with an empty prefix, such as ":AGENTS.md", so an
  // unwanted write to the project shows up in the comparison.
  for (const PlannedChange& change : plan.changes) changed.push_back(change.scope.value_or("") + ":" + change.relativePath);
  EXPECT_EQ(changed, (std::vector<std::string>{"project-state:lumarc.json", "project-state:lumarc.lock.json"}));
  world.apply(plan);
  EXPECT_EQ(readFile(world.project / "lumarc.lock.json"), lockBytes);
}

}  // namespace
}  // namespace lumarc
