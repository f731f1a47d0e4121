#pragma once

// Reads the entries of a tar archive (POSIX ustar, with the GNU long-name and pax "path" extensions that
// GNU tar writes for long names) from a decompressed stream, one at a time. Only what an update needs is
// accepted: regular files and folders. Any other kind of entry (links, devices, FIFOs, sparse files), a
// header whose checksum is wrong, a size in another form than octal, or data that ends inside an entry throws
// UpdateError(archiveInvalid). Names are returned as stored; their safety is the caller's to judge.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace lumarc {

struct TarEntry {
  enum class Type { file, directory };

  std::string path;  // as stored, after the long-name extensions
  Type type = Type::file;
  mode_t mode = 0;
  std::int64_t size = 0;  // bytes of content; 0 for a folder
};

class TarReader {
 public:
  // Fills the buffer with up to `size` bytes; fewer only at the end of the data.
  using Source = std::function<std::size_t(char* buffer, std::size_t size)>;

  explicit TarReader(Source source) : source_(std::move(source)) {}

  // The next entry, or none at the archive's end (a zero block, or the data's end between entries).
  std::optional<TarEntry> next();
  // Up to `size` bytes of the content of the entry `next` returned last, in order; 0 once all of it is read.
  // Nothing is held here: a size a header declares is only a count of bytes still to come.
  std::size_t readContent(char* buffer, std::size_t size);

 private:
  bool readBlock(char* block);  // false at the data's end before the block begins
  void readExactly(char* buffer, std::size_t size);
  void skip(std::int64_t size);
  std::string readExtension(std::int64_t size);

  Source source_;
  std::int64_t unread_ = 0;   // content of the current entry not yet read
  std::int64_t padding_ = 0;  // zero bytes that follow it up to the next block
};

}  // namespace lumarc
