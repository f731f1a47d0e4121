#pragma once

// The bytes of a file read whole and held while the work that needs them goes on (a plan holds a skill's
// files until it has stored them).
//
// From 128 KiB up they lie in an anonymous mapping of their own, unmapped the moment they are dropped. glibc
// maps such a block on its own too, but once one is freed it raises its threshold for doing so to that block's
// size, and the next files of that size come out of the reading thread's arena, where what is freed stays
// resident while the other workers fill theirs: a process planning skills of a few megabytes all day settled
// far above where its first plan peaked. The threshold is the whole process's, so it is not set here; the
// large blocks simply never pass through the allocator. Below 128 KiB (most files) the bytes are an ordinary
// heap block, which a freed block's worker reuses for its next file.
//
// Converts to std::string_view, which stays valid while the value lives and is not changed.

#include <cstddef>
#include <string>
#include <string_view>

namespace lumarc {

class FileBytes {
 public:
  // From this size up the bytes get a mapping of their own.
  static constexpr std::size_t ownMappingBytes = std::size_t{128} << 10;

  FileBytes() noexcept = default;
  // A copy of `bytes`; implicit, so that a text stands where file bytes are expected.
  FileBytes(std::string_view bytes);
  FileBytes(const char* bytes) : FileBytes(std::string_view(bytes)) {}
  FileBytes(const std::string& bytes) : FileBytes(std::string_view(bytes)) {}
  FileBytes(const FileBytes& other) : FileBytes(other.view()) {}
  FileBytes& operator=(const FileBytes& other);
  FileBytes(FileBytes&& other) noexcept;
  FileBytes& operator=(FileBytes&& other) noexcept;
  ~FileBytes() { unmap(); }

  // `size` bytes to be filled through data(); their first content is unspecified. Throws std::bad_alloc when
  // the system refuses the memory.
  static FileBytes ofSize(std::size_t size);

  char* data() noexcept { return mapped_ ? mapped_ : heap_.data(); }
  const char* data() const noexcept { return mapped_ ? mapped_ : heap_.data(); }
  std::size_t size() const noexcept { return mapped_ ? size_ : heap_.size(); }
  bool empty() const noexcept { return size() == 0; }
  std::string_view view() const noexcept { return {data(), size()}; }
  operator std::string_view() const noexcept { return view(); }

  // Keeps the first `size` bytes (at most size()); a mapping keeps its pages until the value is dropped.
  void shrinkTo(std::size_t size) noexcept;

  friend bool operator==(const FileBytes& a, const FileBytes& b) noexcept { return a.view() == b.view(); }

 private:
  void unmap() noexcept;

  std::string heap_;
  char* mapped_ = nullptr;  // the mapping's first byte, or null when the bytes are heap_
  std::size_t mappedLength_ = 0;
  std::size_t size_ = 0;  // of a mapping: the bytes in use
};

}  // namespace lumarc
