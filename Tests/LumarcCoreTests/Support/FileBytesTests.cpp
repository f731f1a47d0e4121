#include "LumarcCore/Support/FileBytes.hpp"

#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <string>
#include <utility>
#include <vector>

namespace lumarc {
namespace {

std::string patterned(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
  return bytes;
}

// On either side of the size from which the bytes get a mapping of their own, a value holds exactly its bytes
// through copies, moves and a shrink, and a copy is a copy, not a second view of the same pages.
TEST(FileBytes, HoldsItsBytesOnEitherSideOfItsOwnMapping) {
  const std::size_t edge = FileBytes::ownMappingBytes;
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, edge - 1, edge, edge + 1, (std::size_t{3} << 20) + 5}) {
    SCOPED_TRACE(size);
    const std::string expected = patterned(size);
    FileBytes bytes(expected);
    EXPECT_EQ(bytes.size(), size);
    EXPECT_EQ(bytes.view(), expected);

    FileBytes copy = bytes;
    EXPECT_EQ(copy, bytes);
    if (size > 0) {
      copy.data()[0] = static_cast<char>(~copy.data()[0]);
      EXPECT_EQ(bytes.view(), expected);
      EXPECT_NE(copy, bytes);
    }
    copy = bytes;
    EXPECT_EQ(copy.view(), expected);

    FileBytes moved = std::move(copy);
    EXPECT_EQ(moved.view(), expected);
    EXPECT_TRUE(copy.empty());  // a moved-from value is left empty
    copy = std::move(moved);
    EXPECT_EQ(copy.view(), expected);

    copy.shrinkTo(size / 2);
    EXPECT_EQ(copy.view(), std::string_view(expected).substr(0, size / 2));
    copy.shrinkTo(size);  // never grows
    EXPECT_EQ(copy.size(), size / 2);
  }
}

#if defined(__GLIBC__)
// A file's worth of bytes never passes through the allocator: glibc would raise its threshold for mapping a
// block on its own once such a block is freed, for the whole process, and keep later ones in its arenas.
TEST(FileBytes, LargeBytesLeaveTheAllocatorAlone) {
  const struct mallinfo2 before = ::mallinfo2();
  {
    std::vector<FileBytes> held;
    for (int file = 0; file < 4; ++file) held.push_back(FileBytes::ofSize(std::size_t{8} << 20));
    const struct mallinfo2 holding = ::mallinfo2();
    EXPECT_EQ(holding.hblkhd, before.hblkhd);
    EXPECT_LT(holding.uordblks, before.uordblks + (std::size_t{1} << 20));
  }
  EXPECT_EQ(::mallinfo2().hblkhd, before.hblkhd);
}
#endif

}  // namespace
}  // namespace lumarc
