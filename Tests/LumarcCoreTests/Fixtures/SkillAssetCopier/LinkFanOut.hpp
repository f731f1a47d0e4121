#pragma once

// A folder that a hostile repository can hold: a few nested folders of symbolic links to folders.

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "LumarcCore/Support/Concat.hpp"

namespace lumarc::testing {

// Writes folders l0 … l<levels> under `folder`. Each of l0 … l<levels-1> holds `links` symbolic links k0,
// k1, … to the next folder, and l<levels> holds the file "x" with `leaf` as its content when one is given.
// Walked through the links, l0 reaches l<levels> by links^levels paths, though the tree holds only
// levels × links links and at most one file.
inline void writeLinkFanOut(const std::filesystem::path& folder, int levels, int links,
                            const std::optional<std::string>& leaf) {
  namespace fs = std::filesystem;
  for (int level = 0; level <= levels; ++level) {
    const fs::path current = folder / concat("l", std::to_string(level));
    fs::create_directories(current);
    if (level == levels) {
      if (leaf) std::ofstream(current / "x", std::ios::binary) << *leaf;
      break;
    }
    for (int link = 0; link < links; ++link) {
      fs::create_directory_symlink(fs::path("..") / concat("l", std::to_string(level + 1)),
                                   current / concat("k", std::to_string(link)));
    }
  }
}

}  // namespace lumarc::testing
