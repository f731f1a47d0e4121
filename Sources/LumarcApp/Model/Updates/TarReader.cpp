/*
 * Reads a ustar archive forwards, once, from a source that hands out bytes on request, and refuses
 * entries other than plain files and folders. next() steps to the following entry, folding GNU
 * long names and pax paths into it; readContent() then hands out that entry's bytes in pieces.
 * unread_ and padding_ carry the position between the two: whatever the caller leaves is skipped
 * by the next call of next(), so content must be read before moving on. Malformed or cut-off data
 * throws, possibly after earlier entries were delivered.
 */
#include "LumarcApp/Model/Updates/TarReader.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "LumarcApp/Model/Updates/UpdateError.hpp"

namespace lumarc {

namespace {

constexpr std::size_t kBlock = 512;
// Long names and pax records are small; a larger one is not a name.
constexpr std::int64_t kMaximumExtension = 64 * 1024;

// Offsets of the ustar header fields.
struct Field {
  std::size_t offset;
  std::size_t length;
};
constexpr Field kName{0, 100};
constexpr Field kMode{100, 8};
constexpr Field kSize{124, 12};
constexpr Field kChecksum{148, 8};
constexpr Field kType{156, 1};
constexpr Field kMagic{257, 8};
constexpr Field kPrefix{345, 155};

[[noreturn]] void invalid(const std::string& why) {
  throw UpdateError(UpdateError::Reason::archiveInvalid, "tar: " + why);
}

// The view points into the block, so it holds only until another block is read over it.
std::string_view field(const char* block, Field where) {
  return {block + where.offset, where.length};
}

// A NUL-terminated text field (or the whole field when it has no NUL).
std::string text(const char* block, Field where) {
  const std::string_view value = field(block, where);
  return std::string(value.substr(0, value.find('\0')));
}

// Octal digits, optionally led by spaces and ended by a space or NUL. The base-256 form of very large sizes
// is refused: no update comes near 8 GiB.
std::int64_t octal(const char* block, Field where) {
  std::string_view value = field(block, where);
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  // The digits 0000644 give 420, which is mode 0644. The widest field read has 12 bytes, so the
  // number stays below 8 to the power of 12 and cannot overflow.
  std::int64_t number = 0;
  std::size_t digits = 0;
  for (const char character : value) {
    if (character == '\0' || character == ' ') break;
    if (character < '0' || character > '7') invalid("a number field is not octal");
    number = number * 8 + (character - '0');
    ++digits;
  }
  if (digits == 0) invalid("an empty number field");
  return number;
}

bool isZeroBlock(const char* block) {
  return std::all_of(block, block + kBlock, [](char byte) { return byte == '\0'; });
}

void verifyChecksum(const char* block) {
  const std::int64_t stored = octal(block, kChecksum);
  std::int64_t unsignedSum = 0;
  std::int64_t signedSum = 0;
  for (std::size_t index = 0; index < kBlock; ++index) {
    const bool inChecksum = index >= kChecksum.offset && index < kChecksum.offset + kChecksum.length;
    // The checksum's own eight bytes count as spaces, because the sum is defined that way.
    const char byte = inChecksum ? ' ' : block[index];
    // The two sums differ only for bytes from 0x80 up: 0xE4 adds 228 to the first and takes 28
    // from the second.
    unsignedSum += static_cast<unsigned char>(byte);
    signedSum += static_cast<signed char>(byte);
  }
  // Old writers summed signed bytes; both sums are accepted, as tar itself does.
  if (stored != unsignedSum && stored != signedSum) invalid("a header checksum is wrong");
}

// The literal is split so that the NUL and the zeros after it are not read as one octal escape;
// the length is given because the text would otherwise end at the NUL.
bool isPosixMagic(const char* block) {
  return field(block, kMagic) == std::string_view(
                                     "ustar\0"
                                     "00",
                                     8);
}

bool isGnuMagic(const char* block) {
  return field(block, kMagic) == std::string_view("ustar  \0", 8);
}

// The "path" of pax records ("<length> <key>=<value>\n" each), or none.
std::optional<std::string> paxPath(std::string_view records) {
  // A record's length counts all of it, its own digits and the newline included. In "16
  // path=bin/app" with its newline the space is at 2, and the 12 bytes from 3 on are the key and
  // value. If several paths are given, the last one wins.
  std::optional<std::string> path;
  while (!records.empty()) {
    const std::size_t space = records.find(' ');
    if (space == std::string_view::npos || space == 0) invalid("a pax record has no length");
    std::size_t length = 0;
    for (const char digit : records.substr(0, space)) {
      if (digit < '0' || digit > '9') invalid("a pax record length is not a number");
      length = length * 10 + static_cast<std::size_t>(digit - '0');
      // Tested after each digit, so the number cannot overflow and the record stays inside the
      // data.
      if (length > records.size()) invalid("a pax record is longer than its header");
    }
    // Without the first test the subtraction below could wrap round to a huge length.
    if (length <= space + 1 || records[length - 1] != '\n') invalid("a pax record is malformed");
    const std::string_view record = records.substr(space + 1, length - space - 2);
    const std::size_t equals = record.find('=');
    if (equals == std::string_view::npos) invalid("a pax record has no value");
    const std::string_view key = record.substr(0, equals);
    // A size of its own would change where the next header begins; writers use it only past 8 GiB.
    if (key == "size") invalid("a pax size is not supported");
    if (key == "path") path = std::string(record.substr(equals + 1));
    records.remove_prefix(length);
  }
  return path;
}

}  // namespace

// The source may give fewer bytes than asked for; 0 means its end. An end exactly between blocks
// returns false, which next() takes as the end of the archive, while one inside a block is an
// error.
bool TarReader::readBlock(char* block) {
  std::size_t filled = 0;
  while (filled < kBlock) {
    const std::size_t got = source_(block + filled, kBlock - filled);
    if (got == 0) break;
    filled += got;
  }
  if (filled == 0) return false;
  if (filled < kBlock) invalid("the data ends inside a header");
  return true;
}

void TarReader::readExactly(char* buffer, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    const std::size_t got = source_(buffer + filled, size - filled);
    if (got == 0) invalid("the data ends inside an entry");
    filled += got;
  }
}

