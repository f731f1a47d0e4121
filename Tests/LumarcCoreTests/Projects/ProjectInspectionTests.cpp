/*
 * Checks what an inspection reports about a project folder: the skills found in the agents'
 * folders, the managed rule blocks, the state of the lock, and the issues that explain what could
 * not be classified. Each test arranges files in a DeploymentWorld, which holds the project, the
 * catalog and the data root, and then inspects the project. Skills are either copied in by hand,
 * so that no record covers them, or deployed, so that the lock vouches for them. Issue texts and
 * their order are compared literally, so a change of wording or scan order shows up here.
 */
#include "LumarcCore/Projects/ProjectInspection.hpp"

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
using testing::kRulesBegin;
using testing::kRulesEnd;
using testing::outcomeOf;
using testing::readFile;
using testing::writeFile;

class ProjectInspectionTest : public ::testing::Test {
 protected:
  // Inspects the disk anew on each call, so a test can alter the project between two inspections
  // and compare the results.
  ProjectInspection inspect() const {
    return ProjectInspector::inspect(world.project, world.catalog, "project-rules", world.dataRoot / "operations",
                                     world.dataRoot / "versions", FileManager());
  }

  // Puts an exact copy of a catalog skill into the project without deploying it, so its content
  // matches but no record exists. The parent folder is made first because fs::copy does not create
  // missing parents.
  void copySkill(const SkillEntry& entry, const std::string& relativePath) {
    fs::create_directories((world.project / relativePath).parent_path());
    fs::copy(world.dataRoot / entry.path, world.project / relativePath, fs::copy_options::recursive);
  }

  DeploymentWorld world;
};

TEST_F(ProjectInspectionTest, ProjectMustBeAFolder) {
  // A path that does not exist and a path to a plain file must end in the same error.
  writeFile(world.temp / "file", "x");
  for (const fs::path& path : {world.temp / "missing", world.temp / "file"}) {
    EXPECT_EQ(outcomeOf([&] {
                ProjectInspector::inspect(path, world.catalog, "project-rules", std::nullopt, std::nullopt, FileManager());
              }),
              "PROJECT_NOT_FOUND|项目根目录不存在：" + path.string());
  }
}

TEST_F(ProjectInspectionTest, ForeignEntriesAreClassifiedWithoutARecord) {
  const SkillEntry known = world.addSkill("team/known", "known");
  const SkillEntry changed = world.addSkill("team/changed", "changed");
  // Two catalog skills with the same slug and the same content.
  const std::map<std::string, std::string> twinFiles = {{"SKILL.md", "---\nname: twin\ndescription: t\n---\nTwin.\n"}};
  const SkillEntry twin = world.addSkill("team/twin", "twin", twinFiles, "twin-a");
  world.addSkill("other/twin", "twin", twinFiles, "twin-b");
  // The copy of "known" stays as it is, while "changed" gains a file below. One match and one
  // mismatch with the catalog are thus tested side by side.
  copySkill(known, ".agents/skills/known");
  copySkill(changed, ".agents/skills/changed");
  writeFile(world.project / ".agents/skills/changed/extra.md", "mine\n");
  writeFile(world.project / ".agents/skills/stray/SKILL.md", "stray\n");
  // A name with a leading dot is skipped: no row and no issue for it appears below.
  writeFile(world.project / ".agents/skills/.hidden/SKILL.md", "hidden\n");
  writeFile(world.project / ".agents/skills/notes.txt", "not a skill\n");
  // The alias leads to a skill that would match, but it is reported as a symlink without a skill
  // ID, so team/known is listed once and not twice.
  fs::create_directory_symlink(world.project / ".agents/skills/known", world.project / ".agents/skills/alias");
  copySkill(twin, ".claude/skills/twin");
  copySkill(twin, ".agents/skills/twin");
  writeFile(world.project / ".claude/skills/broken/SKILL.md", "x\n");
  // The link's target is never created, so no fingerprint can be computed for the folder. The
  // entry must become "unknown" with an issue and must not end the inspection.
  fs::create_symlink(world.temp / "gone", world.project / ".claude/skills/broken/dangling");

  const ProjectInspection inspection = inspect();
  EXPECT_EQ(inspection.lockStatus, "absent");
  EXPECT_EQ(inspection.observedSkillIDs, std::vector<std::string>{"team/known"});
  // There is one entry for each copy found, not for each name: twin lies in both agents' folders.
  // Both copies match, but with two equal catalog skills no ID can be chosen, so their rows end in
  // "-".
  EXPECT_EQ(inspection.ambiguousSlugs, (std::vector<std::string>{"twin", "twin"}));
  EXPECT_EQ(inspection.driftedSlugs, std::vector<std::string>{"changed"});

  std::vector<std::string> rows;
  // Each observation becomes one line of text, which checks classification and order together. The
  // .agents folder comes before .claude, and names are sorted within each.
  for (const ProjectSkillObservation& o : inspection.skillObservations) {
    rows.push_back(o.agent + " " + o.relativePath + " " + o.ownership + " " + o.status + " " + o.skillID.value_or("-"));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "codex .agents/skills/alias existing symlink -",
                      "codex .agents/skills/changed existing unknown -",
                      "codex .agents/skills/known existing matching team/known",
                      "codex .agents/skills/notes.txt existing unknown -",
                      "codex .agents/skills/stray existing unknown -",
                      "codex .agents/skills/twin existing matching -",
                      "claude-code .claude/skills/broken existing unknown -",
                      "claude-code .claude/skills/twin existing matching -",
                  }));
  // Only three entries raise an issue. The alias, the edited copy and the ambiguous twins are told
  // through their status or the slug lists instead.
  ASSERT_EQ(inspection.issues.size(), 3u);
  EXPECT_EQ(inspection.issues[0], ".agents/skills/notes.txt：不是 Skill 目录。");
  EXPECT_EQ(inspection.issues[1], ".agents/skills/stray：目录存在，但 catalog 和项目锁中没有来源。");
  // The reason inside the brackets is left open, so only the two ends of the message are compared.
  EXPECT_TRUE(inspection.issues[2].starts_with(".claude/skills/broken：无法核对内容指纹（"));
  EXPECT_TRUE(inspection.issues[2].ends_with("）。"));
}

