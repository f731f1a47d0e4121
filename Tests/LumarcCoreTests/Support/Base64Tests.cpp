/*
 * Checks that encoding yields padded standard Base64 and that decoding accepts nothing else.
 * Decoding returns an optional, so malformed text gives nullopt while empty text gives an empty
 * string.
 */
#include "LumarcCore/Support/Base64.hpp"

#include <gtest/gtest.h>

namespace lumarc {
namespace {

TEST(Base64, EncodesAndDecodesStandardForm) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xFB\xFF\xBF", "+/+/"},
      {std::string("\0\0", 2), "AAA="},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(base64::encode(bytes), text);
    EXPECT_EQ(base64::decode(text), bytes) << text;
  }

  std::string everyByte;
  for (int i = 0; i < 256; ++i) everyByte.push_back(static_cast<char>(i));
  for (std::size_t length = 0; length < 8; ++length) {
    // Putting the last 0 to 7 bytes in front gives lengths 256 to 263, which covers every
    // remainder modulo 3 and shifts each byte value through all positions of a three-byte group.
    const std::string bytes = everyByte.substr(256 - length) + everyByte;
    EXPECT_EQ(base64::decode(base64::encode(bytes)), bytes);
  }
  EXPECT_EQ(base64::decode(base64::encode(std::string(32, '\x5A')))->size(), 32u);
}

TEST(Base64, DecodingIsStrict) {
  const std::vector<std::string> bad = {
      "Zg",          // padding required
      "Zg=",
      "Zm9",
      "Zm9v\n",      // no white space anywhere
      " Zm9v",
      "Zm 9v",
      "Zm9v\r\nZm9v",
      "Zg==Zg==",    // padding only at the very end
      "Z===",
      "====",
      "Zg=a",
      "Zm8_",        // URL-safe alphabet is not accepted
      "Zm-v",
      std::string("Zm9\0", 4),
      "Zm9v\xC3\xA9==",
  };
  for (const auto& text : bad) {
    // PrintToString escapes the NUL and line breaks, so a failing case stays readable.
    EXPECT_EQ(base64::decode(text), std::nullopt) << ::testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace lumarc
