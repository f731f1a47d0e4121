/*
 * Checks how a deployment plan treats each skill folder in a project: added, updated, kept,
 * adopted, removed or refused. A test arranges the project on disk, often by deploying first, then
 * plans a new request and reads the plan's changes, warnings and ownership receipt. The previous
 * lock and receipt decide what a folder found on disk means, so the order of deploy, edit and plan
 * is the heart of each case. Refusals are compared as "CODE|message" text, and several tests also
 * check that staging and the project stayed as they were. The later tests drop skills from the
 * selection or make the records disagree.
 */
#include "LumarcCore/Projects/SkillPlacement.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "LumarcCoreTests/Projects/DeploymentTestSupport.hpp"
#include "LumarcCore/Projects/ProjectLockStore.hpp"
#include "LumarcCore/Transactions/FileTransactionJournal.hpp"
#include "LumarcCore/Transactions/ManagedSkillLink.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::DeploymentWorld;
using testing::changeAt;
using testing::outcomeOf;
using testing::readFile;
using testing::snapshotTree;
using testing::writeFile;

// Serves both as the source folder's content and as the expected text in later checks. The number
// of entries also appears in the expected diff text, "3 个文件", so adding a file here means changing
// that text.
const std::map<std::string, std::string> kAlphaFiles = {
    {"SKILL.md", "---\nname: alpha\ndescription: test\n---\nAlpha.\n"},
    {"scripts/run.sh", "#!/bin/sh\necho alpha\n"},
    {"reference.md", "Reference.\n"},
};

// Matches the whole warning text, path included, so a changed word or punctuation mark fails the
// test.
bool hasWarning(const DeploymentPlan& plan, const std::string& warning) {
  return std::find(plan.warnings.begin(), plan.warnings.end(), warning) != plan.warnings.end();
}

// A project and a catalog of one skill of three files, one of them executable.
struct AlphaProject {
  AlphaProject() {
    alpha = world.addSkill("team/alpha", "alpha", kAlphaFiles);
    fs::permissions(world.dataRoot / alpha.path / "scripts/run.sh", fs::perms::owner_exec, fs::perm_options::add);
    // The hash is taken again after the permission change so that the entry describes the folder
    // as it now stands. It must happen before the entry goes into the catalog, which holds its own
    // copy.
    alpha.contentHash = SkillAssetCopier::analyze(world.dataRoot / alpha.path, FileManager()).contentHash;
    world.catalog.entries = {alpha};
  }

  // The defaults select alpha alone with no rules and no adoption. Calling it without a skill list
  // after a deployment of alpha and beta is therefore how the tests below deselect beta.
  DeploymentRequest codexRequest(SkillInstallMethod method, std::vector<std::string> instructions = {},
                                 bool adopt = false, std::vector<std::string> skills = {"team/alpha"}) {
    return world.request(std::move(skills), std::move(instructions), {"codex"}, method, adopt);
  }

  // A linked skill is recorded under a hash made from the link's destination,
  // versions/<contentHash>, together with the content hash. The receipt of a symlink deployment
  // must be compared with this value, not with contentHash.
  std::string linkHashOf(const SkillEntry& entry) const {
    return ManagedSkillLink::linkHash(world.dataRoot / "versions" / entry.contentHash, entry.contentHash);
  }

  // A plain copy of the skill's folder in the project, with `extra` appended to SKILL.md when given.
  void placeForeignCopy(const std::string& extra = "") {
    const fs::path destination = world.project / ".agents/skills/alpha";
    // An earlier deployment may have left a symlink here. remove_all deletes the link itself and
    // not what it points to, so the copy below lands in the project and not in the stored version.
    fs::remove_all(destination);
    fs::create_directories(destination.parent_path());
    fs::copy(world.dataRoot / alpha.path, destination, fs::copy_options::recursive);
    if (!extra.empty()) writeFile(destination / "SKILL.md", readFile(destination / "SKILL.md") + extra);
  }

  DeploymentWorld world;
  SkillEntry alpha;
};