TEST_F(ProjectInspectionTest, DeployedSkillsAreManagedUntilEdited) {
  const SkillEntry alpha = world.addSkill("team/alpha", "alpha");
  const SkillEntry beta = world.addSkill("team/beta", "beta");
  // The second deployment switches the method from copy to symlink and adds beta, so the
  // inspection sees links that the lock knows.
  world.deploy(world.request({"team/alpha"}, {"base"}, {"claude-code", "codex"}, SkillInstallMethod::copy));
  world.deploy(world.request({"team/alpha", "team/beta"}, {"base"}, {"claude-code", "codex"},
                             SkillInstallMethod::symlink));

  ProjectInspection inspection = inspect();
  EXPECT_EQ(inspection.lockStatus, "valid");
  EXPECT_TRUE(inspection.issues.empty());
  // A link made by a deployment counts as "managed matching", unlike the foreign alias in the test
  // above, whose status is "symlink".
  for (const ProjectSkillObservation& o : inspection.skillObservations) {
    EXPECT_EQ(o.ownership + " " + o.status, "managed matching") << o.relativePath;
  }
  EXPECT_EQ(inspection.ruleBody, "Be kind.");
  EXPECT_EQ(inspection.ruleBodies.size(), 2u);

  // A managed folder replaced by other content is drifted; the lock still knows the name.
  fs::remove(world.project / ".agents/skills/alpha");
  // fs::remove took away the link itself; on a non-empty folder it would have thrown. A real
  // folder now stands there, so the new SKILL.md is not written through a link into the content
  // behind it.
  fs::create_directories(world.project / ".agents/skills/alpha");
  writeFile(world.project / ".agents/skills/alpha/SKILL.md", "rewritten\n");
  inspection = inspect();
  const auto drifted = std::find_if(inspection.skillObservations.begin(), inspection.skillObservations.end(),
                                    [](const auto& o) { return o.relativePath == ".agents/skills/alpha"; });
  ASSERT_NE(drifted, inspection.skillObservations.end());
  EXPECT_EQ(drifted->ownership, "managed");
  EXPECT_EQ(drifted->status, "drifted");
  EXPECT_EQ(drifted->skillID, std::nullopt);
  EXPECT_EQ(inspection.driftedSlugs, std::vector<std::string>{"alpha"});
  // team/alpha is still observed because the copy for the other agent was not touched, although
  // the replaced one has lost its ID.
  EXPECT_EQ(inspection.observedSkillIDs, (std::vector<std::string>{"team/alpha", "team/beta"}));
}

