/*
 * Exercises the plan builder on real files: what it observes, stages and turns into changes, and
 * what remains on disk afterwards. A builder serves one host; requireState, observe and write
 * gather observations and changes, and finish adds the new state file, validates the plan and
 * stores it as pending. Until that succeeds the staging folder and registered baselines are
 * temporary and disappear with the builder; afterwards they belong to the stored plan and cleanup
 * leaves them alone. The tests therefore depend on when files are written relative to these calls.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "LumarcCore/UserLevel/GlobalPlanBuilder.hpp"
#include "LumarcCoreTests/UserLevel/GlobalTestSupport.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::changeList;
using testing::codeThrownBy;
using testing::GlobalWorld;
using testing::readFile;
using testing::writeFile;

// The mask drops the file type and keeps the permission and special bits, so a regular file with
// mode 0100755 compares equal to 0755.
mode_t modeOf(const fs::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Takes both paths from the manager because finish refuses a state whose skills path differs from
// the host's. The revision is random on each call, so a test that needs the same state twice must
// keep the returned object.
GlobalConfigurationState emptyStateFor(const GlobalConfigurationManager& manager, MCPHost host) {
  GlobalConfigurationState state;
  state.revision = Uuid::random();
  state.host = host;
  state.skillsPath = manager.locations.skillsRoot(host).string();
  state.rulesPath = manager.locations.rulesURL(host).string();
  return state;
}

TEST(GlobalPlanBuilderTest, APlanOfTheStateFileAloneStoredPendingWithSortedObservations) {
  GlobalWorld world;
  const auto manager = world.manager();
  const fs::path skills = world.skillsRoot(MCPHost::codex);
  writeFile(skills / "zeta/SKILL.md", "z\n");
  writeFile(skills / "alpha/SKILL.md", "a\n");

  GlobalPlanBuilder builder(manager, MCPHost::codex, "deploy");
  builder.requireState(std::nullopt);
  // Zeta is observed first, and again after alpha, while the stored list below has alpha first and
  // zeta once: observations are sorted by path and repeats are merged.
  EXPECT_EQ(builder.observe(skills / "zeta"), manager.hash(skills / "zeta"));
  builder.observe(skills / "alpha");
  EXPECT_EQ(builder.observe(skills / "zeta"), manager.hash(skills / "zeta")) << "observed again, unchanged";
  const StoredDeploymentPlan stored = builder.finish(emptyStateFor(manager, MCPHost::codex));

  // Observing a folder plans no change to it; the sole change is the state file that finish adds.
  EXPECT_EQ(changeList(stored.plan), std::vector<std::string>{"add .ombrel/global/codex.json"});
  EXPECT_EQ(stored.plan.changes[0].unifiedDiff, "保存全局配置与本机管理归属");
  ASSERT_TRUE(stored.plan.observations);
  std::vector<std::string> observed;
  for (const auto& observation : *stored.plan.observations) observed.push_back(observation.relativePath);
  EXPECT_EQ(observed, (std::vector<std::string>{".agents/skills/alpha", ".agents/skills/zeta",
                                                ".ombrel/global/codex.json"}));
  EXPECT_EQ(stored.plan.projectPath, world.home.string());
  EXPECT_EQ(stored.plan.warnings, std::vector<std::string>{"此操作影响当前用户在该 AI 工具中的全部项目。"});
  EXPECT_EQ(stored.plan.metadata, (std::map<std::string, std::string>{{"planType", "global-configuration"},
                                                                      {"globalHost", "codex"},
                                                                      {"globalAction", "deploy"},
                                                                      {"globalSkillsRoot", skills.string()}}));
  // Recomputed from the finished plan, so the digest must cover the plan as stored, with nothing
  // altered after it was taken.
  EXPECT_EQ(stored.plan.digest, GlobalConfigurationManager::planDigest(stored.plan));
  EXPECT_EQ(stored.approvalState, DeploymentApprovalState::pending);
  // The world's clock stands still, so the expiry can be checked exactly: ten minutes after now.
  EXPECT_EQ(stored.expiresAt, world.now + std::chrono::seconds(600));
  EXPECT_EQ(fs::path(stored.stagingPath), world.dataRoot / "staging" / stored.plan.id.string());
  // Reads the plan back through a separate store, which shows that everything finish returned
  // survives the trip to disk.
  EXPECT_EQ(DeploymentPlanStore(world.dataRoot / "plans").load(stored.plan.id), stored);

  builder.cleanup();
  EXPECT_TRUE(fs::exists(stored.stagingPath)) << "a stored plan keeps its staging folder";
}

TEST(GlobalPlanBuilderTest, WritingStagesContentAndPlansTheRightChange) {
  GlobalWorld world;
  const auto manager = world.manager();
  const fs::path rules = world.rulesFile(MCPHost::codex);
  writeFile(rules, "same\n", 0755);

  GlobalPlanBuilder builder(manager, MCPHost::codex, "deploy");
  // Equal content is still staged although it yields no change, so the staged copy can be read
  // while the list stays empty.
  builder.write(std::string("same\n"), rules, "s");
  EXPECT_TRUE(builder.changes().empty()) << "equal bytes are no change";
  EXPECT_EQ(readFile(builder.staged(rules)), "same\n");
  EXPECT_EQ(modeOf(builder.staged(rules)), 0755u) << "a replaced file keeps its permission bits";
  // Passing no content means the file should be absent. The file exists, so this becomes a removal
  // whose before hash comes from the bytes on disk and whose after hash is empty.
  builder.write(std::nullopt, rules, "gone");
  ASSERT_EQ(builder.changes().size(), 1u);
  EXPECT_EQ(builder.changes()[0].action, "remove");
  EXPECT_EQ(builder.changes()[0].beforeHash, SkillAssetCopier::sha256("same\n"));
  EXPECT_EQ(builder.changes()[0].afterHash, std::nullopt);

  const fs::path absent = world.rulesFile(MCPHost::claudeCode);
  GlobalPlanBuilder claude(manager, MCPHost::claudeCode, "deploy");
  claude.write(std::nullopt, absent, "nothing");
  EXPECT_TRUE(claude.changes().empty());
  // The earlier request to remove this missing file planned nothing, so the first change is this
  // add. With no existing file to take permissions from, the staged copy gets 0644.
  claude.write(std::string("new\n"), absent, "new");
  EXPECT_EQ(claude.changes().at(0).action, "add");
  EXPECT_EQ(modeOf(claude.staged(absent)), 0644u);
}

TEST(GlobalPlanBuilderTest, ContentThatChangesWhilePlanningIsStale) {
  GlobalWorld world;
  const auto manager = world.manager();
  const fs::path file = world.skillsRoot(MCPHost::codex) / "alpha";
  writeFile(file / "SKILL.md", "one\n");
  GlobalPlanBuilder builder(manager, MCPHost::codex, "deploy");
  builder.observe(file);
  writeFile(file / "SKILL.md", "two\n");
  // Catches the error itself instead of comparing its code, because the path it carries is checked
  // too: it must be relative to the root, not absolute.
  try {
    builder.observe(file);
    ADD_FAILURE() << "a second look at changed content must fail";
  } catch (const FileTransactionError& error) {
    EXPECT_EQ(error, FileTransactionError::staleFile(".agents/skills/alpha"));
  }

  // The state file must be byte for byte the canonical encoding of the state the plan starts from.
  const GlobalConfigurationState state = emptyStateFor(manager, MCPHost::codex);
  writeFile(world.stateFile(MCPHost::codex), GlobalConfigurationManager::encode(state));
  // Each check uses a fresh builder, so no earlier observation can influence the result. A state
  // file that matches passes, while claiming that there is none when one exists is stale.
  EXPECT_NO_THROW(GlobalPlanBuilder(manager, MCPHost::codex, "deploy").requireState(state));
  EXPECT_EQ(codeThrownBy([&] { GlobalPlanBuilder(manager, MCPHost::codex, "deploy").requireState(std::nullopt); }),
            "PLAN_STALE");
  // The same state in another JSON layout. Its values are equal but its bytes are not, so it is
  // refused as if the content had changed.
  writeFile(world.stateFile(MCPHost::codex), json::writeCompactSorted(Json(state)));
  EXPECT_EQ(codeThrownBy([&] { GlobalPlanBuilder(manager, MCPHost::codex, "deploy").requireState(state); }),
            "PLAN_STALE");
}

TEST(GlobalPlanBuilderTest, AnAbandonedPlanLeavesNothingAndAStoredOneKeepsEverything) {
  GlobalWorld world;
  const auto manager = world.manager();
  const fs::path baseline = manager.baselineURL(Uuid::random());
  {
    // The inner block ends the builder's life without a call to cleanup, and the checks after it
    // expect both the staging folder and the registered baseline to be gone.
    GlobalPlanBuilder builder(manager, MCPHost::codex, "deploy");
    writeFile(baseline / "SKILL.md", "copy\n");
    builder.registerBaseline(baseline);
    GlobalConfigurationState foreign = emptyStateFor(manager, MCPHost::codex);
    foreign.skillsPath = "/somewhere/else";  // validation refuses the plan: nothing is stored
    EXPECT_EQ(codeThrownBy([&] { builder.finish(foreign); }), "PLAN_STALE");
    EXPECT_FALSE(builder.saved());
  }
  EXPECT_TRUE(world.stagingIsEmpty());
  EXPECT_FALSE(fs::exists(baseline));
  // Validation comes before storing, so a refused plan does not even create the plans folder.
  EXPECT_FALSE(fs::exists(world.dataRoot / "plans"));

  GlobalPlanBuilder builder(manager, MCPHost::codex, "deploy");
  // Written again because the abandoned builder removed it. This time finish succeeds, and the
  // same baseline must outlive an explicit cleanup, since a later restore needs that copy.
  writeFile(baseline / "SKILL.md", "copy\n");
  builder.registerBaseline(baseline);
  builder.finish(emptyStateFor(manager, MCPHost::codex));
  builder.cleanup();
  EXPECT_TRUE(fs::exists(baseline));
  EXPECT_FALSE(world.stagingIsEmpty());
}

TEST(GlobalPlanBuilderTest, PathsAreRelativeToTheTransactionRoot) {
  // With "/" as root just the leading slash goes; with a deeper root the separator after it goes
  // as well, so the result never starts with a slash.
  EXPECT_EQ(GlobalConfigurationManager::rootRelativePath("/Users/a/.claude/CLAUDE.md", "/"),
            "Users/a/.claude/CLAUDE.md");
  EXPECT_EQ(GlobalConfigurationManager::rootRelativePath("/Users/a/.claude/CLAUDE.md", "/Users/a"),
            ".claude/CLAUDE.md");

  // Codex's folder outside every folder the data root shares: the plan works from "/" and says so.
  GlobalWorld world;
  // This folder shares no parent with the data root except "/", which forces the builder to use
  // that as its root.
  world.environment.set("CODEX_HOME", "/lumarc-test-absent-codex-home");
  const auto manager = world.manager();
  GlobalPlanBuilder builder(manager, MCPHost::codex, "deploy");
  EXPECT_EQ(builder.root(), fs::path("/"));
  const auto stored = builder.finish(emptyStateFor(manager, MCPHost::codex));
  EXPECT_EQ(stored.plan.projectPath, "/");
  // Relative to "/", the state file's path is its absolute path without the first character.
  EXPECT_EQ(stored.plan.changes.at(0).relativePath, world.stateFile(MCPHost::codex).string().substr(1));
  EXPECT_EQ(stored.plan.warnings, (std::vector<std::string>{std::string(GlobalPlanBuilder::kScopeWarning),
                                                             std::string(GlobalPlanBuilder::kFileSystemRootWarning)}));
}

}  // namespace
}  // namespace lumarc
