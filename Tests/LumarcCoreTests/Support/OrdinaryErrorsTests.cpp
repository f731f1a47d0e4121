#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/OrdinaryErrors.hpp"

namespace lumarc {
namespace {

TEST(OrdinaryErrors, AreIgnoredWhileASimulatedCrashPassesThrough) {
  int runs = 0;
  EXPECT_TRUE(ignoringOrdinaryErrors([&] { ++runs; }));
  EXPECT_FALSE(ignoringOrdinaryErrors([] { throw PlatformError("remove", "/x", EIO); }));
  EXPECT_FALSE(ignoringOrdinaryErrors([] { throw std::runtime_error("decode"); }));
  EXPECT_EQ(runs, 1);
  // A dying process stays dead: the crash is not turned into a handled error.
  EXPECT_THROW(ignoringOrdinaryErrors([] { throw SimulatedCrash(); }), SimulatedCrash);
}

}  // namespace
}  // namespace lumarc