// Inheriting AlphaProject gives the tests its members directly. Table tests that need a new world
// for each row build their own AlphaProject instead.
class SkillPlacementTest : public ::testing::Test, public AlphaProject {};

// Runs every row under each install method. The rows differ in what is on disk and who owns it:
// the same edited folder is drift after a deployment but a conflict without one, and an identical
// foreign copy is kept or taken over depending on adopt.
TEST_F(SkillPlacementTest, DecisionRowsForBothMethods) {
  using Setup = std::function<void(AlphaProject&, SkillInstallMethod)>;
  // Deploying by the other method first leaves an owned folder whose content is right but whose
  // form is wrong, which is what makes the "update" row an update.
  auto other = [](SkillInstallMethod method) {
    return method == SkillInstallMethod::copy ? SkillInstallMethod::symlink : SkillInstallMethod::copy;
  };
  struct Row {
    std::string name;
    Setup setup;
    bool adopt;
    std::string expected;  // the skill folder's action, "none", or the error code
    std::string warning;   // suffix after the path, or empty
    // Whether the new receipt lists the folder. This is separate from whether there is a change:
    // "noop" and "keep" both plan none, yet only "noop" is owned.
    bool ownedAfter;
  };
  const std::vector<Row> rows = {
      {"add", [](AlphaProject&, SkillInstallMethod) {}, false, "add", "", true},
      {"noop", [](AlphaProject& t, SkillInstallMethod m) { t.world.deploy(t.codexRequest(m)); }, false, "none",
       "", true},
      {"update", [&](AlphaProject& t, SkillInstallMethod m) { t.world.deploy(t.codexRequest(other(m))); },
       false, "update", "", true},
      {"drift",
       [](AlphaProject& t, SkillInstallMethod m) {
         // The deployment comes first so that a receipt exists. Without it the edited copy would
         // be the "conflict" row.
         t.world.deploy(t.codexRequest(m));
         t.placeForeignCopy("edited\n");
       },
       false, "SKILL_MANAGED_DRIFT", "", false},
      {"conflict", [](AlphaProject& t, SkillInstallMethod) { t.placeForeignCopy("different\n"); }, false,
       "SKILL_TARGET_CONFLICT", "", false},
      {"keep", [](AlphaProject& t, SkillInstallMethod) { t.placeForeignCopy(); }, false, "none",
       "：项目已有相同内容，保留原归属，取消选择不会删除。", false},
      {"adopt", [](AlphaProject& t, SkillInstallMethod) { t.placeForeignCopy(); }, true, "adopt",
       "：将接管同内容的现有目录；原目录先备份。", true},
  };

  for (const SkillInstallMethod method : kAllSkillInstallMethods) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name + " by " + std::string(toString(method)));
      // A new world for each row and method, so no deployment or lock carries over from the row
      // before.
      AlphaProject fixture;
      row.setup(fixture, method);
      const std::string path = ".agents/skills/alpha";
      // Worked out after the setup but from the catalog entry, so it is the hash the plan should
      // aim for, whatever the setup put in the project.
      const std::string afterHash =
          method == SkillInstallMethod::copy ? fixture.alpha.contentHash : fixture.linkHashOf(fixture.alpha);
      // Taken after the setup because some rows deploy there. The comparison then covers only what
      // the refused plan itself did.
      const auto stagingBefore = snapshotTree(fixture.world.dataRoot / "staging");
      const auto projectBefore = snapshotTree(fixture.world.project);

      if (row.expected.starts_with("SKILL_")) {
        // The "base" rules are new to every row, since no setup deploys them. They give the plan
        // something to do even where the skill folder needs no change; a plan without any change
        // ends in PLAN_NO_CHANGES.
        const std::string outcome = outcomeOf([&] { fixture.world.plan(fixture.codexRequest(method, {"base"}, row.adopt)); });
        // Only the code before the first '|' is compared, for example "SKILL_MANAGED_DRIFT". The
        // next line checks that the message ends with the folder concerned.
        EXPECT_EQ(outcome.substr(0, outcome.find('|')), row.expected);
        EXPECT_TRUE(outcome.ends_with(path));
        EXPECT_EQ(snapshotTree(fixture.world.dataRoot / "staging"), stagingBefore);
        EXPECT_EQ(snapshotTree(fixture.world.project), projectBefore);
        continue;
      }
      const DeploymentPlan plan = fixture.world.plan(fixture.codexRequest(method, {"base"}, row.adopt));
      const PlannedChange* change = changeAt(plan, path);
      std::string expected = row.expected;
      // Adopting a copy changes nothing on disk when copies are placed, and turns it into a link otherwise.
      if (expected == "adopt") expected = method == SkillInstallMethod::copy ? "none" : "update";
      if (expected == "none") {
        EXPECT_EQ(change, nullptr);
      } else {
        ASSERT_NE(change, nullptr);
        EXPECT_EQ(change->action, expected);
        EXPECT_EQ(change->afterHash, afterHash);
        // Only an added folder has no earlier hash. An update carries one, including an adopted
        // copy that turns into a link.
        EXPECT_EQ(change->beforeHash.has_value(), expected != "add");
        EXPECT_EQ(change->unifiedDiff,
                  std::string(method == SkillInstallMethod::copy ? "复制" : "软链接") + " 3 个文件到 " + path);
      }
      if (!row.warning.empty()) {
        EXPECT_TRUE(hasWarning(plan, path + row.warning));
      }
      // The receipt is checked even when no change is planned, because it must list owned folders
      // that stay as they are as well as changed ones.
      EXPECT_EQ(plan.ownershipReceipt->skillHashes.contains(path), row.ownedAfter);
      if (row.ownedAfter) {
        EXPECT_EQ(plan.ownershipReceipt->skillHashes.at(path), afterHash);
      }
    }
  }
}

