// One project through its whole life with the real registry, draft store, library, planner, executor, lock
// store and inspection: deploy by link for both hosts, re-plan, switch to copies, drift, deselect, change the
// rules, and roll the last operation back.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "LumarcCoreTests/Projects/DeploymentTestSupport.hpp"
#include "LumarcCore/Projects/ProjectDraftStore.hpp"
#include "LumarcCore/Projects/ProjectInspection.hpp"
#include "LumarcCore/Projects/ProjectLockStore.hpp"
#include "LumarcCore/Projects/ProjectStore.hpp"
#include "LumarcCore/Library/SkillLibraryStore.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::outcomeOf;
using testing::readFile;
using testing::snapshotTree;
using testing::writeFile;

// The content hash is computed from the folder as it stands, so the folder must be completely
// written before this is called. The slug serves both as the path inside the source and as the
// name in the library, and the commit is forty repeated characters, the length of a SHA-1 in hex.
SourceSkillImportDraft importDraft(const fs::path& folder, const std::string& slug) {
  SourceSkillImportDraft draft;
  draft.id = Uuid::random();
  draft.previewID = Uuid::random();
  draft.origin.url = "https://git.example/team/skills";
  draft.origin.commit = std::string(40, 'c');
  draft.origin.path = slug;
  draft.origin.contentHash = SkillAssetCopier::analyze(folder, FileManager()).contentHash;
  draft.origin.licenseEvidence = "MIT";
  draft.slug = slug;
  return draft;
}

// Paths come back in plan order, so comparing the result with a literal list checks the order of
// the changes as well as which ones there are.
std::vector<std::string> pathsWithAction(const DeploymentPlan& plan, const std::string& action) {
  std::vector<std::string> paths;
  for (const PlannedChange& change : plan.changes) {
    if (change.action == action) paths.push_back(change.relativePath);
  }
  return paths;
}

