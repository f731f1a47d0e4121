#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LumarcCore/Library/SkillLicense.hpp"
#include "LumarcCoreTests/TestSupport/TreeSnapshot.hpp"
#include "LumarcCoreTests/UserLevel/GlobalTestSupport.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::changeList;
using testing::changeAt;
using testing::codeThrownBy;
using testing::GlobalWorld;
using testing::kGlobalBegin;
using testing::kGlobalEnd;
using testing::outcomeOf;
using testing::readFile;
using testing::selectionOf;
using testing::writeFile;

class GlobalDeploymentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.addSkill("team/alpha", "alpha");
    world.addSkill("team/beta", "beta");
    // The shared parents exist, as after any earlier plan; what a refused plan leaves would lie inside them.
    for (const char* folder : {"staging", "global-baselines", "plans"}) fs::create_directories(world.dataRoot / folder);
  }
  // The outcome of planning; a refused plan must leave no staging folder, baseline copy or stored plan.
  std::string refusal(const GlobalConfigurationDraft& selection, bool takeOver = false,
                      SkillInstallMethod method = SkillInstallMethod::symlink) {
    const auto before = leftovers();
    const std::string result = outcomeOf([&] { world.plan(MCPHost::codex, selection, takeOver, method); });
    EXPECT_EQ(leftovers(), before) << result;
    return result;
  }
  std::vector<testing::TreeSnapshot> leftovers() const {
    return {testing::TreeSnapshot::of(world.dataRoot / "staging"),
            testing::TreeSnapshot::of(world.dataRoot / "global-baselines"),
            testing::TreeSnapshot::of(world.dataRoot / "plans")};
  }
  fs::path skill(const std::string& name) const { return world.skillsRoot(MCPHost::codex) / name; }

  GlobalWorld world;
};

TEST_F(GlobalDeploymentTest, AFirstDeploymentByLinkWithoutFragments) {
  const auto stored = world.plan(MCPHost::codex, selectionOf({"team/alpha"}));
  EXPECT_EQ(changeList(stored.plan),
            (std::vector<std::string>{"add .agents/skills/alpha", "add .ombrel/global/codex.json"}));
  EXPECT_EQ(stored.plan.changes[0].unifiedDiff, "软链接到鸾匣固定版本");
  EXPECT_EQ(changeAt(stored.plan, ".codex/AGENTS.md"), nullptr);
  for (const auto& observation : *stored.plan.observations) EXPECT_NE(observation.relativePath, ".codex/AGENTS.md");
  EXPECT_FALSE(fs::exists(skill("alpha"))) << "planning never touches the user's folders";

  world.apply(stored);
  EXPECT_TRUE(fs::is_symlink(skill("alpha")));
  const auto state = world.manager().loadState(MCPHost::codex);
  ASSERT_TRUE(state);
  const auto& record = state->managed.at(skill("alpha").string());
  EXPECT_EQ(record.hash, world.manager().hash(skill("alpha")));
  EXPECT_EQ(record.baselineID, std::nullopt);
  EXPECT_EQ(readFile(world.stateFile(MCPHost::codex)).find("installMethod"), std::string::npos);
}

