#pragma once

// Decompresses gzip data held in memory, a piece at a time, so that an archive is never held uncompressed
// as a whole. Several gzip members one after the other (as parallel compressors write them) read as one
// stream. Data that is not gzip, is damaged or ends early throws UpdateError(archiveInvalid).

#include <zlib.h>

#include <cstddef>
#include <string_view>

namespace lumarc {

class GzipInflater {
 public:
  explicit GzipInflater(std::string_view compressed);
  ~GzipInflater();
  GzipInflater(const GzipInflater&) = delete;
  GzipInflater& operator=(const GzipInflater&) = delete;

  // Fills `buffer` with up to `size` decompressed bytes; fewer only at the end of the data, 0 after it.
  std::size_t read(char* buffer, std::size_t size);

 private:
  void feed();

  std::string_view remaining_;
  z_stream stream_{};
  bool ended_ = false;
};

}  // namespace lumarc
