#pragma once

// The two files an update streams through, a piece at a time, so that memory does not grow with their size:
// the downloaded archive read back (ArchiveFileReader), and each file of the new build written as its bytes
// come out of the archive (NewFileWriter). Both work on folders the updater made itself (its private working
// folder), so paths are walked as they stand; a final link is never followed.
//
// Errors are PlatformError naming the path, as the platform layer's own writes are.

#include <sys/types.h>

#include <cstddef>
#include <string_view>

#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/UniqueFd.hpp"

namespace lumarc {

class ArchiveFileReader {
 public:
  explicit ArchiveFileReader(const Path& path);

  // Up to `size` bytes; fewer only at the end of the file, 0 after it.
  std::size_t read(char* buffer, std::size_t size);

 private:
  Path path_;
  UniqueFd descriptor_;
};

// A file that must not exist yet, written in order. It has `permissions` once finish() returns; a writer
// destroyed before that removes what it wrote. Like FileManager::writeNewFile it is one counted mutation of
// the file manager's fault injector and is not flushed (the caller flushes the file system once).
class NewFileWriter {
 public:
  NewFileWriter(const FileManager& fileManager, Path path, mode_t permissions);
  ~NewFileWriter();
  NewFileWriter(const NewFileWriter&) = delete;
  NewFileWriter& operator=(const NewFileWriter&) = delete;

  void write(std::string_view bytes);
  void finish();

 private:
  Path path_;
  mode_t permissions_;
  UniqueFd descriptor_;
  bool finished_ = false;
};

}  // namespace lumarc
