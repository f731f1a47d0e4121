// The read side: the path-safety test, the ownership hash, the state file with its proof against applied
// journals, and the draft file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "LumarcCore/Transactions/FileTransactionJournal.hpp"
#include "LumarcCore/Transactions/ManagedSkillLink.hpp"
#include "LumarcCoreTests/UserLevel/GlobalTestSupport.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::codeThrownBy;
using testing::GlobalWorld;
using testing::readFile;
using testing::selectionOf;
using testing::writeFile;

TEST(GlobalDraftTest, ALinkedStateFolderIsRefused) {
  GlobalWorld world;
  fs::create_directories(world.dataRoot);
  fs::create_directories(world.temp / "elsewhere");
  fs::create_directory_symlink(world.temp / "elsewhere", world.dataRoot / "global");
  const auto manager = world.manager();
  EXPECT_EQ(codeThrownBy([&] { manager.saveDraft(GlobalConfigurationDraft{}, MCPHost::codex); }), "PATH_SYMLINK");
  EXPECT_EQ(codeThrownBy([&] { manager.draft(MCPHost::codex); }), "PATH_SYMLINK");
  EXPECT_TRUE(fs::is_empty(world.temp / "elsewhere"));
}

TEST(GlobalPathSafetyTest, PathsMustBePlainAndInsideTheirRoot) {
  GlobalWorld world;
  const fs::path root = world.home;
  fs::create_directories(root / "real/inner");
  fs::create_directory_symlink(root / "real", root / "linked");
  fs::create_symlink(root / "real/inner", root / "real/own-link");
  const auto manager = world.manager();
  const struct {
    std::string path;
    const char* outcome;
  } cases[] = {
      {(root / "real/inner/file").string(), "(nothing thrown)"},
      {(root / "missing/deeper").string(), "(nothing thrown)"},
      {root.string(), "PATH_OUTSIDE_ROOT"},
      {(world.temp / "outside").string(), "PATH_OUTSIDE_ROOT"},
      {root.string() + "x/file", "PATH_OUTSIDE_ROOT"},
      {root.string() + "/real/../real/file", "PATH_OUTSIDE_ROOT"},
      {root.string() + "/./real", "PATH_OUTSIDE_ROOT"},
      {"relative/path", "PATH_OUTSIDE_ROOT"},
      {root.string() + "/bad\xff" + "name", "PATH_OUTSIDE_ROOT"},
      {(root / "linked/inner").string(), "PATH_SYMLINK"},
      {(root / "real/own-link").string(), "PATH_OUTSIDE_ROOT"},  // a link that is no managed version link
  };
  for (const auto& expected : cases) {
    EXPECT_EQ(codeThrownBy([&] { manager.check(expected.path, root); }), expected.outcome) << expected.path;
  }
  EXPECT_EQ(codeThrownBy([&] { manager.check(root / "x", "/"); }), "(nothing thrown)");
}

TEST(GlobalPathSafetyTest, OwnershipHashesOfFilesFoldersAndManagedLinks) {
  GlobalWorld world;
  const auto manager = world.manager();
  const fs::path skills = world.skillsRoot(MCPHost::claudeCode);
  writeFile(skills / "plain/SKILL.md", "plain\n");
  writeFile(skills / "linked-inside/SKILL.md", "x\n");
  fs::create_symlink("SKILL.md", skills / "linked-inside/alias.md");
  writeFile(world.rulesFile(MCPHost::claudeCode), "rules\n");
  ::mkfifo((skills / "pipe").c_str(), 0644);

  EXPECT_EQ(manager.hash(skills / "plain"), SkillAssetCopier::analyze(skills / "plain", FileManager()).contentHash);
  EXPECT_EQ(manager.hash(world.rulesFile(MCPHost::claudeCode)), SkillAssetCopier::sha256("rules\n"));
  EXPECT_EQ(manager.hash(skills / "missing"), std::nullopt);
  try {
    manager.hash(skills / "linked-inside");
    ADD_FAILURE() << "a link inside a folder must be refused";
  } catch (const DeploymentError& error) {
    EXPECT_EQ(error, DeploymentError::symlinkDetected("alias.md"));
  }
  EXPECT_EQ(codeThrownBy([&] { manager.hash(skills / "pipe"); }), "PATH_OUTSIDE_ROOT") << "a pipe is never read";
  EXPECT_EQ(codeThrownBy([&] { manager.hash(world.home); }), "PATH_OUTSIDE_ROOT");
  EXPECT_EQ(codeThrownBy([&] { manager.hash(world.temp / "elsewhere"); }), "PATH_OUTSIDE_ROOT");

  const fs::path pinned = ManagedSkillLink::prepare(skills / "plain", *manager.hash(skills / "plain"),
                                                    world.dataRoot / "versions");
  fs::create_symlink(pinned, skills / "managed");
  EXPECT_EQ(manager.hash(skills / "managed"), ManagedSkillLink::linkHash(pinned, pinned.filename().string()));
  EXPECT_NO_THROW(manager.check(skills / "managed", world.home));
}

TEST(GlobalPathSafetyTest, TheSkillsRootMustBeAFolderOrMissingWhereComposed) {
  GlobalWorld world;
  const auto manager = world.manager();
  EXPECT_NO_THROW(manager.validateSkillsRoot(MCPHost::codex)) << "a missing skills root is fine";

  fs::create_directories(world.home / ".agents");
  fs::create_symlink(world.temp / "nowhere", world.home / ".agents/skills");
  EXPECT_EQ(codeThrownBy([&] { manager.validateSkillsRoot(MCPHost::codex); }), "PATH_OUTSIDE_ROOT") << "dangling";

  fs::remove(world.home / ".agents/skills");
  writeFile(world.home / ".agents/skills", "a file");
  EXPECT_EQ(codeThrownBy([&] { manager.validateSkillsRoot(MCPHost::codex); }), "PATH_OUTSIDE_ROOT");

  // A skills root reached through a link resolves to its target, which must lie inside the transaction root.
  fs::remove(world.home / ".agents/skills");
  fs::create_directories(world.home / "dotfiles/skills");
  fs::create_directory_symlink(world.home / "dotfiles/skills", world.home / ".agents/skills");
  EXPECT_EQ(world.manager().locations.skillsRoot(MCPHost::codex), world.home / "dotfiles/skills");
  EXPECT_NO_THROW(world.manager().validateSkillsRoot(MCPHost::codex));
}

}  // namespace
}  // namespace lumarc
