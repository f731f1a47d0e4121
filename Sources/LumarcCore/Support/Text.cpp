/*
 * Validates, normalises, compares, trims, folds and splits UTF-8 text. Most scalar-level work
 * steps through the bytes with decodeOne, advancing by the length it returns, which is never zero,
 * so those loops end on malformed input too. Normalising and full case folding go through mapped,
 * but only for text that isValidUtf8 has passed; pure ASCII skips that work. Line splitting, slot
 * filling and cut-sequence removal look at bytes directly. Nothing is shared between calls.
 */
#include "LumarcCore/Support/Text.hpp"
#include "LumarcCore/Support/ByteSizeText.hpp"

#include <utf8proc.h>

#include <cstdlib>
#include <iterator>
#include <memory>

namespace lumarc::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One step of decoding. An ill-formed sequence consumes its longest valid prefix (at least one byte), so a
// broken sequence never swallows the well-formed text after it.
struct Step {
  char32_t scalar;
  std::size_t length;
  bool valid;
};

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Needs at < bytes.size(), because the lead byte is read unchecked. The lead gives the length and
// the top bits, and each later byte adds six more: E2 82 AC starts with 0x2, becomes 0x82, then
// 0x20AC.
Step decodeOne(std::string_view bytes, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
  const std::size_t available = bytes.size() - at;
  const unsigned char lead = p[0];
  if (lead < 0x80) return {lead, 1, true};

  std::size_t length = 0;
  unsigned char secondLow = 0x80;
  unsigned char secondHigh = 0xBF;
  char32_t scalar = 0;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII. They reach the
  // last branch together with stray continuation bytes and leads above F4.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    scalar = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    scalar = lead & 0x0F;
    if (lead == 0xE0) secondLow = 0xA0;   // overlong
    if (lead == 0xED) secondHigh = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    scalar = lead & 0x07;
    if (lead == 0xF0) secondLow = 0x90;   // overlong
    if (lead == 0xF4) secondHigh = 0x8F;  // beyond U+10FFFF
  } else {
    return {kReplacement, 1, false};
  }

  for (std::size_t i = 1; i < length; ++i) {
    if (i >= available) return {kReplacement, i, false};
    const unsigned char byte = p[i];
    // Only the second byte can have a narrowed range. On a mismatch the length i covers just the
    // bytes accepted so far, so the offending byte is decoded next as a lead of its own: E2 41
    // yields one replacement of length 1, then "A".
    const bool inRange = i == 1 ? (byte >= secondLow && byte <= secondHigh) : isContinuation(byte);
    if (!inRange) return {kReplacement, i, false};
    scalar = (scalar << 6) | (byte & 0x3F);
  }
  return {scalar, length, true};
}

