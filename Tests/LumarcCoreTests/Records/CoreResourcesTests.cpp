/*
 * Checks how the core resource folder is chosen: candidate paths are listed in priority order, the
 * first one that is a folder wins, and a process-wide lookup keeps that result. A death test
 * covers the case where no candidate exists. The last test pins the kind, code and text of one
 * service error, also read through its coded base type.
 */
#include <gtest/gtest.h>

#include "LumarcCore/Records/CoreResources.hpp"
#include "LumarcCore/Records/LumarcServiceError.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

using testing::TemporaryDirectory;

TEST(CoreResources, CandidatesBesideTheExecutableThenTheBuildTree) {
  // None of these paths is created, so the list is built from the path text alone. The build-tree
  // folder is given with a trailing slash and expected without it.
  EXPECT_EQ(coreResourceCandidates(Path("/opt/lumarc/bin/lumarc"), Path("/src/Resources/Core/")),
            (std::vector<Path>{"/opt/lumarc/bin/Resources/Core", "/opt/lumarc/share/lumarc/Resources/Core",
                               "/src/Resources/Core"}));
  EXPECT_EQ(coreResourceCandidates(std::nullopt, Path("/src/Resources/Core")),
            (std::vector<Path>{"/src/Resources/Core"}));
  EXPECT_TRUE(coreResourceCandidates(std::nullopt, std::nullopt).empty());
}

TEST(CoreResources, FirstExistingFolderWins) {
  TemporaryDirectory temp;
  const FileManager files;
  const Path executable = temp / "prefix/bin/lumarc";
  const Path beside = temp / "prefix/bin/Resources/Core";
  const Path installed = temp / "prefix/share/lumarc/Resources/Core";
  const Path buildTree = temp / "source/Resources/Core";
  files.createDirectories(temp / "prefix/bin");
  files.createDirectories(buildTree);

  // Only the build tree exists so far, so both executable-based candidates are passed over.
  EXPECT_EQ(locateCoreResources(executable, buildTree), buildTree);
  EXPECT_EQ(locateCoreResources(executable, std::nullopt), std::nullopt);

  // A file where a folder is expected does not count; a link to a folder does.
  files.createDirectories(installed.parent_path());
  files.writeNewFile(installed, "not a folder");
  EXPECT_EQ(locateCoreResources(executable, buildTree), buildTree);
  // The link reuses this path, so the plain file has to go first.
  files.removeFile(installed);
  files.createSymlink(buildTree, installed);
  // The expected value is the link's own path, not the folder it points to.
  EXPECT_EQ(locateCoreResources(executable, buildTree), installed);

  // Created last, while both lower candidates still exist, so only priority can explain the new
  // answer.
  files.createDirectories(beside);
  EXPECT_EQ(locateCoreResources(executable, buildTree), beside);
}

TEST(CoreResources, ProcessWideFolderIsFoundForTheTestBinary) {
  const auto executable = currentExecutablePath();
  ASSERT_TRUE(executable.has_value());
  EXPECT_EQ(executable->filename(), "LumarcCoreTests");
  // Bound by reference: a copy would have its own address and fail the identity check below.
  const Path& directory = coreResourcesDirectory();
  EXPECT_EQ(directory, locateCoreResources(executable, buildTreeCoreResources()));
  EXPECT_EQ(&directory, &coreResourcesDirectory());  // computed once
  EXPECT_TRUE(coreResourcePath(directory, "catalog.json").has_value());
  EXPECT_EQ(coreResourcePath(directory, "no-such-file.json"), std::nullopt);
}

TEST(CoreResourcesDeathTest, MissingResourcesStopTheProcessWithTheFatalMessage) {
  // In this style the child process re-runs the test from its start, which matters once threads
  // exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TemporaryDirectory temp;
  EXPECT_DEATH(requireCoreResources(locateCoreResources(temp / "bin/lumarc", temp / "missing")),
               "unable to find bundle named Lumarc_LumarcCore");
}

TEST(LumarcServiceError, RepositoryNotFound) {
  const auto error = LumarcServiceError::repositoryNotFound();
  EXPECT_EQ(error.kind(), LumarcServiceError::Case::repositoryNotFound);
  EXPECT_EQ(error.code(), "REPOSITORY_NOT_FOUND");
  EXPECT_STREQ(error.what(), "未找到包含 registry/catalog.json 的 skill 库根目录。");
  EXPECT_EQ(error, LumarcServiceError::repositoryNotFound());
  const LumarcCodedError& coded = error;
  EXPECT_EQ(coded.code(), "REPOSITORY_NOT_FOUND");
}

}  // namespace
}  // namespace lumarc
