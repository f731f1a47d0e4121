#pragma once

// The ways a plan folder ends up without a record anyone can read: a save that died between making the folder
// and writing plan.json, and a plan.json cut short.

#include <filesystem>
#include <functional>
#include <vector>

#include "LumarcCoreTests/TestSupport/FileContents.hpp"

namespace lumarc::testing {

struct PlanRecordDamage {
  const char* what;
  std::function<void(const std::filesystem::path& folder)> damage;  // on a plan folder that exists
};

inline std::vector<PlanRecordDamage> planRecordDamages() {
  return {
      {"a plan folder without plan.json", [](const std::filesystem::path&) {}},
      {"a plan.json cut short",
       [](const std::filesystem::path& folder) { writeFile(folder / "plan.json", "{\"plan\": "); }},
  };
}

}  // namespace lumarc::testing
