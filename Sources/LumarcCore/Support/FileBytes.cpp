/*
 * Keeps small contents in a string and large ones in an anonymous mapping; a non-null mapped_
 * tells which is in use. Copies go through ofSize, which makes that choice, while moves hand over
 * the mapping and leave the source empty.
 */
#include "LumarcCore/Support/FileBytes.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace lumarc {

FileBytes::FileBytes(std::string_view bytes) : FileBytes(ofSize(bytes.size())) {
  if (!bytes.empty()) std::memcpy(data(), bytes.data(), bytes.size());
}

FileBytes& FileBytes::operator=(const FileBytes& other) {
  // The copy is complete before the old bytes go, so a failed allocation leaves this value
  // unchanged.
  if (this != &other) *this = FileBytes(other.view());
  return *this;
}

FileBytes::FileBytes(FileBytes&& other) noexcept
    : heap_(std::move(other.heap_)),
      mapped_(std::exchange(other.mapped_, nullptr)),
      mappedLength_(std::exchange(other.mappedLength_, 0)),
      size_(std::exchange(other.size_, 0)) {
  // A moved-from string has unspecified content; clearing it makes the source's size() 0.
  other.heap_.clear();
}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  if (this != &other) {
    unmap();
    heap_ = std::move(other.heap_);
    other.heap_.clear();
    mapped_ = std::exchange(other.mapped_, nullptr);
    mappedLength_ = std::exchange(other.mappedLength_, 0);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

FileBytes FileBytes::ofSize(std::size_t size) {
  FileBytes bytes;
  // 131071 bytes go to the heap, 131072 get a mapping; size 0 never reaches mmap, which refuses
  // it.
  if (size < ownMappingBytes) {
    bytes.heap_.resize(size);
    return bytes;
  }
  void* address = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (address == MAP_FAILED) throw std::bad_alloc();
  bytes.mapped_ = static_cast<char*>(address);
  bytes.mappedLength_ = size;
  bytes.size_ = size;
  return bytes;
}

void FileBytes::shrinkTo(std::size_t size) noexcept {
  if (mapped_) {
    // mappedLength_ stays as it was, because munmap needs the full length.
    size_ = std::min(size, size_);
  } else if (size < heap_.size()) {
    heap_.resize(size);
  }
}

void FileBytes::unmap() noexcept {
  if (mapped_) ::munmap(mapped_, mappedLength_);
  mapped_ = nullptr;
  mappedLength_ = 0;
  size_ = 0;
}

}  // namespace lumarc