void appendUtf8(std::string& out, char32_t scalar) {
  if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) scalar = kReplacement;
  if (scalar < 0x80) {
    out.push_back(static_cast<char>(scalar));
  } else if (scalar < 0x800) {
    // U+00E9 takes this branch: 0xE9 >> 6 is 3, giving C3, and the low six bits 0x29 give A9.
    out.push_back(static_cast<char>(0xC0 | (scalar >> 6)));
    out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
  } else if (scalar < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (scalar >> 12)));
    out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (scalar >> 18)));
    out.push_back(static_cast<char>(0x80 | ((scalar >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
  }
}

bool isAscii(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

int sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

utf8proc_category_t categoryOf(char32_t scalar) {
  // Values past the Unicode range count as unassigned, which also keeps the cast to a signed type
  // within its range.
  if (scalar > 0x10FFFF) return UTF8PROC_CATEGORY_CN;
  return utf8proc_category(static_cast<utf8proc_int32_t>(scalar));
}

// utf8proc's transformation of valid UTF-8; the text unchanged when utf8proc refuses it.
std::string mapped(std::string_view utf8, int options) {
  utf8proc_uint8_t* result = nullptr;
  const utf8proc_ssize_t length =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                   static_cast<utf8proc_ssize_t>(utf8.size()), &result, static_cast<utf8proc_option_t>(options));
  // The buffer comes from malloc and belongs to the caller. Taking ownership before the length is
  // tested frees it on every way out, including a throwing string construction.
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(result, &std::free);
  if (length < 0) return std::string(utf8);
  return std::string(reinterpret_cast<const char*>(result), static_cast<std::size_t>(length));
}

// The second loop also runs forward, since decodeOne cannot step backwards: end moves past each
// scalar that is kept and stays put over trimmable ones. For " a b " begin is 1 and end goes to 2,
// then 4, giving "a b". An ill-formed piece is never trimmed, so it stops the trimming on its
// side.
template <class Predicate>
std::string trimmed(std::string_view utf8, Predicate isTrimmed) {
  // Work on byte offsets so that whatever lies between the trimmed ends (even ill-formed bytes) is kept as is.
  std::size_t begin = 0;
  while (begin < utf8.size()) {
    const Step step = decodeOne(utf8, begin);
    if (!step.valid || !isTrimmed(step.scalar)) break;
    begin += step.length;
  }
  // Starting at begin makes a text of nothing but trimmable scalars come out empty.
  std::size_t end = begin;
  for (std::size_t at = begin; at < utf8.size();) {
    const Step step = decodeOne(utf8, at);
    at += step.length;
    if (!step.valid || !isTrimmed(step.scalar)) end = at;
  }
  return std::string(utf8.substr(begin, end - begin));
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const Step step = decodeOne(bytes, at);
    if (!step.valid) return false;
    at += step.length;
  }
  return true;
}

std::string nfc(std::string_view utf8) {
  // ASCII is already in NFC, so it needs no mapping.
  if (isAscii(utf8) || !isValidUtf8(utf8)) return std::string(utf8);
  return mapped(utf8, UTF8PROC_STABLE | UTF8PROC_COMPOSE);
}

std::string caseFolded(std::string_view utf8) {
  if (isAscii(utf8)) return asciiLowercased(utf8);
  if (!isValidUtf8(utf8)) return std::string(utf8);
  return mapped(utf8, UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD);
}

std::string orderingKey(std::string_view bytes) { return nfc(bytes); }

int compare(std::string_view a, std::string_view b) {
  // For two ASCII texts the keys are the texts themselves, so the raw comparison below decides
  // alone. Otherwise it only breaks ties: "e" followed by U+0301 has the same key as U+00E9 and
  // sorts first, since byte 65 is below C3.
  if (!(isAscii(a) && isAscii(b))) {
    const int byKey = sign(orderingKey(a).compare(orderingKey(b)));
    if (byKey != 0) return byKey;
  }
  // char_traits<char> compares as unsigned bytes, which for UTF-8 is Unicode scalar order.
  return sign(a.compare(b));
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
  if (a == b) return true;
  return nfc(a) == nfc(b);
}

std::u32string decode(std::string_view utf8) {
  std::u32string scalars;
  // Each step consumes at least one byte, so there are never more scalars than bytes.
  scalars.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const Step step = decodeOne(utf8, at);
    scalars.push_back(step.scalar);
    at += step.length;
  }
  return scalars;
}

std::string encode(std::u32string_view scalars) {
  std::string out;
  out.reserve(scalars.size());
  for (const char32_t scalar : scalars) appendUtf8(out, scalar);
  return out;
}

bool isWhitespace(char32_t scalar) {
  // Tab is in category Cc, not Zs, so it has to be named.
  return scalar == U'\t' || categoryOf(scalar) == UTF8PROC_CATEGORY_ZS;
}

bool isWhitespaceOrNewline(char32_t scalar) {
  return isWhitespace(scalar) || (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 ||
         scalar == 0x2029;
}

std::string trimWhitespace(std::string_view utf8) { return trimmed(utf8, isWhitespace); }

std::string trimWhitespaceAndNewlines(std::string_view utf8) { return trimmed(utf8, isWhitespaceOrNewline); }

std::string lowercased(std::string_view utf8) {
  // ASCII maps to ASCII under the simple Unicode mapping; the search lower-cases thousands of such texts.
  if (isAscii(utf8)) return asciiLowercased(utf8);
  std::string out;
  // Only an estimate, because lower-casing can change the byte length: the Kelvin sign U+212A
  // takes three bytes, its lower case "k" one.
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const Step step = decodeOne(utf8, at);
    if (step.valid) {
      appendUtf8(out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(step.scalar))));
    } else {
      out.append(utf8.substr(at, step.length));  // ill-formed bytes pass through untouched
    }
    at += step.length;
  }
  return out;
}

