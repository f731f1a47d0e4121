#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "LumarcCore/Support/DirectoryHandle.hpp"
#include "LumarcCore/Support/PathResolver.hpp"
#include "LumarcCoreTests/Fixtures/SkillAssetCopier/LongLinkChain.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"
#include "LumarcCoreTests/TestSupport/ThrownError.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::errnoThrownBy;
using testing::TemporaryDirectory;

FileInfo identityOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  FileInfo info;
  info.device = st.st_dev;
  info.inode = st.st_ino;
  return info;
}

// A folder opened again from the root of a walk must be the one the walk saw; a link is never entered.
TEST(DirectoryHandleTests, FoldersAreOpenedAgainOnlyWhenTheyAreStillTheSame) {
  TemporaryDirectory temp;
  fs::create_directories(temp / "root/a/b");
  fs::create_directories(temp / "elsewhere/b");
  const DirectoryHandle root = DirectoryHandle::open(temp / "root");
  const FolderBelow b{{"a", "b"}, identityOf(temp / "root/a/b")};
  EXPECT_EQ(DirectoryHandle::openBelow(root, b).path(), temp / "root/a/b");

  // "a" swapped for a link to a folder holding another "b": the path still opens, the folder is not the same.
  fs::rename(temp / "root/a", temp / "root/a-old");
  fs::create_directory_symlink(temp / "elsewhere", temp / "root/a");
  EXPECT_EQ(errnoThrownBy([&] { DirectoryHandle::openBelow(root, b); }), ESTALE);
  const int linkError = errnoThrownBy([&] { root.openFolder("a"); });
  EXPECT_TRUE(linkError == ELOOP || linkError == ENOTDIR) << linkError;
  EXPECT_EQ(root.entryInfo("a").type, FileType::symlink);
  EXPECT_EQ(root.entryInfo("missing").type, FileType::missing);
}

// A folder more than PATH_MAX below the root is opened one component at a time, and its parent is found by
// climbing back from it.
TEST(DirectoryHandleTests, FoldersDeeperThanPathMaxAreOpenedBelowTheRoot) {
  TemporaryDirectory temp;
  const testing::LongLinkChain chain(temp / "chain");
  testing::writeFile(temp / "chain/j1/j2/marker", "deep");
  const DirectoryHandle root = DirectoryHandle::open(temp / "chain");
  PathResolver atRoot;
  ASSERT_EQ(atRoot.followPath((temp / "chain").native()), 0);
  PathResolver deep;
  ASSERT_EQ(deep.followPath((temp / "chain/j1/j2").native()), 0);
  const std::optional<std::vector<std::string>> real = deep.below(atRoot.components());
  ASSERT_TRUE(real);
  ASSERT_EQ(real->size(), 18u);

  const DirectoryHandle bottom = DirectoryHandle::openBelow(root, FolderBelow{*real, deep.info()});
  EXPECT_GT(bottom.path().native().size(), 4096u);
  EXPECT_EQ(bottom.names(), std::vector<std::string>{"marker"});
  EXPECT_EQ(bottom.entryInfo("marker").size, 4);

  ASSERT_EQ(deep.follow(".."), 0);
  const std::optional<DirectoryHandle> parent = bottom.openParent(deep.path(), deep.info());
  ASSERT_TRUE(parent);
  EXPECT_EQ(parent->info().inode, deep.info().inode);
  EXPECT_FALSE(bottom.openParent(temp.path(), root.info())) << "another folder is not its parent";
}

}  // namespace
}  // namespace lumarc
