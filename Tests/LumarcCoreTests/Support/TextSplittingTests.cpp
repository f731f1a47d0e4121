/*
 * Checks two ways of cutting text that treat empty pieces in opposite ways. Splitting at newlines
 * keeps them, so n breaks give n + 1 lines and an empty text gives one empty line; splitting at a
 * separator drops them, so an empty text gives no pieces.
 */
#include "LumarcCore/Support/TextSplitting.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace lumarc {
namespace {

TEST(TextSplitting, NewlinesAreExactlyTheLineBreakScalars) {
  // The first four values form one range, 0x0A to 0x0D; its upper neighbour 0x0E is among the
  // refused ones below, as are both neighbours of 0x85 and of the pair 0x2028 and 0x2029.
  for (const char32_t scalar : {0x0A, 0x0B, 0x0C, 0x0D, 0x85, 0x2028, 0x2029}) {
    EXPECT_TRUE(text::isNewline(scalar)) << std::hex << static_cast<unsigned>(scalar);
  }
  // White space, neighbours of the newline ranges and other separators are not newlines.
  for (const char32_t scalar :
       {0x09, 0x20, 0xA0, 0x3000, 0x0E, 0x1C, 0x1E, 0x84, 0x86, 0x2027, 0x202A, 0xFFFD}) {
    EXPECT_FALSE(text::isNewline(scalar)) << std::hex << static_cast<unsigned>(scalar);
  }
}

TEST(TextSplitting, SplitsAtEveryNewlineScalarOnItsOwn) {
  struct Case {
    std::u32string input;
    std::vector<std::u32string> lines;
  };
  const std::vector<Case> cases = {
      {U"", {U""}},
      {U"one", {U"one"}},
      {U"a\nb", {U"a", U"b"}},
      {U"a\r\nb", {U"a", U"", U"b"}},  // a pair is two breaks
      {U"a\n", {U"a", U""}},
      {U"\u2028a\u0085b\u000Bc\u2029", {U"", U"a", U"b", U"c", U""}},
      {U"a\tb c", {U"a\tb c"}},  // white space stays inside the line
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(text::splitAtEveryNewline(cases[i].input), cases[i].lines) << "case " << i;
  }
}

TEST(TextSplitting, SplitsDroppingEmptyPieces) {
  struct Case {
    std::string input;
    std::vector<std::string> pieces;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"/", {}},
      {"///", {}},
      {"a", {"a"}},
      {"a/b", {"a", "b"}},
      {"/a//b/", {"a", "b"}},
      {".claude/skills", {".claude", "skills"}},
      {" a / b ", {" a ", " b "}},  // nothing is trimmed
  };
  for (const auto& [input, pieces] : cases) {
    EXPECT_EQ(text::splitDroppingEmpty(input, '/'), pieces) << input;
  }
  // The separator is a parameter, and both a doubled and a trailing one vanish.
  EXPECT_EQ(text::splitDroppingEmpty("x::y:", ':'), (std::vector<std::string>{"x", "y"}));
}

}  // namespace
}  // namespace lumarc
