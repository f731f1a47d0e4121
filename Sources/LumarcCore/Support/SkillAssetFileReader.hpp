#pragma once

// Reads one regular file of a skill folder for the skill-asset walk. The walk has already decided from the
// entry's attributes that it is a regular file; this reader opens it without following a final symbolic link
// and without blocking (so a pipe or device swapped in after that check is refused instead of read or hung
// on), and takes mode, size and identity from the descriptor it reads, so what is hashed, written and
// reported is one file.
//
// openAt() returns nothing when what it opened is not a regular file; read failures are PlatformError.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "LumarcCore/Support/FileBytes.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/UniqueFd.hpp"

namespace lumarc {

class SkillAssetFileReader {
 public:
  // The entry `name` of the folder open as `folderDescriptor`; `path` is what errors name.
  static std::optional<SkillAssetFileReader> openAt(int folderDescriptor, const std::string& name,
                                                    const std::filesystem::path& path);

  mode_t permissions() const noexcept { return info_.permissions; }  // st_mode & 07777
  std::int64_t size() const noexcept { return info_.size; }          // st_size at open
  const FileInfo& info() const noexcept { return info_; }            // fstat at open

  // The whole content, read to the end (not trusting the size taken at open).
  FileBytes readAll();
  // Hands the content to `sink` in chunks and returns the number of bytes read.
  std::int64_t stream(const std::function<void(std::string_view)>& sink);
  // Back to the start of the file, to read it once more through the same descriptor.
  void rewind();

 private:
  SkillAssetFileReader(UniqueFd descriptor, std::filesystem::path path, FileInfo info)
      : descriptor_(std::move(descriptor)), path_(std::move(path)), info_(info) {}
  std::size_t readSome(char* buffer, std::size_t capacity);

  UniqueFd descriptor_;
  std::filesystem::path path_;
  FileInfo info_;
};

}  // namespace lumarc
