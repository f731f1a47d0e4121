/*
 * Checks that readRegularFile returns the contents of a plain file, directly or through a symbolic
 * link, and reports anything else by a specific errno.
 */
#include "LumarcCore/Support/RegularFileRead.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>

#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"
#include "LumarcCoreTests/TestSupport/ThrownError.hpp"

namespace lumarc {
namespace {

using testing::errnoThrownBy;
using testing::TemporaryDirectory;

TEST(RegularFileRead, ReadsOnlyARegularFileWithinTheCap) {
  TemporaryDirectory temp;
  const FileManager files;
  testing::writeFile(temp / "f", "0123456789");
  std::filesystem::create_symlink(temp / "f", temp / "link");
  std::filesystem::create_symlink("/dev/zero", temp / "zero");
  std::filesystem::create_symlink(temp / "gone", temp / "dangling");
  ASSERT_EQ(::mkfifo((temp / "fifo").c_str(), 0600), 0);

  EXPECT_EQ(readRegularFile(files, temp / "f", 10), "0123456789");
  EXPECT_EQ(readRegularFile(files, temp / "link", 10), "0123456789");  // a dotfile kept elsewhere still reads
  const struct {
    const char* name;
    std::uint64_t cap;
    int error;
  } refused[] = {{"f", 9, EFBIG},       {"zero", 1u << 30, EINVAL}, {"fifo", 10, EINVAL},
                 {"missing", 10, ENOENT}, {"dangling", 10, ENOENT}};
  // The cap is inclusive: the 10 bytes of "f" pass with a cap of 10 and fail with 9. The device
  // never ends and a FIFO without a writer blocks an ordinary open, so both must be refused by
  // their type instead of being read up to the cap.
  for (const auto& row : refused) {
    EXPECT_EQ(errnoThrownBy([&] { readRegularFile(files, temp / row.name, row.cap); }), row.error) << row.name;
  }
  EXPECT_EQ(errnoThrownBy([&] { readRegularFile(files, temp.path(), 10); }), EISDIR);
}

}  // namespace
}  // namespace lumarc
