#pragma once

// Skill folders for the benchmarks: files of 1 to 8 KiB of pseudo-random letters, the first four at the top
// of the folder and the rest under "references/".

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace lumarc::benchmarks {

// Writes `files` files into `folder`, creating the folders on the way. `state` is a xorshift generator's
// state carried from one folder to the next, so no two folders hold the same bytes.
inline void writeSkillFolder(const std::filesystem::path& folder, int files, std::uint64_t& state) {
  for (int file = 0; file < files; ++file) {
    const std::filesystem::path path =
        folder / (file < 4 ? "" : "references") / ("file-" + std::to_string(file) + ".md");
    std::filesystem::create_directories(path.parent_path());
    std::string content(1024 + (file % 8) * 1024, '\0');
    for (char& c : content) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      c = static_cast<char>('a' + state % 26);
    }
    std::ofstream(path, std::ios::binary) << content;
  }
}

}  // namespace lumarc::benchmarks
