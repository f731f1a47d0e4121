/*
 * Converts between raw bytes and Base64 text by packing three bytes into a 24-bit group and
 * reading it as four 6-bit indexes, or the reverse. Both directions derive from one alphabet
 * string: encoding indexes it directly, decoding uses a reverse table built from it at compile
 * time.
 */
#include "LumarcCore/Support/Base64.hpp"

#include <array>
#include <cstdint>

namespace lumarc::base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> makeDecodeTable() {
  std::array<std::int8_t, 256> table{};
  for (auto& entry : table) entry = -1;
  // Stops at 64 so that the literal's terminating NUL keeps its -1 and is refused like any other
  // foreign character.
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}

constexpr auto kDecodeTable = makeDecodeTable();

}  // namespace

std::string encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Going through unsigned char keeps bytes from 0x80 up from being sign-extended, which would
  // overwrite the neighbouring bits of the group.
  auto byteAt = [&](std::size_t index) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[index])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = (byteAt(i) << 16) | (byteAt(i + 1) << 8) | byteAt(i + 2);
    out.push_back(kAlphabet[(group >> 18) & 0x3F]);
    out.push_back(kAlphabet[(group >> 12) & 0x3F]);
    out.push_back(kAlphabet[(group >> 6) & 0x3F]);
    out.push_back(kAlphabet[group & 0x3F]);
  }
  const std::size_t rest = bytes.size() - i;
  // A single byte fills 8 of the 12 bits in two characters, the rest being zero: "M" (0x4D) gives
  // indexes 19 and 16, so "TQ==". Two bytes give three characters and one "=".
  if (rest == 1) {
    const std::uint32_t group = byteAt(i) << 16;
    out.push_back(kAlphabet[(group >> 18) & 0x3F]);
    out.push_back(kAlphabet[(group >> 12) & 0x3F]);
    out.append("==");
  } else if (rest == 2) {
    const std::uint32_t group = (byteAt(i) << 16) | (byteAt(i + 1) << 8);
    out.push_back(kAlphabet[(group >> 18) & 0x3F]);
    out.push_back(kAlphabet[(group >> 12) & 0x3F]);
    out.push_back(kAlphabet[(group >> 6) & 0x3F]);
    out.push_back('=');
  }
  return out;
}

std::optional<std::string> decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  // Reading the second-last character is in range because a non-empty text that passed the length
  // check has at least four.
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    const std::size_t used = last ? 4 - padding : 4;  // characters carrying data in this group
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      std::int8_t value = 0;
      if (j < used) {
        value = kDecodeTable[static_cast<unsigned char>(text[i + j])];
        if (value < 0) return std::nullopt;  // includes '=' before the end, white space, other alphabets
      }
      // Padding positions shift in zero bits, so the data bits always end up in the same place and
      // the byte extraction below needs no special case.
      group = (group << 6) | static_cast<std::uint32_t>(value);
    }
    out.push_back(static_cast<char>((group >> 16) & 0xFF));
    // Two data characters yield one byte and three yield two: "TQ==" gives "M", "TWE=" gives "Ma"
    // and "TWFu" gives "Man".
    if (used > 2) out.push_back(static_cast<char>((group >> 8) & 0xFF));
    if (used > 3) out.push_back(static_cast<char>(group & 0xFF));
  }
  return out;
}

}  // namespace lumarc::base64
