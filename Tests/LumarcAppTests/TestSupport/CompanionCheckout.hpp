#pragma once

// A development checkout in a temporary folder holding the companion program's stand-in (a program the build
// makes for the tests) at dist/lumarc and the core's catalog in Resources/Core: what the AI-access page finds
// through a model whose runtime paths name this checkout as their repository root.

#include <filesystem>

#include "LumarcCore/Records/RuntimePaths.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc::testing {

class CompanionCheckout {
 public:
  CompanionCheckout() {
    std::filesystem::create_directories(program().parent_path());
    std::filesystem::copy_file(LUMARC_COMPANION_STAND_IN, program());
    std::filesystem::permissions(program(), std::filesystem::perms(0755));
    writeFile(root() / "Resources" / "Core" / "catalog.json", "{}");
  }

  std::filesystem::path root() const { return temp.path(); }
  std::filesystem::path program() const { return root() / "dist" / "lumarc"; }
  LumarcRuntimePaths paths(const std::filesystem::path& dataRoot) const {
    return LumarcRuntimePaths(dataRoot, root());
  }

 private:
  TemporaryDirectory temp;
};

}  // namespace lumarc::testing