void TarReader::skip(std::int64_t size) {
  // The bytes are read and thrown away, and the fixed buffer keeps memory use the same for any
  // size.
  std::array<char, 64 * 1024> scratch{};
  while (size > 0) {
    const auto piece = static_cast<std::size_t>(std::min<std::int64_t>(size, scratch.size()));
    readExactly(scratch.data(), piece);
    size -= static_cast<std::int64_t>(piece);
  }
}

std::string TarReader::readExtension(std::int64_t size) {
  // Tested before the string is allocated, so a header cannot ask for gigabytes.
  if (size > kMaximumExtension) invalid("a long name is too long");
  std::string content(static_cast<std::size_t>(size), '\0');
  readExactly(content.data(), content.size());
  // Content is filled up to a whole block: 100 bytes are followed by 412 more, and 512 by none,
  // thanks to the outer remainder.
  skip((kBlock - static_cast<std::size_t>(size) % kBlock) % kBlock);
  return content;
}

std::optional<TarEntry> TarReader::next() {
  skip(unread_ + padding_);
  unread_ = 0;
  padding_ = 0;

  std::optional<std::string> longName;
  std::array<char, kBlock> block{};
  for (;;) {
    // The first zero block ends the archive; this call reads nothing after it.
    if (!readBlock(block.data()) || isZeroBlock(block.data())) return std::nullopt;
    verifyChecksum(block.data());
    const bool posix = isPosixMagic(block.data());
    if (!posix && !isGnuMagic(block.data())) invalid("a header is not a ustar header");

    const std::int64_t size = octal(block.data(), kSize);
    const char type = block[kType.offset];
    if (type == 'L') {  // GNU: the next entry's name
      std::string name = readExtension(size);
      longName = name.substr(0, name.find('\0'));
      continue;
    }
    if (type == 'x') {  // pax: records for the next entry
      if (std::optional<std::string> path = paxPath(readExtension(size))) longName = std::move(path);
      continue;
    }
    if (type == 'g') {  // pax: records for every entry; nothing in them matters here
      // Read although unused, so that the next header is found at its block boundary.
      readExtension(size);
      continue;
    }

    TarEntry entry;
    // A long name replaces both the name and the prefix, and for this entry only, as longName is
    // local to the call.
    if (longName) {
      entry.path = std::move(*longName);
    } else {
      // The prefix is read from POSIX headers only; GNU ones use those bytes for other things.
      const std::string prefix = posix ? text(block.data(), kPrefix) : std::string();
      entry.path = prefix.empty() ? text(block.data(), kName) : prefix + "/" + text(block.data(), kName);
    }
    entry.mode = static_cast<mode_t>(octal(block.data(), kMode) & 07777);
    if (type == '0' || type == '\0') {
      entry.type = TarEntry::Type::file;
      entry.size = size;
    } else if (type == '5') {
      entry.type = TarEntry::Type::directory;
      if (size != 0) invalid("a folder entry has content: " + entry.path);
    } else {
      invalid("an entry is neither a file nor a folder: " + entry.path);
    }
    unread_ = entry.size;
    padding_ = static_cast<std::int64_t>((kBlock - static_cast<std::size_t>(entry.size) % kBlock) % kBlock);
    return entry;
  }
}

std::size_t TarReader::readContent(char* buffer, std::size_t size) {
  // Bounded by what is left of the entry, so a read cannot run into the padding; once the content
  // is used up the result is 0.
  const auto piece = static_cast<std::size_t>(std::min<std::int64_t>(unread_, static_cast<std::int64_t>(size)));
  readExactly(buffer, piece);
  unread_ -= static_cast<std::int64_t>(piece);
  return piece;
}

}  // namespace lumarc
