/*
 * Checks that a whole-second UTC date and its text form convert into each other exactly, and that
 * the parser takes no other spelling. One table runs in both directions, a second holds only
 * refusals, and the last test ties the current time to the same text form.
 */
#include "LumarcCore/Support/IsoDate.hpp"

#include <gtest/gtest.h>

namespace lumarc {
namespace {

using std::chrono::seconds;

TEST(IsoDate, FormatsAndParsesUtcSeconds) {
  struct Case {
    std::string text;
    std::int64_t secondsSinceEpoch;
  };
  const std::vector<Case> cases = {
      {"1970-01-01T00:00:00Z", 0},
      {"1969-12-31T23:59:59Z", -1},
      {"2026-12-13T12:51:53Z", 1797166313},
      {"2000-02-29T23:59:59Z", 951868799},
      {"9999-12-31T23:59:59Z", 253402300799},
      {"0001-01-01T00:00:00Z", -62135596800},
  };
  for (const auto& [text, secondsSinceEpoch] : cases) {
    // Seconds go negative before 1970, so -1 must print as 1969-12-31T23:59:59Z.
    const Date date{seconds{secondsSinceEpoch}};
    EXPECT_EQ(formatIsoDate(date), text);
    EXPECT_EQ(parseIsoDate(text), date) << text;
  }
}

TEST(IsoDate, RejectsEveryOtherForm) {
  // Wrong shapes, such as a missing Z, stand beside well-shaped text that names no real day or
  // time, such as 30 February.
  const std::vector<std::string> bad = {
      "",
      "2026-12-13",
      "2026-12-13T12:51:53",         // no zone
      "2026-12-13T12:51:53z",
      "2026-12-13t12:51:53Z",
      "2026-12-13 12:51:53Z",
      "2026-12-13T12:51:53.000Z",    // fractions
      "2026-12-13T12:51:53+00:00",   // offsets
      "2026-12-13T12:51:53+0000",
      "2026-12-13T12:51Z",
      "2026-1-13T12:51:53Z",
      "+2026-12-13T12:51:53Z",
      " 2026-12-13T12:51:53Z",
      "2026-12-13T12:51:53Z ",
      "2026-12-13T12:51:53Z\n",
      "2026-02-30T00:00:00Z",
      "2026-02-29T00:00:00Z",        // not a leap year
      "1900-02-29T00:00:00Z",
      "2026-13-01T00:00:00Z",
      "2026-00-10T00:00:00Z",
      "2026-01-00T00:00:00Z",
      "2026-01-32T00:00:00Z",
      "2026-04-31T00:00:00Z",
      "2026-01-01T24:00:00Z",
      "2026-01-01T23:60:00Z",
      "2026-01-01T23:59:60Z",        // no leap seconds
      "2026-01-01T-1:00:00Z",
      "2026-01-01T1a:00:00Z",
      "２０２６-01-01T00:00:00Z",
  };
  for (const auto& text : bad) {
    EXPECT_FALSE(parseIsoDate(text)) << text;
  }
}

TEST(IsoDate, SystemNowIsWholeSecondsNearTheSystemClock) {
  const Date now = systemNow();
  // The clock is read after systemNow(), so rounding up could show as a negative drift: 12:51:53.7
  // must become 12:51:53.
  const auto drift = std::chrono::system_clock::now() - now;
  EXPECT_GE(drift, std::chrono::seconds{0});
  EXPECT_LT(drift, std::chrono::minutes{1});
  EXPECT_EQ(parseIsoDate(formatIsoDate(now)), now);
}

}  // namespace
}  // namespace lumarc
