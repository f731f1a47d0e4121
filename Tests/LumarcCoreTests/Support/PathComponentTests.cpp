/*
 * Checks which names count as one plain directory entry: not empty, not . or .., no slash and no
 * NUL byte, while backslashes and spaces are allowed.
 */
#include "LumarcCore/Support/PathComponent.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumarc {
namespace {

TEST(PathComponent, AcceptsOnlyASingleNamedEntry) {
  struct Case {
    std::string name;
    bool plain;
  };
  // The explicit lengths keep the embedded NUL; without one, "a\0b" would shrink to "a", a valid
  // name.
  const std::vector<Case> cases = {
      {"skill", true},
      {".hidden", true},
      {"...", true},
      {"..a", true},
      {"a b", true},
      {"技能", true},
      {"back\\slash", true},
      {"", false},
      {".", false},
      {"..", false},
      {"/", false},
      {"a/b", false},
      {"/abs", false},
      {"trailing/", false},
      {"../up", false},
      {std::string("a\0b", 3), false},
      {std::string("\0", 1), false},
  };
  for (const auto& [name, plain] : cases) EXPECT_EQ(isPlainPathComponent(name), plain) << '"' << name << '"';
}

}  // namespace
}  // namespace lumarc
