/*
 * Turns the bytes of a licence text in UTF-8, UTF-16 or Windows-1252 into UTF-8, in one go or
 * piece by piece. The encoding is chosen once from the head of the text and then stays fixed for
 * the decoder. Each decode call puts the bytes left over from the previous piece in front of the
 * new one, and keeps back whatever a character or byte-order mark still lacks. The pieces must
 * therefore arrive in order, with finish called after the last so that an incomplete ending shows
 * up as a replacement character.
 */
#include "LumarcCore/Library/SkillLicenseEncoding.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "LumarcCore/Support/Text.hpp"

namespace lumarc {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
// Enough of a text to tell its encoding: its first lines.
constexpr std::size_t kSniffBytes = 4096;

// Windows-1252's characters for 0x80-0x9F; zero where it defines none (those read as Latin-1's controls).
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void appendScalar(std::string& out, char32_t scalar) {
  out += text::encode(std::u32string_view(&scalar, 1));
}

// The length of the UTF-8 sequence `lead` starts; 0 for a byte no sequence starts with.
std::size_t sequenceLength(unsigned char lead) {
  // Continuation bytes (0x80-0xBF), the overlong leads 0xC0 and 0xC1, and leads above 0xF4, which
  // would pass U+10FFFF, all fall through to 0.
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// How many bytes at the end of `bytes` begin a UTF-8 sequence they do not finish.
std::size_t cutSequenceLength(std::string_view bytes) {
  // Three bytes back is enough, as the longest sequence has four and an unfinished one at most
  // three. For a tail of E2 80 the lead is found at back = 2 and needs 3, so 2 is returned; for E2
  // 80 99 it is 3 against 3, so 0.
  for (std::size_t back = 1; back <= std::min<std::size_t>(3, bytes.size()); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;
    const std::size_t length = sequenceLength(byte);
    return length > back ? back : 0;
  }
  return 0;
}

}  // namespace

// The order of the tests matters: zero bytes are valid UTF-8, so UTF-16 without a mark has to be
// recognised before validity is checked. Windows-1252 comes last because it can give every byte a
// character.
LicenceTextEncoding detectLicenceTextEncoding(std::string_view head) {
  if (head.starts_with(kUtf8Mark)) return LicenceTextEncoding::utf8;
  if (head.starts_with(kUtf16LittleEndianMark)) return LicenceTextEncoding::utf16LittleEndian;
  if (head.starts_with(kUtf16BigEndianMark)) return LicenceTextEncoding::utf16BigEndian;
  const std::string_view sample = head.substr(0, kSniffBytes);
  std::size_t evenZeros = 0;
  std::size_t oddZeros = 0;
  for (std::size_t index = 0; index + 1 < sample.size(); index += 2) {
    evenZeros += sample[index] == '\0' ? 1 : 0;
    oddZeros += sample[index + 1] == '\0' ? 1 : 0;
  }
  // Text in UTF-16 has a zero in every other byte wherever it is ASCII; UTF-8 and Latin-1 text has none.
  const std::size_t pairs = sample.size() / 2;
  // "MIT " in little-endian is 4D 00 49 00 54 00 20 00: 4 pairs, 4 odd zeros, no even ones, so 8 >
  // 4 and 0 < 4 hold. A single pair is too little to judge by.
  if (pairs >= 2 && oddZeros * 2 > pairs && evenZeros * 10 < pairs)
    return LicenceTextEncoding::utf16LittleEndian;
  if (pairs >= 2 && evenZeros * 2 > pairs && oddZeros * 10 < pairs)
    return LicenceTextEncoding::utf16BigEndian;
  // A head cut in the middle of a character would otherwise fail validation and turn a UTF-8 text
  // into Windows-1252.
  const std::string_view whole = head.substr(0, head.size() - cutSequenceLength(head));
  return text::isValidUtf8(whole) ? LicenceTextEncoding::utf8 : LicenceTextEncoding::windows1252;
}

std::string LicenceTextDecoder::decode(std::string_view piece) {
  std::string bytes = std::move(pending_);
  pending_.clear();
  bytes.append(piece);
  std::string_view rest = bytes;
  if (!started_) {
    // A mark needs its whole length before it can be told from text.
    const std::string_view mark = encoding_ == LicenceTextEncoding::utf8 ? kUtf8Mark
                                  : encoding_ == LicenceTextEncoding::utf16LittleEndian
                                      ? kUtf16LittleEndianMark
                                  : encoding_ == LicenceTextEncoding::utf16BigEndian ? kUtf16BigEndianMark
                                                                                     : std::string_view();
    // An empty first piece also ends here, leaving the start of the text still to come.
    if (rest.size() < mark.size() && mark.starts_with(rest)) {
      pending_ = std::string(rest);
      return {};
    }
    // The mark is dropped only at the start; the same bytes later on are decoded as text.
    started_ = true;
    if (encoding_ == LicenceTextEncoding::utf8 && rest.starts_with(kUtf8Mark))
      rest.remove_prefix(kUtf8Mark.size());
    if (encoding_ == LicenceTextEncoding::utf16LittleEndian && rest.starts_with(kUtf16LittleEndianMark)) {
      rest.remove_prefix(2);
    }
    if (encoding_ == LicenceTextEncoding::utf16BigEndian && rest.starts_with(kUtf16BigEndianMark)) {
      rest.remove_prefix(2);
    }
  }
  switch (encoding_) {
    case LicenceTextEncoding::utf8: {
      const std::size_t cut = cutSequenceLength(rest);
      // The unfinished tail is copied before it is cut off, so the next piece can complete it.
      pending_ = std::string(rest.substr(rest.size() - cut));
      rest.remove_suffix(cut);
      if (text::isValidUtf8(rest)) return std::string(rest);
      return text::encode(text::decode(rest));
    }
    case LicenceTextEncoding::utf16LittleEndian:
    case LicenceTextEncoding::utf16BigEndian:
      return decodeUtf16(rest);
    case LicenceTextEncoding::windows1252: {
      std::string out;
      out.reserve(rest.size());
      for (const char c : rest) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
          out.push_back(c);
          continue;
        }
        // 0x92 takes entry 18, U+2019; 0x81 has no entry and stays U+0081; from 0xA0 on, the byte
        // is itself the code point, so 0xE9 is U+00E9.
        const char16_t mapped = byte < 0xA0 ? kWindows1252High[byte - 0x80] : 0;
        appendScalar(out, mapped != 0 ? static_cast<char32_t>(mapped) : static_cast<char32_t>(byte));
      }
      return out;
    }
  }
  return {};
}

