#include "LumarcCore/Projects/ProjectRuleBlocks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "LumarcCoreTests/Projects/DeploymentTestSupport.hpp"
#include "LumarcCore/Records/ProjectLock.hpp"
#include "LumarcCore/Library/SkillObjectStore.hpp"
#include "LumarcCore/Support/Json.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::DeploymentWorld;
using testing::changeAt;
using testing::kRulesBegin;
using testing::kRulesEnd;
using testing::outcomeOf;
using testing::readFile;
using testing::writeFile;

std::string staged(const DeploymentWorld& world, const DeploymentPlan& plan, const std::string& path) {
  return readFile(world.dataRoot / "staging" / plan.id.string() / path);
}

TEST(ProjectRuleBody, FragmentsJoinedInOrderAndTrimmed) {
  EXPECT_EQ(ProjectRuleBlocks::ruleBody({{"a", "\n  First.\n"}, {"b", "Second.  \n\n"}}), "First.\n\n\nSecond.");
  EXPECT_EQ(ProjectRuleBlocks::ruleBody({}), "");
  EXPECT_EQ(ProjectRuleBlocks::ruleBody({{"a", " \n\t"}}), "");
}

class ProjectRuleBlocksTest : public ::testing::Test {
 protected:
  DeploymentRequest rules(std::vector<std::string> instructions, std::vector<std::string> agents = {"codex"}) {
    return world.request({}, std::move(instructions), std::move(agents));
  }

  DeploymentWorld world;
};

TEST_F(ProjectRuleBlocksTest, BlockIsAppendedReplacedAndRemovedKeepingTheUserText) {
  world.fragments = {{"a", "Alpha rule.\n"}, {"b", "Beta rule.\n"}};
  const DeploymentPlan added = world.plan(rules({"b", "a"}));
  const PlannedChange* change = changeAt(added, "AGENTS.md");
  ASSERT_NE(change, nullptr);
  EXPECT_EQ(change->action, "add");
  EXPECT_EQ(change->beforeHash, std::nullopt);
  EXPECT_EQ(change->unifiedDiff, "追加受管块 project-rules");
  EXPECT_EQ(staged(world, added, "AGENTS.md"), kRulesBegin + "\nAlpha rule.\n\n\nBeta rule.\n" + kRulesEnd);
  EXPECT_EQ(added.ownershipReceipt->ruleHashes->at("AGENTS.md#project-rules"),
            SkillAssetCopier::sha256("Alpha rule.\n\n\nBeta rule."));
  world.apply(added);

  const std::string userText = "# Mine\n\nHand-written.\n";
  writeFile(world.project / "AGENTS.md", userText + readFile(world.project / "AGENTS.md") + "\nAfter.\n");
  const std::string before = readFile(world.project / "AGENTS.md");
  // The user's edit outside the block is not drift.
  const DeploymentPlan replaced = world.plan(rules({"a"}));
  change = changeAt(replaced, "AGENTS.md");
  ASSERT_NE(change, nullptr);
  EXPECT_EQ(change->action, "update");
  EXPECT_EQ(change->beforeHash, SkillAssetCopier::sha256(before));
  EXPECT_EQ(change->unifiedDiff, "替换受管块 project-rules");
  EXPECT_EQ(staged(world, replaced, "AGENTS.md"),
            userText + kRulesBegin + "\nAlpha rule.\n" + kRulesEnd + "\nAfter.\n");
  world.apply(replaced);

  const DeploymentPlan removed = world.plan(rules({}));
  change = changeAt(removed, "AGENTS.md");
  ASSERT_NE(change, nullptr);
  EXPECT_EQ(change->unifiedDiff, "移除受管块 project-rules");
  // Exactly the block goes: the user's line break after it, and the blank line that makes, stay theirs.
  EXPECT_EQ(staged(world, removed, "AGENTS.md"), userText + "\nAfter.\n");
  EXPECT_FALSE(removed.ownershipReceipt->ruleHashes->contains("AGENTS.md#project-rules"));
}