TEST_F(SkillPlacementTest, BothHostsAreStagedClaudeFirst) {
  // The hosts are requested with codex first, so the order checked below comes from the planner
  // and not from the request.
  const DeploymentPlan plan = world.plan(world.request({"team/alpha"}, {}, {"codex", "claude-code"}));
  ASSERT_GE(plan.changes.size(), 2u);
  EXPECT_EQ(plan.changes[0].relativePath, ".claude/skills/alpha");
  EXPECT_EQ(plan.changes[1].relativePath, ".agents/skills/alpha");
  const fs::path staging = world.dataRoot / "staging" / plan.id.string();
  EXPECT_EQ(readFile(staging / ".claude/skills/alpha/reference.md"), "Reference.\n");
  // The working folder for object sources must be gone once the plan is made, leaving the staged
  // files without it.
  EXPECT_FALSE(fs::exists(staging / ".lumarc-object-sources"));
}

TEST_F(SkillPlacementTest, ChangedSourceIsRebuiltFromThePreviousLock) {
  world.deploy(codexRequest(SkillInstallMethod::copy));
  // The catalog entry keeps its old contentHash, so the source folder no longer matches it. The
  // content must then come from what the first deployment stored.
  writeFile(world.dataRoot / alpha.path / "SKILL.md", "changed after cataloguing\n");

  // Asking for the link method gives the plan a change to make, as the copy deployed above already
  // has the right content.
  const DeploymentPlan plan = world.plan(codexRequest(SkillInstallMethod::symlink));
  const PlannedChange* change = changeAt(plan, ".agents/skills/alpha");
  ASSERT_NE(change, nullptr);
  EXPECT_EQ(change->action, "update");
  // The stored version must hold the original text and not the edit made to the source folder.
  EXPECT_EQ(readFile(world.dataRoot / "versions" / alpha.contentHash / "SKILL.md"), kAlphaFiles.at("SKILL.md"));
  EXPECT_FALSE(fs::exists(world.dataRoot / "staging" / plan.id.string() / ".lumarc-object-sources"));
}

