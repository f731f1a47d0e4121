#include <gtest/gtest.h>
#include <sys/stat.h>

#include "LumarcCore/Support/DataRootFolders.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

using testing::TemporaryDirectory;

mode_t modeOf(const Path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(DataRootFolders, AMissingDataRootIsCreatedPrivateWithItsMissingParents) {
  TemporaryDirectory temp;
  const Path dataRoot = temp / "home" / ".ombrel";
  createFoldersInDataRoot(FileManager(), dataRoot, dataRoot / "plans" / "ID");
  EXPECT_EQ(modeOf(temp / "home"), 0700u);
  EXPECT_EQ(modeOf(dataRoot), 0700u);
  EXPECT_EQ(modeOf(dataRoot / "plans"), 0755u);
  EXPECT_EQ(modeOf(dataRoot / "plans" / "ID"), 0755u);
}

TEST(DataRootFolders, AnExistingDataRootKeepsItsModeAndCostsNoOperation) {
  TemporaryDirectory temp;
  const Path dataRoot = temp / "data";
  ASSERT_EQ(::mkdir(dataRoot.c_str(), 0750), 0);
  ASSERT_EQ(::chmod(dataRoot.c_str(), 0750), 0);
  const auto counter = FaultInjector::counting();
  ensureDataRoot(FileManager(counter), dataRoot);
  EXPECT_EQ(counter->operationCount(), 0u);
  EXPECT_EQ(modeOf(dataRoot), 0750u);
}

}  // namespace
}  // namespace lumarc
