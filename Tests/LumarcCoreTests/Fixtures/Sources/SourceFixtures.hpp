#pragma once

// Helpers shared by the source preview and import tests: small file trees written at test time.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace lumarc::testing {

inline void writeFile(const std::filesystem::path& path, const std::string& bytes, mode_t mode = 0644) {
  std::filesystem::create_directories(path.parent_path());
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path.string());
    out << bytes;
  }
  ::chmod(path.c_str(), mode);
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A skill folder: SKILL.md with a header naming it, plus one more file.
inline void writeSkill(const std::filesystem::path& folder, const std::string& name,
                       const std::string& description = "does things") {
  writeFile(folder / "SKILL.md",
            "---\nname: " + name + "\ndescription: " + description + "\n---\n\n# " + name + "\n");
  writeFile(folder / "notes.txt", "notes of " + name + "\n");
}

}  // namespace lumarc::testing
