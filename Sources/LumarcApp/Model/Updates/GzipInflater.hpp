#pragma once

// Decompresses gzip data pulled from a source a piece at a time (1 MiB of compressed input held at most), so
// that an archive is never held in memory, compressed or not. Several gzip members one after the other (as
// parallel compressors write them) read as one stream. Data that is not gzip, is damaged or ends early throws
// UpdateError(archiveInvalid); what the source throws passes through.

#include <zlib.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace lumarc {

class GzipInflater {
 public:
  // Fills the buffer with up to `size` bytes; 0 only at the end of the data.
  using Source = std::function<std::size_t(char* buffer, std::size_t size)>;

  explicit GzipInflater(Source source);
  ~GzipInflater();
  GzipInflater(const GzipInflater&) = delete;
  GzipInflater& operator=(const GzipInflater&) = delete;

  // Fills `buffer` with up to `size` decompressed bytes; fewer only at the end of the data, 0 after it.
  std::size_t read(char* buffer, std::size_t size);

 private:
  // Takes the next piece of input; false at the source's end.
  bool feed();

  Source source_;
  std::vector<char> input_;
  z_stream stream_{};
  bool ended_ = false;
};

}  // namespace lumarc
