/*
 * Checks the modes of folders created in a data root: the root and its missing parents are
 * private, folders inside it are 0755, and an existing root is left alone.
 */
#include "LumarcCore/Support/DataRootFolders.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

using testing::modeOf;
using testing::TemporaryDirectory;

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
  // mkdir's mode is cut by the umask, so chmod sets exactly 0750.
  ASSERT_EQ(::chmod(dataRoot.c_str(), 0750), 0);
  const auto counter = FaultInjector::counting();
  ensureDataRoot(FileManager(counter), dataRoot);
  // A count of zero shows that no mutation was even attempted on the existing root.
  EXPECT_EQ(counter->operationCount(), 0u);
  EXPECT_EQ(modeOf(dataRoot), 0750u);
}

}  // namespace
}  // namespace lumarc