// Nothing has been deployed or planned successfully at first, so the source folder is the only
// place the content could come from. Missing and changed sources are refused with different codes,
// and neither leaves anything staged.
TEST_F(SkillPlacementTest, SourceFolderGoneOrChangedNeedsTheObjectStore) {
  const fs::path source = world.dataRoot / alpha.path;
  fs::rename(source, world.temp / "aside");
  EXPECT_EQ(outcomeOf([&] { world.plan(codexRequest(SkillInstallMethod::copy)); }),
            "SKILL_SOURCE_MISSING|Skill 快照不存在或不是目录：" + source.string());
  fs::rename(world.temp / "aside", source);
  writeFile(source / "SKILL.md", "changed\n");
  EXPECT_EQ(outcomeOf([&] { world.plan(codexRequest(SkillInstallMethod::copy)); }),
            "SKILL_SOURCE_CHANGED|Skill 快照在生成计划后发生变化：" + source.string());
  EXPECT_TRUE(world.stagingIsEmpty());

  // Once the revision is stored, a plan no longer needs the folder.
  writeFile(source / "SKILL.md", kAlphaFiles.at("SKILL.md"));
  // This plan is made only for its effect of storing the revision, so its result is dropped. The
  // source had to be restored first for it to succeed.
  world.plan(codexRequest(SkillInstallMethod::copy));
  fs::remove_all(source);
  const DeploymentPlan plan = world.plan(codexRequest(SkillInstallMethod::copy));
  EXPECT_EQ(readFile(world.dataRoot / "staging" / plan.id.string() / ".agents/skills/alpha/reference.md"),
            "Reference.\n");
}

TEST_F(SkillPlacementTest, LinkMethodNeedsAVersionsFolder) {
  DeploymentPlanner planner = world.planner();
  // Without this root there is nowhere for a link to point, so a symlink request cannot be planned
  // and fails before anything is staged.
  planner.versionsRoot.reset();
  EXPECT_EQ(outcomeOf([&] { planner.makePlan(world.project, codexRequest(SkillInstallMethod::symlink), {}, {}); }),
            "PLAN_INVALID|计划不完整或已过期。");
  EXPECT_TRUE(world.stagingIsEmpty());
}

TEST_F(SkillPlacementTest, UnsafeTargetsAreRefusedBeforeAnythingIsStaged) {
  struct Case {
    std::string name;
    std::function<void()> setup;
    std::string slug;
    std::string expected;
  };
  // The bad slugs cover leaving the skill folder, naming that folder itself and being empty. The
  // NUL case gives its length of 3 explicitly, because a string built from the bare literal would
  // stop at "a" and test an ordinary name.
  const std::vector<Case> cases = {
      {"linked .claude",
       [&] {
         fs::create_directories(world.temp / "elsewhere");
         fs::create_directory_symlink(world.temp / "elsewhere", world.project / ".claude");
       },
       "alpha",
       "PATH_SYMLINK|目标路径包含符号链接，管理器拒绝写入：" + (world.project / ".claude").string()},
      {"slug leaving the skill folder", [] {}, "..", "PATH_OUTSIDE_ROOT|目标路径超出项目根目录：.."},
      {"slug naming a nested folder", [] {}, "../../outside", "PATH_OUTSIDE_ROOT|目标路径超出项目根目录：../../outside"},
      {"slug of the skill folder itself", [] {}, ".", "PATH_OUTSIDE_ROOT|目标路径超出项目根目录：."},
      {"empty slug", [] {}, "", "PATH_OUTSIDE_ROOT|目标路径超出项目根目录："},
      {"slug with NUL", [] {}, std::string("a\0b", 3), "PATH_OUTSIDE_ROOT|目标路径超出项目根目录：" + std::string("a\0b", 3)},
      {"named pipe in the project's skill folder",
       [&] {
         // The copy is otherwise identical to the source, so the pipe is the only reason left for
         // the refusal.
         placeForeignCopy();
         ASSERT_EQ(::mkfifo((world.project / ".agents/skills/alpha/pipe").c_str(), 0600), 0);
       },
       "alpha", "PLAN_INVALID|计划不完整或已过期。"},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.name);
    // Clears what the previous case left in the project. The .claude link is removed without
    // following it, so the folder it points to stays.
    fs::remove_all(world.project);
    fs::create_directories(world.project);
    entry.setup();
    // Set after the setup, on the catalog's only entry. The fixture's own alpha keeps its slug and
    // path, so placeForeignCopy still works.
    world.catalog.entries.front().slug = entry.slug;
    const auto projectBefore = snapshotTree(world.project);
    // Asking for "base" as well means that the empty staging folder also shows that no rules file
    // was prepared before the bad skill target was found.
    EXPECT_EQ(outcomeOf([&] { world.plan(world.request({"team/alpha"}, {"base"})); }), entry.expected);
    EXPECT_TRUE(world.stagingIsEmpty());
    EXPECT_EQ(snapshotTree(world.project), projectBefore);
    EXPECT_FALSE(fs::exists(world.temp / "outside"));
  }
}

