/*
 * Checks the path rules that guard writes into a project: resolving its root, refusing targets
 * that leave their root or run through symbolic links, and hashing skill folders. The fixture sets
 * a project, a small skill and a versions folder side by side under one temporary root, and each
 * case adds the links or odd files it needs. Refusals are mostly compared as the whole
 * "code|message" text from outcomeOf, with "ok" for a call that did not throw, so the path named
 * in the message is checked too.
 */
#include "LumarcCore/Projects/ProjectPathSafety.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "LumarcCore/Records/DeploymentError.hpp"
#include "LumarcCore/Transactions/ManagedSkillLink.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"
#include "LumarcCoreTests/TestSupport/ThrownError.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::writeFile;
using testing::TemporaryDirectory;
using testing::outcomeOf;

class ProjectPathSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(project);
    writeFile(skill / "SKILL.md", "---\nname: demo\n---\n");
    writeFile(skill / "scripts" / "run.sh", "#!/bin/sh\n");
    // The executable bit is part of the content hash, so the skill needs one file that has it for
    // the digest case to take away.
    fs::permissions(skill / "scripts" / "run.sh", fs::perms::owner_exec, fs::perm_options::add);
  }

  // Uses the same versions folder that the cases hand to ManagedSkillLink::prepare, so the links
  // they make to prepared copies can be recognised as managed.
  ProjectPathSafety safety() const { return ProjectPathSafety{FileManager(), versions}; }

  // Must stay the first member: the three paths below are built from it, and members are
  // initialised in the order they are declared.
  TemporaryDirectory temp;
  fs::path project = temp / "project";
  fs::path skill = temp / "library" / "demo";
  fs::path versions = temp / "versions";
};

TEST_F(ProjectPathSafetyTest, ProjectRootMustBeAnExistingFolderAndComesBackResolved) {
  fs::create_directory_symlink(project, temp / "link");
  // The result has its links resolved, so this equality also needs the temporary root to be
  // spelled without any.
  EXPECT_EQ(safety().validatedProjectRoot(temp / "link"), project);
  EXPECT_EQ(safety().validatedProjectRoot(temp / "." / "project"), project);
  writeFile(temp / "file", "x");
  EXPECT_EQ(outcomeOf([&] { safety().validatedProjectRoot(temp / "file"); }),
            "PROJECT_NOT_FOUND|项目根目录不存在：" + (temp / "file").string());
  // A link to nothing is refused like a missing folder, and the message names the link as the
  // caller gave it, not the target that is gone.
  fs::create_directory_symlink(temp / "gone", temp / "dangling");
  EXPECT_EQ(outcomeOf([&] { safety().validatedProjectRoot(temp / "dangling"); }),
            "PROJECT_NOT_FOUND|项目根目录不存在：" + (temp / "dangling").string());
}

TEST_F(ProjectPathSafetyTest, TargetsMustStayInsideTheirRootWithoutLinks) {
  // The "managed" link made from this path leads to the prepared copy, while "plain" leads
  // straight into the library. Both are links to a skill folder, so only where they lead tells
  // them apart.
  const fs::path pinned = ManagedSkillLink::prepare(skill, SkillAssetCopier::analyze(skill, FileManager()).contentHash,
                                                    versions);
  fs::create_directories(project / ".agents" / "skills");
  fs::create_directory_symlink(pinned, project / ".agents" / "skills" / "managed");
  fs::create_directory_symlink(skill, project / ".agents" / "skills" / "plain");
  fs::create_directories(temp / "elsewhere" / "skills");
  // Here the link is a parent folder, so a target below it would really be written in "elsewhere".
  fs::create_directory_symlink(temp / "elsewhere", project / ".claude");

  struct Case {
    fs::path target;
    bool allowManagedLink;
    std::string expected;
  };
  // The root itself is not a valid target, and a trailing slash is refused because it leaves an
  // empty last component. Targets that do not exist yet pass. The same managed link passes or
  // fails with the flag alone. The ".claude" row fails although links are allowed, and its message
  // names the linked parent, not the target below it.
  const std::vector<Case> cases = {
      {project, false, "PATH_OUTSIDE_ROOT|目标路径超出项目根目录：" + project.string()},
      {project / ".agents" / ".." / ".." / "x", false,
       "PATH_OUTSIDE_ROOT|目标路径超出项目根目录：" + (project / ".agents" / ".." / ".." / "x").string()},
      {project / "not" / "there" / "yet", false, "ok"},
      {project / ".agents" / "skills" / "new", false, "ok"},
      // A name may hold two dots; only a whole ".", ".." or empty component is refused.
      {project / ".agents" / "skills" / "notes..v2", false, "ok"},
      {project / ".agents" / "skills" / "..", false,
       "PATH_OUTSIDE_ROOT|目标路径超出项目根目录：" + (project / ".agents/skills/..").string()},
      {project / ".agents" / "skills" / "." / "x", false,
       "PATH_OUTSIDE_ROOT|目标路径超出项目根目录：" + (project / ".agents/skills/./x").string()},
      {project.string() + "/.agents/skills/", false,
       "PATH_OUTSIDE_ROOT|目标路径超出项目根目录：" + project.string() + "/.agents/skills/"},
      {project / ".agents" / "skills" / "managed", true, "ok"},
      {project / ".agents" / "skills" / "managed", false,
       "PATH_SYMLINK|目标路径包含符号链接，管理器拒绝写入：" + (project / ".agents/skills/managed").string()},
      {project / ".agents" / "skills" / "plain", false,
       "PATH_SYMLINK|目标路径包含符号链接，管理器拒绝写入：" + (project / ".agents/skills/plain").string()},
      {project / ".claude" / "skills" / "demo", true,
       "PATH_SYMLINK|目标路径包含符号链接，管理器拒绝写入：" + (project / ".claude").string()},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.target.string());
    EXPECT_EQ(outcomeOf([&] { safety().ensureSafeTarget(entry.target, project, entry.allowManagedLink); }),
              entry.expected);
  }
  // An unmanaged link where links are allowed fails with the link test's own refusal.
  EXPECT_EQ(outcomeOf([&] { safety().ensureSafeTarget(project / ".agents/skills/plain", project, true); })
                .substr(0, 17),
            "PATH_OUTSIDE_ROOT");
}

