#pragma once

// Helpers shared by the source preview and import tests: small file trees written at test time, and the private
// home the import tests run in.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "LumarcCore/Records/RuntimePaths.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/ScopedEnvironment.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc::testing {

// A skill folder: SKILL.md with a header naming it, plus one more file.
inline void writeSkill(const std::filesystem::path& folder, const std::string& name,
                       const std::string& description = "does things") {
  writeFile(folder / "SKILL.md",
            "---\nname: " + name + "\ndescription: " + description + "\n---\n\n# " + name + "\n");
  writeFile(folder / "notes.txt", "notes of " + name + "\n");
}

// A private home (HOME points at it) holding the application's data folder "home/.ombrel", created empty.
class SourceImportFixture : public ::testing::Test {
 protected:
  SourceImportFixture() : paths_(temp_ / "home/.ombrel") {
    environment_.set("HOME", (temp_ / "home").string());
    std::filesystem::create_directories(paths_.applicationSupportRoot());
  }

  TemporaryDirectory temp_;
  ScopedEnvironment environment_;
  LumarcRuntimePaths paths_;
};

}  // namespace lumarc::testing