TEST(DeploymentEndToEnd, ProjectLifeThroughPlansAppliesAndRollback) {
  testing::TemporaryDirectory temp;
  const fs::path dataRoot = temp / "data";
  const fs::path projectFolder = temp / "work" / "app";
  fs::create_directories(projectFolder);
  const std::string userRules = "# Team notes\n\nKeep this line.\n";
  // AGENTS.md exists before the first plan, which is why that plan updates it while CLAUDE.md,
  // absent so far, is added.
  writeFile(projectFolder / "AGENTS.md", userRules);

  // The registry and the draft, as the application keeps them.
  const ProjectRegistration project = ProjectStore(dataRoot).registerProject(projectFolder / ".", std::nullopt, {"codex"});
  const ProjectDraftStore drafts(dataRoot);
  // Beta is saved ahead of alpha on purpose of the checks below: the plan and the inspection are
  // both expected to list alpha first, whatever order the selection was given in.
  drafts.save(project.id, {"personal/beta", "personal/alpha"}, {"base"}, {"codex", "claude-code"}, std::nullopt,
              std::nullopt);

  // Two personal skills imported through the library.
  const fs::path alphaSource = temp / "incoming" / "alpha";
  writeFile(alphaSource / "SKILL.md", "---\nname: alpha\ndescription: First skill\n---\nDo alpha things.\n");
  writeFile(alphaSource / "scripts" / "run.sh", "#!/bin/sh\necho alpha\n");
  // The mode is changed before importDraft analyzes the folder, so the hash is taken from the
  // finished tree.
  fs::permissions(alphaSource / "scripts" / "run.sh", fs::perms::owner_exec, fs::perm_options::add);
  writeFile(alphaSource / "reference.md", "Alpha reference.\n");
  const fs::path betaSource = temp / "incoming" / "beta";
  writeFile(betaSource / "SKILL.md", "---\nname: beta\ndescription: Second skill\n---\nDo beta things.\n");
  const SkillLibraryStore library(dataRoot / "skills");
  library.importSource(importDraft(alphaSource, "alpha"), alphaSource, {});
  library.importSource(importDraft(betaSource, "beta"), betaSource, {});

  // The keys are the rule ids that drafts select. "tests" stays unselected until step 6, so until
  // then its text must not count as a change.
  const std::map<std::string, std::string> templates = {{"base", "Be kind.\n"}, {"tests", "Write tests.\n"}};
  const FileManager fileManager;
  // A new planner is built on each call, so it takes the catalog and source URLs as the library
  // has them at that moment.
  auto planner = [&] {
    return DeploymentPlanner(library.catalog(CatalogDocument{}), dataRoot, dataRoot / "staging",
                             dataRoot / "operations", library.sourceURLs(), dataRoot / "versions", fileManager);
  };
  // The draft is loaded again on each call, so a drafts.save between steps is enough to change the
  // next request. A draft must already be saved, because the optional is dereferenced unchecked.
  // Only the install method comes from the caller.
  auto request = [&](SkillInstallMethod method) {
    const ProjectDraft draft = *drafts.load(project.id);
    return DeploymentRequest(draft.skillIDs, draft.instructionIDs, draft.agents, "project-rules", method, false);
  };
  const fs::path root = project.canonicalPath;
  const FileTransactionExecutor executor(dataRoot / "operations", dataRoot / "versions");
  // Staged content is found by the plan's id, so a plan can only be applied with the staging
  // folder its own makePlan filled.
  auto apply = [&](const DeploymentPlan& plan) {
    return executor.apply(plan, dataRoot / "staging" / plan.id.string());
  };
  auto inspect = [&] {
    return ProjectInspector::inspect(root, library.catalog(CatalogDocument{}), "project-rules", dataRoot / "operations",
                                     dataRoot / "versions", fileManager);
  };

  // 1. Link method for both hosts.
  const DeploymentPlan linked = planner().makePlan(root, request(SkillInstallMethod::symlink), {}, templates);
  // Two skills for two hosts give four folders; CLAUDE.md, the manifest and the lock make seven
  // additions.
  EXPECT_EQ(pathsWithAction(linked, "add"),
            (std::vector<std::string>{".claude/skills/alpha", ".agents/skills/alpha", ".claude/skills/beta",
                                      ".agents/skills/beta", "CLAUDE.md", "lumarc.json", "lumarc.lock.json"}));
  EXPECT_EQ(pathsWithAction(linked, "update"), std::vector<std::string>{"AGENTS.md"});
  apply(linked);
  EXPECT_TRUE(fs::is_symlink(root / ".agents/skills/alpha"));
  EXPECT_EQ(readFile(root / ".claude/skills/alpha/scripts/run.sh"), "#!/bin/sh\necho alpha\n");
  // The managed block goes after the user's text, so the original content must remain an exact
  // prefix of the file.
  EXPECT_TRUE(readFile(root / "AGENTS.md").starts_with(userRules));

  ProjectInspection inspection = inspect();
  EXPECT_EQ(inspection.lockStatus, "valid");
  EXPECT_EQ(inspection.observedSkillIDs, (std::vector<std::string>{"personal/alpha", "personal/beta"}));
  // Two skills in two hosts make four observations. This has to be an assertion, since the loop
  // below would pass without checking anything on an empty list.
  ASSERT_EQ(inspection.skillObservations.size(), 4u);
  for (const ProjectSkillObservation& observation : inspection.skillObservations) {
    EXPECT_EQ(observation.ownership, "managed") << observation.relativePath;
    EXPECT_EQ(observation.status, "matching") << observation.relativePath;
  }
  // The template is "Be kind.\n", but the body read back from the block has no trailing newline.
  EXPECT_EQ(inspection.ruleBodies.at("CLAUDE.md"), "Be kind.");
  EXPECT_TRUE(inspection.issues.empty());

  // 2. The same selection again: nothing to do, nothing left behind.
  const auto stagedBefore = snapshotTree(dataRoot / "staging");
  // A refusal arrives as an exception, which outcomeOf turns into "code|message". Staging is
  // compared with an earlier snapshot instead of being expected empty, so folders from plans
  // already applied do not matter.
  EXPECT_EQ(outcomeOf([&] { planner().makePlan(root, request(SkillInstallMethod::symlink), {}, templates); }),
            "PLAN_NO_CHANGES|计划没有可执行的变更。");
  EXPECT_EQ(snapshotTree(dataRoot / "staging"), stagedBefore);

  // 3. Copies instead of links: every skill folder is updated, the manifest stays.
  const DeploymentPlan copied = planner().makePlan(root, request(SkillInstallMethod::copy), {}, templates);
  EXPECT_EQ(pathsWithAction(copied, "update"),
            (std::vector<std::string>{".claude/skills/alpha", ".agents/skills/alpha", ".claude/skills/beta",
                                      ".agents/skills/beta", "lumarc.lock.json"}));
  EXPECT_TRUE(pathsWithAction(copied, "add").empty());
  apply(copied);
  EXPECT_FALSE(fs::is_symlink(root / ".agents/skills/alpha"));
  EXPECT_TRUE(fs::is_directory(root / ".agents/skills/alpha"));

  // 4. An edited deployed file is drift, not something to overwrite.
  const std::string original = readFile(root / ".agents/skills/beta/SKILL.md");
  writeFile(root / ".agents/skills/beta/SKILL.md", original + "my edit\n");
  const auto stagedBeforeDrift = snapshotTree(dataRoot / "staging");
  EXPECT_EQ(outcomeOf([&] { planner().makePlan(root, request(SkillInstallMethod::copy), {}, templates); }),
            "SKILL_MANAGED_DRIFT|受管技能已被修改，需先处理差异：.agents/skills/beta");
  EXPECT_EQ(snapshotTree(dataRoot / "staging"), stagedBeforeDrift);
  // Putting the exact bytes back ends the drift, so the next step starts from a project that
  // matches its lock again.
  writeFile(root / ".agents/skills/beta/SKILL.md", original);

  // 5. Deselecting beta removes its folder from each host, and nothing else.
  drafts.save(project.id, {"personal/alpha"}, {"base"}, {"codex", "claude-code"}, std::nullopt, std::nullopt);
  const DeploymentPlan deselected = planner().makePlan(root, request(SkillInstallMethod::copy), {}, templates);
  EXPECT_EQ(pathsWithAction(deselected, "remove"),
            (std::vector<std::string>{".agents/skills/beta", ".claude/skills/beta"}));
  apply(deselected);
  EXPECT_FALSE(fs::exists(root / ".agents/skills/beta"));
  EXPECT_TRUE(fs::exists(root / ".agents/skills/alpha"));

  // 6. Other rule fragments: the block is replaced, the user's text around it stays byte for byte.
  const auto beforeRules = snapshotTree(root);
  const auto beforeState = snapshotTree(dataRoot / "project-state");
  drafts.save(project.id, {"personal/alpha"}, {"base", "tests"}, {"codex", "claude-code"}, std::nullopt, std::nullopt);
  const DeploymentPlan rules = planner().makePlan(root, request(SkillInstallMethod::copy), {}, templates);
  const auto agents = std::find_if(rules.changes.begin(), rules.changes.end(),
                                   [](const PlannedChange& change) { return change.relativePath == "AGENTS.md"; });
  ASSERT_NE(agents, rules.changes.end());
  EXPECT_EQ(agents->action, "update");
  EXPECT_EQ(agents->unifiedDiff, "替换受管块 project-rules");
  // The staged text is kept in a string so that it can be compared with the project file after the
  // apply.
  const std::string staged = readFile(dataRoot / "staging" / rules.id.string() / "AGENTS.md");
  const std::string current = readFile(root / "AGENTS.md");
  const std::string begin = "<!-- lumarc:begin id=project-rules schema=1 -->\n";
  const std::string end = "<!-- lumarc:end id=project-rules -->";
  // Without the begin marker, substr(0, npos) would return the whole file and the prefix
  // comparison would no longer test the text before the block.
  ASSERT_NE(staged.find(begin), std::string::npos);
  EXPECT_EQ(staged.substr(0, staged.find(begin)), current.substr(0, current.find(begin)));
  EXPECT_EQ(staged.substr(staged.find(end)), current.substr(current.find(end)));
  // Fragments are joined untrimmed: the newline ending "Be kind.\n" plus a "\n\n" separator gives
  // three newlines, seen as two blank lines.
  EXPECT_NE(staged.find("Be kind.\n\n\nWrite tests."), std::string::npos);
  const TransactionResult applied = apply(rules);
  EXPECT_EQ(readFile(root / "AGENTS.md"), staged);

  // 7. Rolling the last operation back gives the project and its state folder back as they were.
  executor.rollback(applied.operationID);
  // Only step 6 is undone: the skills are still copies, beta is still gone, and the block holds
  // the base rules alone.
  EXPECT_EQ(snapshotTree(root), beforeRules);
  EXPECT_EQ(snapshotTree(dataRoot / "project-state"), beforeState);
}

}  // namespace
}  // namespace lumarc