TEST_F(ProjectPathSafetyTest, StateRootSpelledThroughALinkPassesOnTheRemainder) {
  fs::create_directories(temp / "real-data" / "project-state" / "abc");
  fs::create_directory_symlink(temp / "real-data", temp / "data");
  // The target is spelled through "real-data" and the root through "data", so comparing the two
  // texts would put the target outside. It passes because the root's own link is resolved before
  // the remainder is checked.
  const fs::path target = temp / "real-data" / "project-state" / "abc" / "lumarc.json";
  EXPECT_EQ(outcomeOf([&] { safety().ensureSafeTarget(target, temp / "data", false); }), "ok");
}

TEST_F(ProjectPathSafetyTest, FolderDigestIsTheCatalogContentHash) {
  const std::string contentHash = SkillAssetCopier::analyze(skill, FileManager()).contentHash;
  fs::copy(skill, project / "copy", fs::copy_options::recursive);
  // The copy has another name and another place but the same hash, so only what lies inside the
  // folder counts.
  EXPECT_EQ(safety().directoryDigest(project / "copy"), contentHash);

  // Takes the bit from owner, group and others, so the file is no longer executable for anyone.
  fs::permissions(project / "copy" / "scripts" / "run.sh", fs::perms::owner_exec | fs::perms::group_exec |
                      fs::perms::others_exec, fs::perm_options::remove);
  const std::optional<std::string> withoutExec = safety().directoryDigest(project / "copy");
  ASSERT_TRUE(withoutExec);
  EXPECT_NE(*withoutExec, contentHash);

  // A folder that holds nothing but an empty folder hashes like an empty manifest: folders add no
  // entries of their own. A missing folder, by contrast, gives nullopt and does not throw.
  fs::create_directories(project / "empty" / "nested");
  EXPECT_EQ(safety().directoryDigest(project / "empty"), SkillAssetCopier::hashManifest({}));
  EXPECT_EQ(safety().directoryDigest(project / "missing"), std::nullopt);
}

TEST_F(ProjectPathSafetyTest, ManagedLinkDigestIsTheLinkHash) {
  const std::string contentHash = SkillAssetCopier::analyze(skill, FileManager()).contentHash;
  const fs::path pinned = ManagedSkillLink::prepare(skill, contentHash, versions);
  fs::create_directory_symlink(pinned, project / "linked");
  // For a link, the expected digest is built from the pinned path together with the content hash,
  // where the copied folder above gave the content hash alone.
  EXPECT_EQ(safety().directoryDigest(project / "linked"), ManagedSkillLink::linkHash(pinned, contentHash));
}

TEST_F(ProjectPathSafetyTest, FolderDigestRefusesWhatIsNotASkillFolder) {
  fs::copy(skill, project / "with-link", fs::copy_options::recursive);
  // The link leads to SKILL.md inside the same copy, and is refused even though it never leaves
  // the folder.
  fs::create_symlink("../SKILL.md", project / "with-link" / "scripts" / "alias.md");
  fs::copy(skill, project / "with-pipe", fs::copy_options::recursive);
  // A pipe is neither file, folder nor link. Opening one to read would wait for a writer, so it
  // has to be turned away by its type.
  ASSERT_EQ(::mkfifo((project / "with-pipe" / "scripts" / "pipe").c_str(), 0600), 0);
  writeFile(project / "plain-file", "x");

  EXPECT_EQ(outcomeOf([&] { safety().directoryDigest(project / "with-link"); }),
            "PATH_SYMLINK|目标路径包含符号链接，管理器拒绝写入：" + (project / "with-link/scripts/alias.md").string());
  EXPECT_EQ(outcomeOf([&] { safety().directoryDigest(project / "with-pipe"); }), "PLAN_INVALID|计划不完整或已过期。");
  EXPECT_EQ(outcomeOf([&] { safety().directoryDigest(project / "plain-file"); }),
            "SKILL_TARGET_CONFLICT|" + (project / "plain-file").string() +
                " 处应是一个技能文件夹，现在那里却是一个文件；请先移走或改名这个文件，然后重新生成计划。");
}

TEST(LockedSkillFolderName, IsTheLastNonEmptyComponentOfTheIdentifier) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"personal/review", "review"}, {"source-x/skills/pdf", "pdf"}, {"solo", "solo"},
      {"a/b/", "b"},                 {"/", ""},                      {"", ""},
  };
  // Empty components are skipped from the end, so "a/b/" gives "b", while "/" and "" have no
  // component left and give an empty name.
  for (const auto& [id, folder] : cases) EXPECT_EQ(lockedSkillFolderName(id), folder) << id;
}

}  // namespace
}  // namespace lumarc