std::string LicenceTextDecoder::decodeUtf16(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const bool little = encoding_ == LicenceTextEncoding::utf16LittleEndian;
  std::size_t index = 0;
  for (; index + 1 < bytes.size(); index += 2) {
    const auto first = static_cast<unsigned char>(bytes[index]);
    const auto second = static_cast<unsigned char>(bytes[index + 1]);
    const auto unit = static_cast<char16_t>(little ? (second << 8) | first : (first << 8) | second);
    // The high half may come from an earlier piece, which is why it is a member. Without a low
    // half after it, it becomes one replacement character and the current unit is still decoded on
    // its own.
    if (highSurrogate_ != 0) {
      const char16_t high = highSurrogate_;
      highSurrogate_ = 0;
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        appendScalar(out, 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (unit - 0xDC00));
        continue;
      }
      out += kReplacement;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      highSurrogate_ = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      out += kReplacement;
    } else {
      appendScalar(out, static_cast<char32_t>(unit));
    }
  }
  // At most one odd byte remains, the first half of a unit the next piece completes.
  pending_ = std::string(bytes.substr(index));
  return out;
}

// Yields a single replacement character even when both a stray byte and a high surrogate are left.
// The start flag is not reset, so another text needs a new decoder.
std::string LicenceTextDecoder::finish() {
  const bool unfinished = !pending_.empty() || highSurrogate_ != 0;
  pending_.clear();
  highSurrogate_ = 0;
  return unfinished ? std::string(kReplacement) : std::string();
}

std::string licenceTextAsUtf8(std::string_view bytes) {
  LicenceTextDecoder decoder(detectLicenceTextEncoding(bytes));
  std::string out = decoder.decode(bytes);
  out += decoder.finish();
  return out;
}

}  // namespace lumarc