class DeselectionTest : public SkillPlacementTest {
 protected:
  // SetUp runs after the AlphaProject constructor has reduced the catalog to alpha, so beta is
  // still in it when the tests select it.
  void SetUp() override { beta = world.addSkill("team/beta", "beta"); }
  SkillEntry beta;
};

TEST_F(DeselectionTest, OwnedUnchangedFolderIsRemovedAndGoneFolderIgnored) {
  world.deploy(codexRequest(SkillInstallMethod::copy, {}, false, {"team/alpha", "team/beta"}));
  const DeploymentPlan plan = world.plan(codexRequest(SkillInstallMethod::copy));
  const PlannedChange* removal = changeAt(plan, ".agents/skills/beta");
  ASSERT_NE(removal, nullptr);
  EXPECT_EQ(removal->action, "remove");
  EXPECT_EQ(removal->beforeHash, beta.contentHash);
  EXPECT_EQ(removal->afterHash, std::nullopt);
  EXPECT_EQ(removal->unifiedDiff, "移除未漂移的受管技能 .agents/skills/beta；操作备份可用于撤销");
  // The new receipt must drop the folder along with the planned removal, or it would go on
  // claiming a folder that is gone.
  EXPECT_FALSE(plan.ownershipReceipt->skillHashes.contains(".agents/skills/beta"));

  // The removal plan above was never applied, so the records still name beta while its folder is
  // missing.
  fs::remove_all(world.project / ".agents/skills/beta");
  const DeploymentPlan gone = world.plan(codexRequest(SkillInstallMethod::copy));
  EXPECT_EQ(changeAt(gone, ".agents/skills/beta"), nullptr);
  const auto observed = std::find_if(gone.observations->begin(), gone.observations->end(),
                                     [](const PlannedObservation& o) { return o.relativePath == ".agents/skills/beta"; });
  ASSERT_NE(observed, gone.observations->end());
  // An absent folder is still recorded as an observation, with no hash. The plan thus states that
  // it relied on nothing being there.
  EXPECT_EQ(observed->contentHash, std::nullopt);
}

TEST_F(DeselectionTest, EditedOwnedFolderIsDriftEvenWhenDeselected) {
  world.deploy(codexRequest(SkillInstallMethod::copy, {}, false, {"team/alpha", "team/beta"}));
  // Adds a file and leaves the deployed ones untouched. An extra file alone counts as drift, so a
  // user's notes are not deleted with the folder.
  writeFile(world.project / ".agents/skills/beta/notes.md", "mine\n");
  EXPECT_EQ(outcomeOf([&] { world.plan(codexRequest(SkillInstallMethod::copy)); }),
            "SKILL_MANAGED_DRIFT|受管技能已被修改，需先处理差异：.agents/skills/beta");
}

