#pragma once

// Helpers shared by the source preview and import tests: small file trees written at test time.

#include <filesystem>
#include <string>

#include "LumarcCoreTests/TestSupport/FileContents.hpp"

namespace lumarc::testing {

// A skill folder: SKILL.md with a header naming it, plus one more file.
inline void writeSkill(const std::filesystem::path& folder, const std::string& name,
                       const std::string& description = "does things") {
  writeFile(folder / "SKILL.md",
            "---\nname: " + name + "\ndescription: " + description + "\n---\n\n# " + name + "\n");
  writeFile(folder / "notes.txt", "notes of " + name + "\n");
}

}  // namespace lumarc::testing