// As a project plan does, a user-level plan names a skill whose own licence is not its source's.
TEST_F(GlobalDeploymentTest, APlanNamesTheSkillsWhoseOwnLicenceDiffersFromTheSources) {
  const std::string mit = "MIT License\n\nCopyright (c) 2025 Someone\n";
  world.addSkill("source-" + std::string(64, 'a') + "/0123456789ab/docx", "docx",
                 {{"SKILL.md", "---\nname: docx\ndescription: d\nlicense: Proprietary. LICENSE.txt has complete terms\n---\n"},
                  {"LICENSE.txt", "All rights reserved.\n"},
                  {"_source_licenses/LICENSE", mit}});
  world.catalog.entries.back().sourceId = "source-" + std::string(64, 'a');
  world.addSkill("source-" + std::string(64, 'a') + "/ba9876543210/xlsx", "xlsx",
                 {{"SKILL.md", "---\nname: xlsx\ndescription: x\n---\n"}, {"_source_licenses/LICENSE", mit}});
  world.catalog.entries.back().sourceId = "source-" + std::string(64, 'a');
  const auto stored = world.plan(MCPHost::codex, selectionOf({"source-" + std::string(64, 'a') + "/0123456789ab/docx",
                                                              "source-" + std::string(64, 'a') + "/ba9876543210/xlsx"}));
  std::vector<std::string> named;
  for (const std::string& note : stored.plan.warnings) {
    if (note.find(ownLicenseNoteMiddle) != std::string::npos ||
        note.find(restrictedUserLevelLicenseNoteMiddle) != std::string::npos) {
      named.push_back(note);
    }
  }
  // A proprietary skill is named as one that may not be passed on, for the user's own use.
  EXPECT_EQ(named, std::vector<std::string>{"source-" + std::string(64, 'a') +
                                            "/0123456789ab/docx 的许可不允许再分发，只供本机使用：Proprietary. "
                                            "LICENSE.txt has complete terms。"});
}