TEST_F(DeselectionTest, FolderWithoutOwnershipRecordIsKeptWithAWarning) {
  // beta's folder was there before and kept its owner, so the lock names it but the receipt does not.
  fs::create_directories(world.project / ".agents/skills");
  fs::copy(world.dataRoot / beta.path, world.project / ".agents/skills/beta", fs::copy_options::recursive);
  world.deploy(codexRequest(SkillInstallMethod::copy, {}, false, {"team/alpha", "team/beta"}));
  const DeploymentPlan plan = world.plan(codexRequest(SkillInstallMethod::copy));
  EXPECT_EQ(changeAt(plan, ".agents/skills/beta"), nullptr);
  EXPECT_TRUE(hasWarning(plan, ".agents/skills/beta：缺少本机管理记录，保留已有内容，不自动删除。"));
}

TEST_F(DeselectionTest, SkillWhoseIdentifierDoesNotEndInItsSlugCanBeDeselected) {
  // The folder is named after the slug "review", while the lock knows the skill as
  // "team/review-v2". Removal has to connect the two without deriving one from the other.
  SkillEntry review = world.addSkill("team/review-v2", "review");
  world.deploy(codexRequest(SkillInstallMethod::symlink, {}, false, {"team/alpha", "team/review-v2"}));
  ASSERT_TRUE(fs::is_symlink(world.project / ".agents/skills/review"));

  const DeploymentPlan plan = world.plan(codexRequest(SkillInstallMethod::symlink));
  const PlannedChange* removal = changeAt(plan, ".agents/skills/review");
  ASSERT_NE(removal, nullptr);
  EXPECT_EQ(removal->action, "remove");
  world.apply(plan);
  // symlink_status looks at the link itself. A plain exists follows it and would also report false
  // for a link left dangling.
  EXPECT_FALSE(fs::exists(fs::symlink_status(world.project / ".agents/skills/review")));
  // And the project can be planned again afterwards.
  EXPECT_EQ(outcomeOf([&] { world.plan(codexRequest(SkillInstallMethod::symlink)); }),
            "PLAN_NO_CHANGES|计划没有可执行的变更。");
}

// Records that do not fit together never stop the project: what the lock cannot explain is left alone, and
// the plan says so.
TEST_F(DeselectionTest, OwnershipTheLockCannotExplainIsLeftAloneAndSaidSo) {
  const TransactionResult applied = world.apply(world.plan(codexRequest(SkillInstallMethod::copy)));
  // A journal claiming a folder of the user's that no locked revision accounts for.
  fs::copy(world.dataRoot / beta.path, world.project / ".agents/skills/mine", fs::copy_options::recursive);
  FileTransactionJournal journal = decodeFileTransactionJournal(readFile(applied.journalURL));
  // The hash matches the folder's real content, so drift cannot be why it is left alone. The only
  // thing missing is a locked revision that explains it.
  journal.ownershipReceipt->skillHashes[".agents/skills/mine"] = beta.contentHash;
  writeFile(applied.journalURL, encodeFileTransactionJournal(journal));

  // The skill selection is unchanged, so "base" supplies the change that makes this a plan that
  // can be applied.
  const DeploymentPlan plan = world.plan(codexRequest(SkillInstallMethod::copy, {"base"}));
  EXPECT_EQ(changeAt(plan, ".agents/skills/mine"), nullptr);
  EXPECT_TRUE(std::any_of(plan.warnings.begin(), plan.warnings.end(), [](const std::string& warning) {
    return warning.find(".agents/skills/mine") != std::string::npos &&
           warning.find("缺少本机管理记录") != std::string::npos;
  }));
  world.apply(plan);
  EXPECT_TRUE(fs::exists(world.project / ".agents/skills/mine/SKILL.md"));
}