// A rules file ending in a code block the user never closed, and a fragment holding a code sample: the block
// goes after a line that closes the user's code, so the plans after it (another body, the removal) find it.
TEST_F(ProjectRuleBlocksTest, ARulesFileEndingInAnOpenCodeBlockStaysManageable) {
  world.fragments = {{"sample", "Run:\n```sh\nmake\n```\n"}, {"base", "Be kind.\n"}};
  const std::string mine = "# Notes\n```\npasted snippet\n";
  for (const auto& [file, agent] : {std::pair{"AGENTS.md", "codex"}, std::pair{"CLAUDE.md", "claude-code"}}) {
    SCOPED_TRACE(file);
    writeFile(world.project / file, mine);
    world.deploy(rules({"sample"}, {agent}));
    EXPECT_EQ(readFile(world.project / file),
              mine + "```\n" + kRulesBegin + "\nRun:\n```sh\nmake\n```\n" + kRulesEnd);

    const DeploymentPlan replaced = world.plan(rules({"sample", "base"}, {agent}));
    EXPECT_EQ(changeAt(replaced, file)->unifiedDiff, "替换受管块 project-rules");
    world.apply(replaced);
    const DeploymentPlan removed = world.plan(rules({}, {agent}));
    EXPECT_EQ(changeAt(removed, file)->unifiedDiff, "移除受管块 project-rules");
    world.apply(removed);
    EXPECT_EQ(readFile(world.project / file), mine);
  }
}

// Upsert then remove gives the user's bytes back: the removal takes away exactly what the append added (the
// line break the user's text lacked, the fence or empty line that closed the user's code or HTML block), as
// the ownership record keeps it. A record from before it was kept falls back to reading the text.
TEST_F(ProjectRuleBlocksTest, AddingThenRemovingTheRulesGivesTheUsersBytesBack) {
  const struct {
    const char* name;
    std::string text;
    std::string separator;
  } cases[] = {
      {"final line break", "# Mine\n\nUse tabs.\n", ""},
      {"no final line break", "# Mine\n\nUse tabs.", "\n"},
      {"CRLF", "# Mine\r\n\r\nUse tabs.\r\n", ""},
      {"open fence", "notes\n```\nsnippet", "\n```\n"},
      {"HTML block at the end", "<details>\n<summary>More</summary>\n\nText.\n</details>\n", "\n"},
      {"a blank line at the end", "# Mine\n\n", ""},
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.name);
    DeploymentWorld fresh;
    writeFile(fresh.project / "AGENTS.md", expected.text);
    const DeploymentPlan added = fresh.deploy(fresh.request({}, {"base"}, {"codex"}));
    EXPECT_EQ(added.ownershipReceipt->ruleSeparators,
              (std::map<std::string, std::string>{{"AGENTS.md#project-rules", expected.separator}}));
    const DeploymentPlan replaced = fresh.deploy(fresh.request({}, {"tests"}, {"codex"}));
    EXPECT_EQ(replaced.ownershipReceipt->ruleSeparators, added.ownershipReceipt->ruleSeparators);
    const DeploymentPlan removed = fresh.deploy(fresh.request({}, {}, {"codex"}));
    EXPECT_EQ(readFile(fresh.project / "AGENTS.md"), expected.text);
    EXPECT_EQ(removed.ownershipReceipt->ruleSeparators, std::nullopt);
  }

  // Journals written before the separator was kept: the removal reads the text as before.
  DeploymentWorld older;
  writeFile(older.project / "AGENTS.md", "# Mine\n\nUse tabs.\n");
  older.deploy(older.request({}, {"base"}, {"codex"}));
  for (const auto& entry : fs::recursive_directory_iterator(older.dataRoot / "operations")) {
    if (entry.path().filename() != "journal.json") continue;
    Json journal = Json::parse(readFile(entry.path()));
    journal["ownershipReceipt"].erase("ruleSeparators");
    writeFile(entry.path(), journal.dump());
  }
  older.deploy(older.request({}, {}, {"codex"}));
  EXPECT_EQ(readFile(older.project / "AGENTS.md"), "# Mine\n\nUse tabs.");
}

// A fragment that would leave a code block open is refused naming the fragment and its fence's line.
TEST_F(ProjectRuleBlocksTest, AFragmentLeavingACodeBlockOpenIsNamed) {
  world.fragments["open"] = "Run:\n```sh\nmake\n";
  EXPECT_EQ(outcomeOf([&] { world.plan(rules({"base", "open"})); }),
            "MANAGED_BLOCK_UNREADABLE|open 第 2 行的代码块 ``` 没有结束，写在它之后的规则会被读成代码；"
            "请在代码块末尾补上结束行后重新生成计划。");
  EXPECT_TRUE(world.stagingIsEmpty());
}