// Only what a plan copies or links in is passed on by it: a skill it leaves in place or only removes brings
// no licence line.
TEST_F(GlobalDeploymentTest, OnlyTheSkillsAPlanPlacesAreNamedForTheirLicence) {
  world.addSkill("team/gamma", "gamma");
  world.apply(world.plan(MCPHost::codex, selectionOf({"team/alpha", "team/beta"})));
  const struct {
    const char* name;
    std::vector<std::string> selected;
    std::vector<std::string> named;
  } rows[] = {
      {"deselecting a skill", {"team/alpha"}, {}},
      {"deselecting every skill", {}, {}},
      {"adding a skill beside those in place", {"team/alpha", "team/beta", "team/gamma"}, {"team/gamma"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto stored = world.plan(MCPHost::codex, selectionOf(row.selected));
    std::vector<std::string> named;
    for (const std::string id : {"team/alpha", "team/beta", "team/gamma"}) {
      for (const std::string& note : stored.plan.warnings) {
        if (note.starts_with(id + " ")) {
          named.push_back(id);
          break;
        }
      }
    }
    EXPECT_EQ(named, row.named);
  }
}

TEST_F(GlobalDeploymentTest, SelectionsThatCannotBePlaced) {
  const struct {
    GlobalConfigurationDraft selection;
    const char* outcome;
  } cases[] = {
      {selectionOf({"team/alpha", "team/alpha"}), "PLAN_INVALID|计划不完整或已过期。"},
      {selectionOf({"team/missing"}), "SKILL_NOT_FOUND|找不到 Skill：team/missing"},
      {selectionOf({"team/alpha"}, {"base", "nope"}), "INSTRUCTION_NOT_FOUND|找不到指令片段：nope"},
      {selectionOf({"team/blocked"}), "SKILL_BLOCKED|Skill 含阻塞问题，不能部署：team/blocked"},
      {selectionOf({"team/alpha", "team/other-alpha"}), "PLAN_INVALID|计划不完整或已过期。"},
      {selectionOf({"team/nested"}), "PLAN_INVALID|计划不完整或已过期。"},
      {selectionOf({"team/hidden"}), "PLAN_INVALID|计划不完整或已过期。"},
      {selectionOf({"team/newline"}), "PLAN_INVALID|计划不完整或已过期。"},
      // A blocked second skill: what the first one staged goes, its pinned version folder stays.
      {selectionOf({"team/alpha", "team/blocked"}), "SKILL_BLOCKED|Skill 含阻塞问题，不能部署：team/blocked"},
  };
  world.addSkill("team/blocked", "blocked");
  world.catalog.entries.back().integrity = "blocked";
  world.addSkill("team/other-alpha", "other-alpha");
  world.catalog.entries.back().slug = "alpha";
  for (const auto& [id, slug] : {std::pair{"team/nested", "a/b"}, std::pair{"team/hidden", ".alpha"},
                                 std::pair{"team/newline", "alpha\n"}}) {
    world.addSkill(id, "x-" + std::string(id).substr(5));
    world.catalog.entries.back().slug = slug;
  }
  for (const auto& expected : cases) EXPECT_EQ(refusal(expected.selection), expected.outcome);
  EXPECT_TRUE(fs::exists(world.dataRoot / "versions")) << "version folders are shared and stay";
  EXPECT_FALSE(fs::exists(world.stateFile(MCPHost::codex)));
}

TEST_F(GlobalDeploymentTest, AtMostTwoHundredSkillsPerPlan) {
  std::vector<std::string> ids;
  for (int index = 0; index < 200; ++index) {
    const std::string id = "bulk/s" + std::to_string(index);
    world.addSkill(id, "s" + std::to_string(index), {{"SKILL.md", id}});
    ids.push_back(id);
  }
  EXPECT_EQ(world.plan(MCPHost::claudeCode, selectionOf(ids), false, SkillInstallMethod::copy).plan.changes.size(),
            201u);
  ids.push_back("team/alpha");
  // Refused before anything is read: even a corrupt state file does not matter yet.
  writeFile(world.stateFile(MCPHost::codex), "not json");
  EXPECT_EQ(refusal(selectionOf(ids)), "SELECTION_LIMIT_EXCEEDED|一次最多选择 200 个 Skill，当前为 201 个。");
}

TEST_F(GlobalDeploymentTest, UnownedContentInTheWay) {
  writeFile(skill("alpha/SKILL.md"), "the user's own alpha\n");
  EXPECT_EQ(refusal(selectionOf({"team/alpha"})),
            "SKILL_TARGET_CONFLICT|目标技能不是鸾匣管理的内容，不能覆盖：" + skill("alpha").string());

  // The same content as the catalog's package: left as it is, not owned.
  fs::remove_all(skill("alpha"));
  fs::copy(world.sourceURLs.at("team/alpha"), skill("alpha"), fs::copy_options::recursive);
  const auto identical = world.plan(MCPHost::codex, selectionOf({"team/alpha"}));
  EXPECT_EQ(changeList(identical.plan), std::vector<std::string>{"add .ombrel/global/codex.json"});
  world.apply(identical);
  EXPECT_TRUE(world.manager().loadState(MCPHost::codex)->managed.empty());

  // A link of the user's own at the skill's name stops the plan, with or without takeover.
  fs::remove_all(skill("beta"));
  fs::create_directory_symlink(world.sourceURLs.at("team/beta"), skill("beta"));
  EXPECT_EQ(codeThrownBy([&] { world.plan(MCPHost::codex, selectionOf({"team/alpha", "team/beta"}), true); }),
            "PATH_OUTSIDE_ROOT");
  EXPECT_TRUE(world.baselinesAreEmpty());
  fs::remove(skill("beta"));
  writeFile(skill("beta/SKILL.md"), "x\n");
  fs::create_symlink("SKILL.md", skill("beta/alias.md"));
  EXPECT_EQ(refusal(selectionOf({"team/alpha", "team/beta"}), true),
            "PATH_SYMLINK|目标路径包含符号链接，管理器拒绝写入：alias.md");
  EXPECT_TRUE(world.baselinesAreEmpty()) << "the baseline of the taken-over alpha went with the plan";
}

TEST_F(GlobalDeploymentTest, TakingOverKeepsAHashCheckedBaseline) {
  writeFile(skill("alpha/SKILL.md"), "the user's own alpha\n");
  const std::string earlier = *world.manager().hash(skill("alpha"));
  const auto stored = world.plan(MCPHost::codex, selectionOf({"team/alpha"}), true, SkillInstallMethod::copy);
  ASSERT_NE(changeAt(stored.plan, ".agents/skills/alpha"), nullptr);
  EXPECT_EQ(changeAt(stored.plan, ".agents/skills/alpha")->action, "update");
  EXPECT_EQ(changeAt(stored.plan, ".agents/skills/alpha")->unifiedDiff, "接管全局技能并保留原始备份");
  world.apply(stored);

  const auto record = world.manager().loadState(MCPHost::codex)->managed.at(skill("alpha").string());
  ASSERT_TRUE(record.baselineID);
  EXPECT_EQ(record.baselineHash, earlier);
  EXPECT_EQ(readFile(world.manager().baselineURL(*record.baselineID) / "SKILL.md"), "the user's own alpha\n");

  // Switching the owned folder to a link updates it and carries the baseline over.
  const auto relinked = world.plan(MCPHost::codex, selectionOf({"team/alpha"}), false, SkillInstallMethod::symlink);
  EXPECT_EQ(changeList(relinked.plan),
            (std::vector<std::string>{"update .agents/skills/alpha", "update .ombrel/global/codex.json"}));
  world.apply(relinked);
  const auto carried = world.manager().loadState(MCPHost::codex)->managed.at(skill("alpha").string());
  EXPECT_EQ(carried.baselineID, record.baselineID);
  EXPECT_EQ(carried.baselineHash, earlier);
}

TEST_F(GlobalDeploymentTest, ReplanningAndDrift) {
  world.deploy(MCPHost::codex, selectionOf({"team/alpha", "team/beta"}, {"base"}));
  EXPECT_EQ(refusal(selectionOf({"team/alpha", "team/beta"}, {"base"})), "PLAN_NO_CHANGES|计划没有可执行的变更。");

  const auto reordered = world.plan(MCPHost::codex, selectionOf({"team/beta", "team/alpha"}, {"base"}));
  EXPECT_EQ(changeList(reordered.plan), std::vector<std::string>{"update .ombrel/global/codex.json"});

  fs::remove(skill("beta"));
  EXPECT_EQ(refusal(selectionOf({"team/alpha", "team/beta"}, {"base"})),
            "SKILL_MANAGED_DRIFT|受管技能已被修改，需先处理差异：" + skill("beta").string());
}

// A file of the user's where the host's folder belongs: a plan that would write below it names the file and
// what to do, and leaves nothing; a plan that writes nothing there goes through.
TEST_F(GlobalDeploymentTest, AFileWhereTheHostsFolderBelongsIsNamedWithTheWayOn) {
  const fs::path agents = world.home / ".agents";
  writeFile(agents, "mine\n");
  EXPECT_EQ(refusal(selectionOf({"team/alpha"}, {})),
            "SKILL_TARGET_CONFLICT|" + agents.string() + " 处应是一个文件夹（" + skill("alpha").string() +
                " 在它里面），现在那里却是一个文件；请先移走或改名这个文件，然后重新生成计划。");
  EXPECT_NO_THROW(world.plan(MCPHost::codex, selectionOf({}, {"base"})));

  const fs::path codex = world.home / ".codex";
  fs::remove_all(codex);
  writeFile(codex, "mine\n");
  EXPECT_TRUE(refusal(selectionOf({}, {"base"}))
                  .starts_with("SKILL_TARGET_CONFLICT|" + codex.string() + " 处应是一个文件夹（" +
                               world.rulesFile(MCPHost::codex).string() + " 在它里面）"));
  EXPECT_EQ(readFile(agents), "mine\n");
  EXPECT_EQ(readFile(codex), "mine\n");
}

TEST_F(GlobalDeploymentTest, TheRulesBlock) {
  world.fragments["spaced"] = "  B\n";
  world.fragments["first"] = "A";
  const fs::path rules = world.rulesFile(MCPHost::codex);
  writeFile(rules, "# Mine\n", 0600);
  world.deploy(MCPHost::codex, selectionOf({}, {"first", "spaced"}));
  EXPECT_EQ(readFile(rules), "# Mine\n" + kGlobalBegin + "\nA\n\n  B\n" + kGlobalEnd);
  EXPECT_EQ(fs::status(rules).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
      << "the rules file keeps its permission bits";
  const auto record = world.manager().loadState(MCPHost::codex)->managed.at(rules.string());
  EXPECT_EQ(record.originalRules, "# Mine\n");
  EXPECT_EQ(record.writtenRules, readFile(rules));
  EXPECT_EQ(record.hash, SkillAssetCopier::sha256("A\n\n  B"));

  // Deselecting every fragment gives the file back as it was; a private state file stays private.
  const fs::perms privateFile = fs::perms::owner_read | fs::perms::owner_write;
  fs::permissions(world.stateFile(MCPHost::codex), privateFile);
  const auto deselected = world.plan(MCPHost::codex, selectionOf({}, {}));
  EXPECT_EQ(changeAt(deselected.plan, ".codex/AGENTS.md")->unifiedDiff, "恢复接管前规则，保留后续块外编辑");
  world.apply(deselected);
  EXPECT_EQ(readFile(rules), "# Mine\n");
  EXPECT_EQ(fs::status(world.stateFile(MCPHost::codex)).permissions() & fs::perms::all, privateFile);
  EXPECT_TRUE(world.manager().loadState(MCPHost::codex)->managed.empty());

  // A block of the user's own with the same body stays theirs; another body is a conflict unless taken over.
  writeFile(rules, "x\n" + kGlobalBegin + "\nBe kind.\n" + kGlobalEnd + "\n");
  const auto same = world.plan(MCPHost::codex, selectionOf({}, {"base"}));
  EXPECT_EQ(changeList(same.plan), std::vector<std::string>{"update .ombrel/global/codex.json"});
  EXPECT_EQ(refusal(selectionOf({}, {"tests"})),
            "RULE_TARGET_CONFLICT|已有同标记规则不属于鸾匣，不能替换：" + rules.string());
  const auto takenOver = world.plan(MCPHost::codex, selectionOf({}, {"tests"}), true);
  EXPECT_EQ(readFile(fs::path(takenOver.stagingPath) / ".codex/AGENTS.md"),
            "x\n" + kGlobalBegin + "\nWrite tests.\n" + kGlobalEnd + "\n");
}

// A rules file ending in a code block the user never closed, and a fragment holding a code sample: the block
// goes after a line that closes the user's code, so later plans, a restore and the removal still find it.
TEST_F(GlobalDeploymentTest, ARulesFileEndingInAnOpenCodeBlockStaysManageable) {
  world.fragments["sample"] = "Run:\n```sh\nmake\n```\n";
  const std::string mine = "# Notes\n```\npasted snippet\n";
  for (const MCPHost host : {MCPHost::codex, MCPHost::claudeCode}) {
    SCOPED_TRACE(std::string(toString(host)));
    const fs::path rules = world.rulesFile(host);
    writeFile(rules, mine);
    world.deploy(host, selectionOf({}, {"sample"}));
    EXPECT_EQ(readFile(rules), mine + "```\n" + kGlobalBegin + "\nRun:\n```sh\nmake\n```\n" + kGlobalEnd);

    world.deploy(host, selectionOf({}, {"sample", "base"}));
    EXPECT_EQ(GlobalConfigurationManager::ruleBody(readFile(rules)), "Run:\n```sh\nmake\n```\n\n\nBe kind.");
    world.apply(world.manager().makeRestorePlan(host, GlobalRestoreMode::baseline));
    EXPECT_EQ(readFile(rules), mine);

    world.deploy(host, selectionOf({}, {"sample"}));
    world.deploy(host, selectionOf({}, {}));
    EXPECT_EQ(readFile(rules), mine);
  }
}

// A code block or an HTML block (a `<pre>` without its `</pre>`) the user leaves open above the program's
// block, or a fragment that leaves a code block open, is named where it is - file or fragment, line and block -
// for every plan, the restore included; the block itself is not reported as edited.
TEST_F(GlobalDeploymentTest, AnOpenCodeOrHtmlBlockIsNamedWhereItIs) {
  const fs::path rules = world.rulesFile(MCPHost::codex);
  writeFile(rules, "# Mine\n");
  world.deploy(MCPHost::codex, selectionOf({}, {"base"}));
  const std::string deployed = readFile(rules);
  struct Case {
    std::string opening;
    std::string sentence;  // after the file's path
  };
  for (const Case& example : {
           Case{"```", " 第 2 行的代码块 ``` 没有结束，写在它之后的规则会被读成代码；"
                       "请在代码块末尾补上结束行后重新生成计划。"},
           Case{"<pre>", " 第 2 行的 HTML 块 <pre 没有结束，写在它之后的规则会被读成 HTML；"
                         "请在 HTML 块末尾补上 </pre> 后重新生成计划。"},
       }) {
    SCOPED_TRACE(example.opening);
    writeFile(rules, "# Mine\n" + example.opening + "\n" + deployed.substr(7));
    const std::string unclosed = "MANAGED_BLOCK_UNREADABLE|" + rules.string() + example.sentence;
    EXPECT_EQ(refusal(selectionOf({}, {"tests"})), unclosed);
    EXPECT_EQ(refusal(selectionOf({}, {})), unclosed);
    try {
      world.manager().makeRestorePlan(MCPHost::codex, GlobalRestoreMode::baseline);
      ADD_FAILURE() << "the restore went on";
    } catch (const LumarcCodedError& error) {
      EXPECT_EQ(error.code() + "|" + error.what(), unclosed);
    }
  }

  writeFile(rules, "# Mine\n");
  world.fragments["open"] = "Intro\n\n~~~sh\nmake\n";
  for (const MCPHost host : {MCPHost::codex, MCPHost::claudeCode}) {
    try {
      world.plan(host, selectionOf({}, {"base", "open"}));
      ADD_FAILURE() << "a fragment leaving a code block open was written";
    } catch (const LumarcCodedError& error) {
      EXPECT_EQ(error.code() + "|" + error.what(),
                "MANAGED_BLOCK_UNREADABLE|open 第 3 行的代码块 ~~~ 没有结束，写在它之后的规则会被读成代码；"
                "请在代码块末尾补上结束行后重新生成计划。");
    }
  }
}

// Markers the user shows as an example in Markdown code are never taken for the block, not even by a
// take-over.
TEST_F(GlobalDeploymentTest, ATakeOverNeverReplacesAMarkerExampleInTheUsersCode) {
  const fs::path rules = world.rulesFile(MCPHost::codex);
  const std::string mine = "Example:\n\n    " + kGlobalBegin + "\n    Old.\n    " + kGlobalEnd + "\n";
  writeFile(rules, mine);
  world.deploy(MCPHost::codex, selectionOf({}, {"base"}), true);
  EXPECT_EQ(readFile(rules), mine + kGlobalBegin + "\nBe kind.\n" + kGlobalEnd);
}

TEST_F(GlobalDeploymentTest, CatalogPackagesMustLieInsideTheRepository) {
  world.repositoryRoot = world.temp / "repository";
  writeFile(world.temp / "repository/skills/gamma/SKILL.md", "gamma\n");
  writeFile(world.temp / "secret/SKILL.md", "not a package of the repository\n");
  fs::create_directory_symlink(world.temp / "secret", world.temp / "repository/skills/escape");
  world.addSkill("team/gamma", "gamma");
  world.sourceURLs.erase("team/gamma");
  for (const char* path : {"../secret", "skills/../../secret", "skills/escape", ""}) {
    world.catalog.entries.back().path = path;
    EXPECT_EQ(refusal(selectionOf({"team/gamma"})),
              "PATH_OUTSIDE_ROOT|目标路径超出项目根目录：" + (world.temp / "repository").string() + "/" + path);
  }
  world.catalog.entries.back().path = "skills/gamma";
  world.catalog.entries.back().contentHash =
      SkillAssetCopier::analyze(world.temp / "repository/skills/gamma", FileManager()).contentHash;
  EXPECT_NO_THROW(world.plan(MCPHost::codex, selectionOf({"team/gamma"})));

  world.repositoryRoot.reset();
  EXPECT_EQ(refusal(selectionOf({"team/gamma"})), "REPOSITORY_NOT_FOUND|未找到包含 registry/catalog.json 的 skill 库根目录。");
}

}  // namespace
}  // namespace lumarc
