/*
 * Builds tar archives and gzip data in memory, as byte strings. tarOf writes one header block for
 * each item, then the content padded to whole blocks where the type carries any. A string from
 * paxRecord goes in as the content of an 'x' item placed just before the entry it describes, and
 * gzip wraps the finished archive. Failures are thrown as standard exceptions.
 */
#include "LumarcAppTests/TestSupport/TestArchive.hpp"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace lumarc::testing {

namespace {

constexpr std::size_t kBlock = 512;

// A file, and the records that come before an entry: pax ('x', 'g') and GNU long names ('L').
bool carriesContent(char type) {
  return type == '0' || type == 'x' || type == 'g' || type == 'L';
}

void put(std::string& header, std::size_t offset, std::string_view value) {
  std::memcpy(header.data() + offset, value.data(), value.size());
}

// Writes width - 1 digits and leaves the field's last byte as the zero it was filled with: mode
// 0644 in a field of 8 becomes "0000644" and a NUL.
void putOctal(std::string& header, std::size_t offset, std::size_t width, unsigned long long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*llo", static_cast<int>(width - 1), value);
  put(header, offset, std::string_view(text, width - 1));
}

std::string headerOf(const TarItem& item) {
  if (item.name.size() > 100) throw std::invalid_argument("ustar names end at 100 bytes");
  std::string header(kBlock, '\0');
  put(header, 0, item.name);
  putOctal(header, 100, 8, item.mode);
  putOctal(header, 108, 8, 1000);
  putOctal(header, 116, 8, 1000);
  // The declared size must agree with what tarOf appends, or a reader would look for the next
  // header in the wrong place.
  putOctal(header, 124, 12, carriesContent(item.type) ? item.content.size() : 0);
  putOctal(header, 136, 12, 1'700'000'000);
  // The checksum counts its own field as eight spaces, so they go in before the sum is taken.
  put(header, 148, "        ");
  header[156] = item.type;
  put(header, 157, item.linkName);
  // The explicit length keeps the NUL inside the literal, and the split stops "\0" from taking the
  // digits after it into one octal escape.
  put(header, 257,
      std::string_view("ustar\0"
                       "00",
                       8));
  put(header, 265, "tester");
  put(header, 297, "tester");
  unsigned sum = 0;
  for (const char byte : header) sum += static_cast<unsigned char>(byte);
  char checksum[8];
  std::snprintf(checksum, sizeof checksum, "%06o", sum);
  put(header, 148, std::string_view(checksum, 7));  // six digits and a NUL; the eighth byte stays a space
  return header;
}

}  // namespace

std::string tarOf(const std::vector<TarItem>& items) {
  std::string archive;
  for (const TarItem& item : items) {
    archive += headerOf(item);
    if (!carriesContent(item.type)) continue;
    archive += item.content;
    // The outer remainder adds nothing after a full block: 5 bytes get 507 zeros, 512 get none.
    archive.append((kBlock - item.content.size() % kBlock) % kBlock, '\0');
  }
  archive.append(2 * kBlock, '\0');
  return archive;
}

std::string paxRecord(const std::string& key, const std::string& value) {
  const std::size_t body = 1 + key.size() + 1 + value.size() + 1;  // " key=value\n"
  // The length counts its own digits, so it grows until it fits: a body of 8 gives 9, but a body
  // of 9 gives 11.
  std::size_t length = body + 1;
  while (std::to_string(length).size() + body != length) ++length;
  return std::to_string(length) + " " + key + "=" + value + "\n";
}

std::string gzip(std::string_view data) {
  z_stream stream{};
  // Adding 16 to the window bits asks zlib for a gzip wrapper instead of its own.
  if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string compressed(deflateBound(&stream, static_cast<uLong>(data.size())) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
  stream.avail_out = static_cast<uInt>(compressed.size());
  const int result = deflate(&stream, Z_FINISH);
  compressed.resize(stream.total_out);
  deflateEnd(&stream);
  // Checked only after deflateEnd, so the stream is released before a throw.
  if (result != Z_STREAM_END) throw std::runtime_error("deflate");
  return compressed;
}

}  // namespace lumarc::testing