// The program's block below an HTML block the user opened above it and never ended is still in the file, though
// Markdown reads it as the user's HTML: a plan that would take it away or replace it is refused naming the
// HTML block, so that neither the rules nor their ownership are lost.
TEST_F(ProjectRuleBlocksTest, ABlockHiddenByAnOpenHtmlBlockIsNeverGivenUp) {
  world.deploy(rules({"base"}));
  const fs::path file = world.project / "AGENTS.md";
  const std::string hidden = "# Mine\n<pre>\n" + readFile(file);
  writeFile(file, hidden);
  const auto stagingBefore = testing::snapshotTree(world.dataRoot / "staging");
  for (const std::vector<std::string>& instructions : {std::vector<std::string>{}, std::vector<std::string>{"tests"}}) {
    const std::string outcome = outcomeOf([&] { world.plan(rules(instructions)); });
    EXPECT_TRUE(outcome.starts_with("MANAGED_BLOCK_UNREADABLE|")) << outcome;
    EXPECT_TRUE(outcome.ends_with("AGENTS.md 第 2 行的 HTML 块 <pre 没有结束，写在它之后的规则会被读成 HTML；"
                                  "请在 HTML 块末尾补上 </pre> 后重新生成计划。"))
        << outcome;
  }
  EXPECT_EQ(testing::snapshotTree(world.dataRoot / "staging"), stagingBefore);
  EXPECT_EQ(readFile(file), hidden);
}

// Markers the user shows as an example in Markdown code are never taken for the block.
TEST_F(ProjectRuleBlocksTest, AMarkerExampleInTheUsersCodeIsNeverReplaced) {
  const std::string mine = "Example:\n\n    " + kRulesBegin + "\n    Old.\n    " + kRulesEnd + "\n";
  writeFile(world.project / "AGENTS.md", mine);
  const DeploymentPlan plan = world.plan(rules({"base"}));
  EXPECT_EQ(changeAt(plan, "AGENTS.md")->unifiedDiff, "追加受管块 project-rules");
  EXPECT_EQ(staged(world, plan, "AGENTS.md"), mine + kRulesBegin + "\nBe kind.\n" + kRulesEnd);
}

TEST_F(ProjectRuleBlocksTest, DeselectedHostStillLosesItsOwnedBlock) {
  world.deploy(rules({"base"}, {"claude-code", "codex"}));
  const DeploymentPlan plan = world.plan(rules({"base"}, {"codex"}));
  const PlannedChange* change = changeAt(plan, "CLAUDE.md");
  ASSERT_NE(change, nullptr);
  EXPECT_EQ(change->unifiedDiff, "移除受管块 project-rules");
  // The program created CLAUDE.md and nothing else is in it: it goes, as it was not there before.
  EXPECT_EQ(change->action, "remove");
  EXPECT_FALSE(change->afterHash.has_value());
  EXPECT_EQ(changeAt(plan, "AGENTS.md"), nullptr);
}

TEST_F(ProjectRuleBlocksTest, EditedOrForeignBlocksAreNeverOverwritten) {
  // A block the system wrote and the user edited.
  world.deploy(rules({"base"}));
  const std::string deployed = readFile(world.project / "AGENTS.md");
  writeFile(world.project / "AGENTS.md", deployed.substr(0, deployed.find(kRulesEnd)) + "Edited.\n" + kRulesEnd);
  const auto stagingBefore = testing::snapshotTree(world.dataRoot / "staging");
  EXPECT_EQ(outcomeOf([&] { world.plan(rules({"tests"})); }),
            "RULE_MANAGED_DRIFT|受管规则已被修改，需先处理差异：AGENTS.md");
  EXPECT_EQ(testing::snapshotTree(world.dataRoot / "staging"), stagingBefore);

  // A block with the same identifier that the system never wrote.
  DeploymentWorld fresh;
  writeFile(fresh.project / "CLAUDE.md", "Intro\n" + kRulesBegin + "\nBe kind.\n" + kRulesEnd + "\n");
  const DeploymentPlan kept = fresh.plan(fresh.request({}, {"base"}, {"claude-code"}));
  EXPECT_EQ(changeAt(kept, "CLAUDE.md"), nullptr);
  EXPECT_NE(std::find(kept.warnings.begin(), kept.warnings.end(),
                      "CLAUDE.md：已有同标记规则保留原归属，取消选择不会删除。"),
            kept.warnings.end());
  EXPECT_FALSE(kept.ownershipReceipt->ruleHashes->contains("CLAUDE.md#project-rules"));
  EXPECT_EQ(outcomeOf([&] { fresh.plan(fresh.request({}, {"tests"}, {"claude-code"})); }),
            "RULE_TARGET_CONFLICT|已有同标记规则不属于鸾匣，不能替换：CLAUDE.md");
}

