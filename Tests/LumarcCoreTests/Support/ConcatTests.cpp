#include "LumarcCore/Support/Concat.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace lumarc {
namespace {

TEST(ConcatTest, JoinsEveryKindOfTextInOrder) {
  const std::string middle = "b";
  // A literal ends at its NUL; a string view or string keeps every byte.
  EXPECT_EQ(concat("a\0z", middle, std::string_view("d\0e", 3), std::string(2, 'f')),
            std::string("abd\0eff", 7));
  EXPECT_EQ(concat(), "");
  EXPECT_EQ(concat("", std::string()), "");
}

}  // namespace
}  // namespace lumarc
