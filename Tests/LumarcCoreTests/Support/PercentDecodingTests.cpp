#include "LumarcCore/Support/PercentDecoding.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumarc {
namespace {

TEST(PercentDecoding, HexDigitsOfEitherCase) {
  EXPECT_EQ(text::hexDigitValue('0'), 0);
  EXPECT_EQ(text::hexDigitValue('9'), 9);
  EXPECT_EQ(text::hexDigitValue('a'), 10);
  EXPECT_EQ(text::hexDigitValue('F'), 15);
  for (const char c : {'g', 'G', '/', ':', '@', '`', ' ', '\0'}) EXPECT_EQ(text::hexDigitValue(c), -1) << c;
}

TEST(PercentDecoding, DecodesEscapesAndKeepsMalformedOnes) {
  struct Case {
    std::string input;
    std::string decoded;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"/plain/path", "/plain/path"},
      {"/My%20Review", "/My Review"},
      {"%e4%B8%ad", "\xE4\xB8\xAD"},
      {"a+b", "a+b"},  // "+" is not a space in a path
      {"%2F", "/"},    // the caller decides what a decoded "/" means
      {"%00", std::string(1, '\0')},
      {"%", "%"},  // too short
      {"%4", "%4"},
      {"x%4", "x%4"},
      {"%zz%41", "%zzA"},  // malformed kept, the next escape still decoded
      {"%%41", "%A"},
      {"%2541", "%41"},  // decoded once only
  };
  for (const auto& [input, decoded] : cases) EXPECT_EQ(text::percentDecoded(input), decoded) << input;
}

}  // namespace
}  // namespace lumarc