TEST_F(ProjectRuleBlocksTest, DamagedMarkersAndBadTextEndTheRun) {
  writeFile(world.project / "AGENTS.md", kRulesBegin + "\n" + kRulesBegin + "\n" + kRulesEnd + "\n");
  EXPECT_EQ(outcomeOf([&] { world.plan(rules({"base"})); }).substr(0, 9), "MANAGED_B");
  writeFile(world.project / "AGENTS.md", "\xff\xfe not text\n");
  // Named, with the code of a rules file that is not UTF-8, and left as it is.
  EXPECT_EQ(outcomeOf([&] { world.plan(rules({"base"})); }).substr(0, 20), "RULES_FILE_NOT_UTF8|");
  EXPECT_EQ(readFile(world.project / "AGENTS.md"), "\xff\xfe not text\n");
  fs::remove(world.project / "AGENTS.md");
  world.fragments["evil"] = "text with <!-- lumarc:end id=project-rules --> inside";
  EXPECT_EQ(outcomeOf([&] { world.plan(rules({"evil"})); }).substr(0, 9), "MANAGED_B");
  EXPECT_TRUE(world.stagingIsEmpty());
}

TEST_F(ProjectRuleBlocksTest, UnchangedSelectionLeavesRuleAndStateFilesAlone) {
  world.deploy(rules({"base"}, {"claude-code", "codex"}));
  EXPECT_EQ(outcomeOf([&] { world.plan(rules({"base"}, {"claude-code", "codex"})); }),
            "PLAN_NO_CHANGES|计划没有可执行的变更。");
}

TEST_F(ProjectRuleBlocksTest, StagedLockPinsFragmentsAndCarriesThePlanAsRevision) {
  const DeploymentPlan plan = world.plan(rules({"tests", "base"}));
  const ProjectLockDocument lock = decodeProjectLock(staged(world, plan, "lumarc.lock.json"));
  EXPECT_EQ(lock.hashAlgorithm, "sha256:path-content-executable:v1");
  EXPECT_EQ(lock.objectStore, "objects/sha256");
  EXPECT_EQ(lock.adapterVersion, "native-macos-1");
  EXPECT_EQ(lock.managementRevision, plan.id);
  ASSERT_EQ(lock.instructions.size(), 2u);
  EXPECT_EQ(lock.instructions[0],
            (LockedInstructionRevision{"base", "templates/agents/base.md", SkillAssetCopier::sha256("Be kind.\n"), 9}));
  EXPECT_EQ(lock.instructions[1].sourcePath, "templates/agents/tests.md");

  const PlannedChange* state = changeAt(plan, "lumarc.lock.json");
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->scope, "project-state");
  EXPECT_EQ(state->unifiedDiff, "写入内容修订与文件清单");
  EXPECT_EQ(changeAt(plan, "lumarc.json")->unifiedDiff, "写入固定 desired 状态");
  const SkillObjectStore store(world.dataRoot);
  EXPECT_EQ(readFile(store.objectURL(SkillAssetCopier::sha256("Write tests.\n"))), "Write tests.\n");

  // Fragments already stored add their bytes but no objects.
  const DeploymentPlan again = world.plan(rules({"tests", "base"}, {"claude-code"}));
  EXPECT_TRUE(again.warnings.back().starts_with("对象存储新增 0 个对象，共 22 字节；项目锁绑定 manifest sha256:"));
  EXPECT_TRUE(plan.warnings.back().starts_with("对象存储新增 2 个对象，共 22 字节；"));
}

}  // namespace
}  // namespace lumarc
