/*
 * Checks that the text form, bytes, order and hash of Uuid agree with one another. Uuid::parse is
 * the way in for the fixed cases: its result tests false for bad text and is dereferenced
 * otherwise. The tests share no state.
 */
#include "LumarcCore/Support/Uuid.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace lumarc {
namespace {

TEST(Uuid, ParsesEitherCaseAndPrintsUpperCase) {
  const std::string canonical = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
  for (const std::string& text : {canonical, std::string("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"),
                                 std::string("e621E1f8-C36c-495A-93fc-0C247a3E6e5F")}) {
    const auto uuid = Uuid::parse(text);
    ASSERT_TRUE(uuid) << text;
    EXPECT_EQ(uuid->string(), canonical);
    EXPECT_EQ(uuid->lowercaseString(), "e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
  }
  const auto uuid = *Uuid::parse(canonical);
  // Text and bytes run in the same order: the first digit pair, E6, is byte 0 and the last, 5F, is
  // byte 15.
  EXPECT_EQ(uuid.bytes()[0], 0xE6);
  EXPECT_EQ(uuid.bytes()[15], 0x5F);
  EXPECT_EQ(Uuid().string(), "00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(*Uuid::parse("FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"),
            Uuid(std::array<std::uint8_t, 16>{255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                              255, 255}));
}

TEST(Uuid, RejectsEveryOtherForm) {
  // Several of these have the right 36 characters, so a length check alone would let them through.
  // A leading space or plus sign is what a lenient number parser such as strtoul accepts.
  const std::vector<std::string> bad = {
      "",
      "E621E1F8-C36C-495A-93FC-0C247A3E6E5",     // short
      "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0",   // long
      "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}",
      "E621E1F8C36C495A93FC0C247A3E6E5F",
      "E621E1F8-C36C495A-93FC-0C247A3E6E5F-",
      "E621E1F-8C36C-495A-93FC-0C247A3E6E5F",    // hyphen misplaced
      "E621E1F8_C36C_495A_93FC_0C247A3E6E5F",
      "G621E1F8-C36C-495A-93FC-0C247A3E6E5F",
      " 621E1F8-C36C-495A-93FC-0C247A3E6E5F",
      "+621E1F8-C36C-495A-93FC-0C247A3E6E5F",
      "E621E1F8-C36C-495A-93FC-0C247A3E6E5\xEF",
      std::string("E621E1F8-C36C-495A-93FC-0C247A3E6E5") + '\0',
      "urn:uuid:E621E1F8-C36C-495A-93FC-0C247A",
  };
  for (const auto& text : bad) {
    EXPECT_FALSE(Uuid::parse(text)) << ::testing::PrintToString(text);
  }
}

TEST(Uuid, RandomIdentifiersAreVersion4AndDistinct) {
  std::unordered_set<Uuid> seen;
  for (int i = 0; i < 64; ++i) {
    const Uuid uuid = Uuid::random();
    EXPECT_EQ(uuid.bytes()[6] >> 4, 4);
    EXPECT_EQ(uuid.bytes()[8] & 0xC0, 0x80);
    // Bytes 0 to 5 print as 12 digits and two hyphens, so byte 6 starts at index 14.
    EXPECT_EQ(uuid.string()[14], '4');
    EXPECT_EQ(*Uuid::parse(uuid.string()), uuid);
    EXPECT_TRUE(seen.insert(uuid).second);
  }
}

TEST(Uuid, OrdersAndHashesByBytes) {
  // low sets only the last byte and high only the first, so comparing from the wrong end would
  // reverse them.
  const Uuid low = *Uuid::parse("00000000-0000-0000-0000-0000000000FF");
  const Uuid high = *Uuid::parse("01000000-0000-0000-0000-000000000000");
  EXPECT_LT(low, high);
  EXPECT_EQ(std::hash<Uuid>{}(low), std::hash<Uuid>{}(*Uuid::parse(low.lowercaseString())));
  EXPECT_NE(std::hash<Uuid>{}(low), std::hash<Uuid>{}(high));
}

}  // namespace
}  // namespace lumarc
