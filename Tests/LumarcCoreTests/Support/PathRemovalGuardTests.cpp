/*
 * Checks a guard that removes a path when its scope ends, normally or by an exception, unless
 * dismissed. Real files in a temporary directory show what is left afterwards.
 */
#include "LumarcCore/Support/PathRemovalGuard.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;
using testing::writeFile;

TEST(PathRemovalGuard, RemovesWhatWasBegunUnlessDismissed) {
  TemporaryDirectory temp;
  const FileManager fileManager;
  writeFile(temp / "begun/a/file", "x");
  writeFile(temp / "finished/file", "x");
  writeFile(temp / "renamed/file", "x");
  {
    PathRemovalGuard begun(fileManager, temp / "begun");
    PathRemovalGuard finished(fileManager, temp / "finished");
    finished.dismiss();
    PathRemovalGuard renamed(fileManager, temp / "staged");
    // From here the guard answers for the new path; "staged" itself was never created.
    renamed.moved(temp / "renamed");
    // A path that does not exist at scope end must cause no error.
    PathRemovalGuard absent(fileManager, temp / "never-made");
  }
  EXPECT_FALSE(fs::exists(temp / "begun"));
  EXPECT_TRUE(fs::exists(temp / "finished/file"));
  EXPECT_FALSE(fs::exists(temp / "renamed"));
  EXPECT_FALSE(fs::exists(temp / "never-made"));
}

TEST(PathRemovalGuard, AFailedRemovalDoesNotReplaceTheOperationsError) {
  TemporaryDirectory temp;
  writeFile(temp / "begun/file", "x");
  const FileManager failing(FaultInjector::failingAt(1));
  try {
    PathRemovalGuard guard(failing, temp / "begun");
    // The guard's destructor runs while this exception unwinds; a second one escaping from it
    // would end the program through std::terminate.
    throw std::runtime_error("the operation failed");
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "the operation failed");
  }
  EXPECT_TRUE(fs::exists(temp / "begun/file"));  // the injected failure left it in place
}

}  // namespace
}  // namespace lumarc