// Records that do not fit together (a lock naming a host or skill its manifest does not, a host in the manifest
// only, a lock without its manifest) never refuse a plan: the same selection, rules only and nothing are all
// planned by what fits and say so, a folder only the rest names stays as it is, and removing everything
// leaves the records fitting again.
TEST(RecordsThatDoNotFit, ArePlannedByWhatFitsAndWhatOnlyTheRestNamesIsLeftAlone) {
  const std::vector<std::string> bothHosts = {"claude-code", "codex"};
  const std::vector<std::string> bothSkills = {"team/alpha", "team/beta"};
  struct Row {
    std::string name;
    std::vector<std::string> deployedHosts;
    // The manifest found beside the lock the deployment wrote; none: the manifest is gone.
    std::optional<ProjectManifest> manifest;
    std::vector<std::string> leftAlone;  // folders the fitting part cannot explain
  };
  // In the first row, for example, the deployment wrote alpha and beta for both hosts but the
  // manifest lists only alpha. Alpha's two folders fit, and beta's two are left alone.
  const std::vector<Row> rows = {
      {"the lock names a skill the manifest does not", bothHosts,
       ProjectManifest(1, bothHosts, {"team/alpha"}, {"base"}, "project-rules"),
       {".agents/skills/beta", ".claude/skills/beta"}},
      {"the lock names a host the manifest does not", bothHosts,
       ProjectManifest(1, {"codex"}, bothSkills, {"base"}, "project-rules"),
       {".claude/skills/alpha", ".claude/skills/beta"}},
      {"the manifest names a host the lock does not", {"codex"},
       ProjectManifest(1, bothHosts, bothSkills, {"base"}, "project-rules"), {}},
      {"a lock without its manifest", bothHosts, std::nullopt,
       {".agents/skills/alpha", ".agents/skills/beta", ".claude/skills/alpha", ".claude/skills/beta"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AlphaProject fixture;
    DeploymentWorld& world = fixture.world;
    world.addSkill("team/beta", "beta");
    world.deploy(world.request(bothSkills, {"base"}, row.deployedHosts, SkillInstallMethod::copy, false));
    const ProjectLockStore store(world.project, world.dataRoot);
    // The deployment wrote records that agree. Replacing or deleting only the manifest afterwards
    // makes them disagree while the lock and the folders stay as deployed.
    if (row.manifest) {
      writeFile(store.manifestURL(), row.manifest->encodedData());
    } else {
      fs::remove(store.manifestURL());
    }

    const std::string note(ProjectLockStore::recordsDoNotFitNote);
    // The order matters: the first two selections are only planned, so all three start from the
    // same mismatched records. Only the last, empty one is applied.
    for (const auto& [skills, rules] : std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>>{
             {bothSkills, {"base"}}, {{}, {"base"}}, {{}, {}}}) {
      const DeploymentRequest request = world.request(skills, rules, bothHosts, SkillInstallMethod::copy, false);
      std::optional<DeploymentPlan> plan;
      const std::string outcome = outcomeOf([&] { plan = world.plan(request); });
      ASSERT_EQ(outcome, "ok") << skills.size() << " skills, " << rules.size() << " fragments";
      EXPECT_TRUE(hasWarning(*plan, note));
      for (const std::string& folder : row.leftAlone) {
        EXPECT_EQ(changeAt(*plan, folder), nullptr) << folder;
        // While the skills are still selected, their folders are simply expected to have no
        // change. The warning about a missing record is required only once they are deselected.
        if (!skills.empty()) continue;
        EXPECT_TRUE(hasWarning(*plan, folder + "：缺少本机管理记录，保留已有内容，不自动删除。")) << folder;
      }
      if (skills.empty() && rules.empty()) world.apply(*plan);
    }
    for (const char* folder :
         {".agents/skills/alpha", ".agents/skills/beta", ".claude/skills/alpha", ".claude/skills/beta"}) {
      const bool leftAlone = std::find(row.leftAlone.begin(), row.leftAlone.end(), folder) != row.leftAlone.end();
      // After everything is removed, exactly the unexplained folders remain. In the row where only
      // codex was deployed that list is empty, so all four must be absent, the .claude ones
      // because they were never written.
      EXPECT_EQ(fs::exists(world.project / folder / "SKILL.md"), leftAlone) << folder;
    }
    // The records the last plan wrote fit together again.
    ASSERT_TRUE(store.loadLock() && store.loadManifest());
    EXPECT_EQ(outcomeOf([&] { store.loadLock()->validate(*store.loadManifest()); }), "ok");
  }
}

}  // namespace
}  // namespace lumarc
