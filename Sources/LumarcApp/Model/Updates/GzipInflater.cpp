#include "LumarcApp/Model/Updates/GzipInflater.hpp"

#include <algorithm>
#include <limits>

#include "LumarcApp/Model/Updates/UpdateError.hpp"

namespace lumarc {

namespace {

// 16 added to the window size asks zlib for the gzip wrapper (and only that one).
constexpr int kGzipWindowBits = 16 + MAX_WBITS;
constexpr std::size_t kInputPiece = std::size_t{1} << 20;

[[noreturn]] void damaged(const char* why) {
  throw UpdateError(UpdateError::Reason::archiveInvalid, std::string("gzip: ") + why);
}

}  // namespace

GzipInflater::GzipInflater(Source source) : source_(std::move(source)), input_(kInputPiece) {
  if (inflateInit2(&stream_, kGzipWindowBits) != Z_OK) damaged("cannot start");
}

GzipInflater::~GzipInflater() {
  inflateEnd(&stream_);
}

bool GzipInflater::feed() {
  const std::size_t got = source_(input_.data(), input_.size());
  // zlib reads through a non-const pointer but never writes the input.
  stream_.next_in = reinterpret_cast<Bytef*>(input_.data());
  stream_.avail_in = static_cast<uInt>(got);
  return got > 0;
}

std::size_t GzipInflater::read(char* buffer, std::size_t size) {
  size = std::min<std::size_t>(size, std::numeric_limits<uInt>::max());
  stream_.next_out = reinterpret_cast<Bytef*>(buffer);
  stream_.avail_out = static_cast<uInt>(size);
  while (stream_.avail_out > 0 && !ended_) {
    // A member's end is seen below; input running out anywhere else is data cut short.
    if (stream_.avail_in == 0 && !feed()) damaged("data ends early");
    const uInt before = stream_.avail_out;
    const int result = inflate(&stream_, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      // Another member may follow: the data ends here only when nothing does.
      if (stream_.avail_in == 0 && !feed()) {
        ended_ = true;
      } else if (inflateReset(&stream_) != Z_OK) {
        damaged("cannot read the next member");
      }
      continue;
    }
    if (result != Z_OK && result != Z_BUF_ERROR) damaged("damaged data");
    if (result == Z_BUF_ERROR && before == stream_.avail_out && stream_.avail_in > 0) damaged("no progress");
  }
  return size - stream_.avail_out;
}

}  // namespace lumarc
