#pragma once

// Unicode text rules shared by the core: UTF-8 validity, canonical (NFC) form, the one ordering used for
// every sort of paths, names and identifiers, and the white-space sets the records trim with.

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumarc::text {

bool isValidUtf8(std::string_view bytes);

// NFC form of valid UTF-8; invalid input is returned unchanged.
std::string nfc(std::string_view utf8);

// The system's ordering: NFC forms compared by Unicode scalar value; texts whose NFC forms are equal are
// ordered by their raw bytes, so the order is total and never depends on the order things were found in.
// Invalid UTF-8 compares by raw bytes: its raw bytes stand in for the NFC form, which keeps the order total
// (transitive) even when valid and invalid texts are sorted together. Returns <0, 0, >0.
int compare(std::string_view a, std::string_view b);
inline bool less(std::string_view a, std::string_view b) { return compare(a, b) < 0; }
struct Less {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return compare(a, b) < 0; }
};
// The first key of that ordering: the NFC form of valid UTF-8, the raw bytes of anything else. compare(a, b)
// orders by these keys, then by raw bytes; sorting many texts can compute each key once.
std::string orderingKey(std::string_view bytes);
// Equality under canonical equivalence (equal NFC forms).
bool canonicallyEqual(std::string_view a, std::string_view b);

std::u32string decode(std::string_view utf8);  // each ill-formed piece becomes one U+FFFD
// Surrogates and values above U+10FFFF are written as U+FFFD.
std::string encode(std::u32string_view scalars);

// The platform's "whitespaces" (Unicode Zs plus tab) and "whitespacesAndNewlines" (adds U+000A–U+000D,
// U+0085, U+2028, U+2029).
bool isWhitespace(char32_t scalar);
bool isWhitespaceOrNewline(char32_t scalar);
// Trimming removes whole scalars from both ends; everything between is kept byte for byte.
std::string trimWhitespace(std::string_view utf8);
std::string trimWhitespaceAndNewlines(std::string_view utf8);

// Unicode lower-casing scalar by scalar (utf8proc's simple mapping; ill-formed bytes are kept as they are),
// and ASCII-only lower-casing for codes and hosts.
std::string lowercased(std::string_view utf8);
std::string asciiLowercased(std::string_view text);

// The key of caseless matching: full Unicode case folding ("ß" and "SS" both become "ss") of the canonical
// decomposition, composed again to NFC, so canonically equivalent texts fold alike. The folding is the same
// for every user: it never takes the Turkic dotted and dotless "i" mappings, and it folds neither width nor
// compatibility forms. Two texts match caselessly when their keys are equal. Invalid UTF-8 is its own key.
std::string caseFolded(std::string_view utf8);

// Number of extended grapheme clusters (what a user sees as characters).
std::size_t graphemeCount(std::string_view utf8);
// The first `count` extended grapheme clusters (the whole text when it has no more).
std::string_view graphemePrefix(std::string_view utf8, std::size_t count);

// Splits at "\n", "\r\n" and lone "\r"; the line ends are not part of the lines. A final line end does not
// produce an empty last line.
std::vector<std::string> splitLines(std::string_view text);

// A sentence with its "%@" slots filled by `values` in order; a value is never searched for slots itself (a
// path may hold "%@"). The sentence has at least as many slots as values.
std::string filledSlots(std::string sentence, std::span<const std::string> values);
std::string filledSlots(std::string sentence, std::initializer_list<std::string> values);

// The bytes without a multi-byte sequence that a bounded read cut off at their end.
std::string_view withoutCutSequence(std::string_view bytes);

bool isControlCharacter(char32_t scalar);  // Unicode Cc
bool isLetterOrDigit(char32_t scalar);     // Unicode L* or N*

}  // namespace lumarc::text
