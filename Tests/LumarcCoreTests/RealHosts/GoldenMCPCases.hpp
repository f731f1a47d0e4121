#pragma once

// The golden MCP files (Fixtures/MCP/<host>/<case>/in.*) as starting points for the real hosts: every case's
// name, and its input file's bytes (empty when the case starts without a file).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "LumarcCoreTests/TestSupport/FileContents.hpp"

namespace lumarc::testing {

inline std::filesystem::path goldenMCPFolder(const std::string& host, const std::string& name) {
  return std::filesystem::path(LUMARC_TEST_FIXTURES_DIR) / "MCP" / host / name;
}

inline std::vector<std::string> goldenMCPCases(const std::string& host) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(goldenMCPFolder(host, ""))) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string goldenMCPInput(const std::string& host, const std::string& name, const std::string& file) {
  const std::filesystem::path input = goldenMCPFolder(host, name) / file;
  return std::filesystem::exists(input) ? readFile(input) : std::string();
}

// A case's name as a test's name: letters, digits and underscores.
inline std::string goldenMCPTestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

}  // namespace lumarc::testing