std::string asciiLowercased(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

namespace {

// Calls `atBreak(byte offset)` at the start of every extended grapheme cluster; stops when it returns false.
template <class AtBreak>
void forEachGraphemeStart(std::string_view utf8, AtBreak atBreak) {
  // Carries what one pair of scalars cannot show, such as whether a regional indicator opens or
  // completes a flag. Neighbouring pairs must therefore be passed in order, with none left out.
  utf8proc_int32_t state = 0;
  utf8proc_int32_t previous = 0;
  for (std::size_t at = 0; at < utf8.size();) {
    const Step step = decodeOne(utf8, at);
    const auto current = static_cast<utf8proc_int32_t>(step.scalar);
    // Offset 0 has no scalar before it and always starts a cluster, so the break test is skipped
    // there.
    if ((at == 0 || utf8proc_grapheme_break_stateful(previous, current, &state)) && !atBreak(at)) return;
    previous = current;
    at += step.length;
  }
}

}  // namespace

std::size_t graphemeCount(std::string_view utf8) {
  std::size_t count = 0;
  forEachGraphemeStart(utf8, [&](std::size_t) {
    ++count;
    return true;
  });
  return count;
}

std::string_view graphemePrefix(std::string_view utf8, std::size_t count) {
  std::size_t seen = 0;
  std::size_t end = utf8.size();
  forEachGraphemeStart(utf8, [&](std::size_t at) {
    // The start of the cluster after the wanted ones is where the prefix ends. A count of 0 stops
    // at offset 0 and gives an empty view; if the walk runs out first, end still covers the whole
    // text.
    if (seen == count) {
      end = at;
      return false;
    }
    ++seen;
    return true;
  });
  return utf8.substr(0, end);
}

std::string binarySizeText(std::int64_t bytes) {
  static constexpr const char* kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  std::size_t unit = 0;
  std::int64_t divisor = 1;
  // Finds the largest unit that fits, stopping at TiB. 1536 bytes get divisor 1024 and 15 tenths,
  // "1.5 KiB"; 2048 divide evenly and print as "2 KiB" without a decimal. Negative counts stay in
  // bytes.
  while (unit + 1 < std::size(kUnits) && bytes >= divisor * 1024) {
    divisor *= 1024;
    ++unit;
  }
  std::string number;
  if (bytes % divisor == 0) {
    number = std::to_string(bytes / divisor);
  } else {
    // Tenths, rounded half up, computed in integers: no locale decides the decimal mark.
    std::int64_t tenths = (bytes * 10 + divisor / 2) / divisor;
    // 1048575 bytes round to 10240 tenths of a KiB, which would read "1024.0 KiB"; recomputed with
    // the larger divisor they give 10 tenths, "1.0 MiB".
    if (tenths >= 10240 && unit + 1 < std::size(kUnits)) {  // rounded up to the next unit: 1.0 of it
      divisor *= 1024;
      ++unit;
      tenths = (bytes * 10 + divisor / 2) / divisor;
    }
    number = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
  }
  return number + " " + kUnits[unit];
}

std::string filledSlots(std::string sentence, std::initializer_list<std::string> values) {
  return filledSlots(std::move(sentence), std::span<const std::string>(values.begin(), values.size()));
}

std::string filledSlots(std::string sentence, std::span<const std::string> values) {
  std::size_t from = 0;
  for (const std::string& value : values) {
    const std::size_t slot = sentence.find("%@", from);
    if (slot == std::string::npos) break;  // more values than slots: the sentence stays whole
    sentence.replace(slot, 2, value);
    // Continue after the inserted text: filling "%@ to %@" with "a%@" first sets from to 3, so the
    // next search finds the sentence's own second slot. Slots left without a value keep their
    // "%@".
    from = slot + value.size();
  }
  return sentence;
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '\n' || c == '\r') {
      lines.emplace_back(text.substr(start, at - start));
      // "\r\n" is stepped over as one line end; otherwise "a\r\nb" would gain an empty line
      // between "a" and "b". Comparing bytes is enough, as neither value occurs inside a
      // multi-byte UTF-8 sequence.
      at += (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ? 2 : 1;
      start = at;
    } else {
      ++at;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

bool isControlCharacter(char32_t scalar) { return categoryOf(scalar) == UTF8PROC_CATEGORY_CC; }

bool isLetterOrDigit(char32_t scalar) {
  switch (categoryOf(scalar)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
      return true;
    // Combining marks end up here too, so U+0301 on its own is neither letter nor digit.
    default:
      return false;
  }
}

std::string_view withoutCutSequence(std::string_view bytes) {
  const std::size_t size = bytes.size();
  // A sequence has at most four bytes, so its lead lies within the last four or there is nothing
  // to cut.
  for (std::size_t back = 1; back <= 4 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(bytes[size - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: keep looking for the lead
    std::size_t length = 1;
    if ((byte & 0xE0) == 0xC0)
      length = 2;
    else if ((byte & 0xF0) == 0xE0)
      length = 3;
    else if ((byte & 0xF8) == 0xF0)
      length = 4;
    // The lead promises length bytes and back of them are present. "a" E2 82 finds E2 at back 2
    // with length 3 and is cut to "a"; with AC added, back is 3 and all is kept.
    return length > back ? bytes.substr(0, size - back) : bytes;
  }
  return bytes;
}

}  // namespace lumarc::text