TEST_F(ProjectInspectionTest, LinkedFoldersAndRuleFilesAreReportedNotRead) {
  // The skill folder behind the link is there on purpose: if the scan followed .agents, an
  // observation would appear.
  fs::create_directories(world.temp / "elsewhere/skills/x");
  fs::create_directory_symlink(world.temp / "elsewhere", world.project / ".agents");
  writeFile(world.temp / "rules.md", kRulesBegin + "\nLinked.\n" + kRulesEnd + "\n");
  fs::create_symlink(world.temp / "rules.md", world.project / "CLAUDE.md");
  // Two begin markers with one end marker make the block ambiguous, so it is reported and yields
  // no body.
  writeFile(world.project / "AGENTS.md", kRulesBegin + "\n" + kRulesBegin + "\n" + kRulesEnd + "\n");

  const ProjectInspection inspection = inspect();
  EXPECT_TRUE(inspection.skillObservations.empty());
  EXPECT_TRUE(inspection.ruleBodies.empty());
  EXPECT_EQ(inspection.ruleBody, std::nullopt);
  ASSERT_EQ(inspection.issues.size(), 3u);
  EXPECT_EQ(inspection.issues[0], ".agents/skills：父目录是软链，未扫描。");
  EXPECT_TRUE(inspection.issues[1].starts_with("AGENTS.md：受管块无法解析（"));
  EXPECT_EQ(inspection.issues[2], "CLAUDE.md：文件是软链，不读取受管块。");
}

TEST_F(ProjectInspectionTest, RuleBodiesPreferAgentsMd) {
  writeFile(world.project / "CLAUDE.md", "intro\n" + kRulesBegin + "\nClaude rules.\n" + kRulesEnd + "\n");
  // An AGENTS.md without a block does not hide the one in CLAUDE.md; preference applies between
  // bodies that were found, not between files that exist.
  writeFile(world.project / "AGENTS.md", "no block here\n");
  ProjectInspection inspection = inspect();
  EXPECT_EQ(inspection.ruleBody, "Claude rules.");
  writeFile(world.project / "AGENTS.md", kRulesBegin + "\nAgents rules.\n" + kRulesEnd);
  inspection = inspect();
  EXPECT_EQ(inspection.ruleBody, "Agents rules.");
  EXPECT_EQ(inspection.ruleBodies.size(), 2u);
  // These bytes are not valid UTF-8. The file is reported as an issue and the body falls back to
  // CLAUDE.md, so one unreadable file does not cost the other's rules.
  writeFile(world.project / "AGENTS.md", "\xff\xfe");
  inspection = inspect();
  EXPECT_EQ(inspection.ruleBody, "Claude rules.");
  ASSERT_EQ(inspection.issues.size(), 1u);
  EXPECT_TRUE(inspection.issues[0].starts_with("AGENTS.md：受管块无法解析（"));
}

TEST_F(ProjectInspectionTest, LockStoreStatesJoinTheIssues) {
  const ProjectLockStore store(world.project, world.dataRoot);
  // The capital letter makes the rule block ID invalid, which the store reports as "corrupt". The
  // inspection passes on that state and its message instead of throwing.
  ProjectManifest manifest(1, {"codex"}, {}, {}, "Bad");
  writeFile(store.manifestURL(), manifest.encodedData());
  ProjectInspection inspection = inspect();
  EXPECT_EQ(inspection.lockStatus, "corrupt");
  EXPECT_EQ(inspection.issues, std::vector<std::string>{"项目清单无效：ruleBlockID 无效"});

  writeFile(store.manifestURL(), ProjectManifest(1, {"codex"}, {}, {}, "project-rules").encodedData());
  inspection = inspect();
  EXPECT_EQ(inspection.lockStatus, "unlocked");
  EXPECT_EQ(inspection.issues, std::vector<std::string>{"本机安装选择已存在，但缺少版本记录。"});

  // A manifest without hosts cannot give targets: the inspection itself fails.
  writeFile(store.manifestURL(), ProjectManifest(1, {}, {}, {}, "project-rules").encodedData());
  writeFile(store.lockURL(), ProjectLockDocument().encodedData());
  // Unlike the two states above, this one reaches the caller as an error, with the reason in its
  // message.
  EXPECT_EQ(outcomeOf([&] { inspect(); }), "PROJECT_MANIFEST_INVALID|项目清单无效：至少选择一个目标 agent");
}

}  // namespace
}  // namespace lumarc
