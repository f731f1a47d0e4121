#pragma once

// Writing and reading whole files, and the modes of entries, in tests. Every test support header uses these two, so a test binary holds
// one definition of each however many of those headers its files include.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace lumarc::testing {

// A new regular file holding `bytes`, with `mode`: missing parent folders are created, and a file or link that
// stood at the path is replaced rather than written through. Throws when the file cannot be written.
inline void writeFile(const std::filesystem::path& path, const std::string& bytes, mode_t mode = 0644) {
  std::filesystem::create_directories(path.parent_path());
  std::filesystem::remove(path);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path.string());
    out << bytes;
  }
  if (::chmod(path.c_str(), mode) != 0) throw std::runtime_error("cannot set the mode of " + path.string());
}

// The file's bytes. Throws when it cannot be opened, so a missing file never reads as empty.
inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The permission bits of what is at `path` (a link's own). Throws when nothing is there.
inline mode_t modeOf(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + path.string());
  return st.st_mode & 07777;
}

}  // namespace lumarc::testing
