/*
 * Turns 16 raw bytes into the hyphenated text of an identifier and back, draws new random ones and
 * hashes them. The bytes run in the order of the text, high half of each byte first, so parsing
 * what either text method printed gives the same value again.
 */
#include "LumarcCore/Support/Uuid.hpp"

#include <openssl/rand.h>

#include <cerrno>

#include "LumarcCore/Support/PercentDecoding.hpp"
#include "LumarcCore/Support/PlatformError.hpp"

namespace lumarc {
namespace {

// Byte offsets in the 36-character text at which a hyphen stands.
constexpr bool isHyphenPosition(std::size_t index) {
  return index == 8 || index == 13 || index == 18 || index == 23;
}

std::string format(const std::array<std::uint8_t, 16>& bytes, const char* digits) {
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Bytes 4, 6, 8 and 10 begin at text offsets 8, 13, 18 and 23, the places isHyphenPosition
    // names; the two lists must agree.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 0x0F]);
  }
  return out;
}

}  // namespace

Uuid Uuid::random() {
  std::array<std::uint8_t, 16> bytes{};
  // Any result but 1 means the bytes cannot be used; throwing keeps the zero-filled array from
  // going out as a new identifier.
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw PlatformError("RAND_bytes", {}, EIO);
  }
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  std::array<std::uint8_t, 16> bytes{};
  std::size_t nibble = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isHyphenPosition(i)) {
      if (text[i] != '-') return std::nullopt;
      continue;
    }
    const int value = text::hexDigitValue(text[i]);
    if (value < 0) return std::nullopt;
    auto& byte = bytes[nibble / 2];
    // The first digit overwrites the byte and the second fills its low half: E then 6 gives 0xE0,
    // then 0xE6.
    byte = static_cast<std::uint8_t>(nibble % 2 == 0 ? value << 4 : byte | value);
    ++nibble;
  }
  return Uuid(bytes);
}

std::string Uuid::string() const { return format(bytes_, "0123456789ABCDEF"); }

std::string Uuid::lowercaseString() const { return format(bytes_, "0123456789abcdef"); }

}  // namespace lumarc

std::size_t std::hash<lumarc::Uuid>::operator()(const lumarc::Uuid& uuid) const noexcept {
  // The bytes are random (or chosen by a test); folding them with FNV-1a spreads any of them.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const std::uint8_t byte : uuid.bytes()) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  }
  return static_cast<std::size_t>(hash);
}
