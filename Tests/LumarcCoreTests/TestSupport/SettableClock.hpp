#pragma once

// Time under a test's control: dates given as seconds since 1970-01-01T00:00:00Z, and a fixture with a data
// root in a temporary folder whose clock reads `now`.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>

#include "LumarcCore/Support/IsoDate.hpp"
#include "TemporaryDirectory.hpp"

namespace lumarc::testing {

inline Date at(std::int64_t seconds) { return Date(std::chrono::seconds(seconds)); }

// `dataRoot` does not exist at first; `clock()` reads `now` each time it is called, so a test moves time by
// assigning to `now`.
class DataRootWithClock : public ::testing::Test {
 protected:
  Clock clock() {
    return [this] { return at(now); };
  }

  TemporaryDirectory temp;
  std::filesystem::path dataRoot = temp / "data";
  std::int64_t now = 1'700'000'000;
};

}  // namespace lumarc::testing
