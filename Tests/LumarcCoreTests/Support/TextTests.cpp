#include "LumarcCore/Support/Text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace lumarc {
namespace {

// Spelled out as bytes so that no editor can normalise them.
const std::string kPrecomposedE = "\xC3\xA9";   // U+00E9
const std::string kDecomposedE = "e\xCC\x81";   // U+0065 U+0301
const std::string kAngstromSign = "\xE2\x84\xAB";  // U+212B, canonically U+00C5
const std::string kRingA = "\xC3\x85";             // U+00C5

TEST(Text, ValidatesUtf8Strictly) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"", true},
      {"plain ascii", true},
      {std::string("a\0b", 3), true},
      {"\xC2\x80", true},                  // U+0080, smallest two-byte
      {"\xE2\x82\xAC", true},              // €
      {"\xEF\xBF\xBF", true},              // U+FFFF
      {"\xF0\x9F\x98\x80", true},          // 😀
      {"\xF4\x8F\xBF\xBF", true},          // U+10FFFF
      {"\xC0\x80", false},                 // overlong NUL
      {"\xC1\xBF", false},                 // overlong
      {"\xE0\x80\x80", false},             // overlong three-byte
      {"\xE0\x9F\xBF", false},             // overlong U+07FF
      {"\xF0\x80\x80\x80", false},         // overlong four-byte
      {"\xF0\x8F\xBF\xBF", false},         // overlong U+FFFF
      {"\xED\xA0\x80", false},             // U+D800
      {"\xED\xBF\xBF", false},             // U+DFFF
      {"\xF4\x90\x80\x80", false},         // U+110000
      {"\xF5\x80\x80\x80", false},
      {"\xF8\x88\x80\x80\x80", false},     // five-byte form
      {"\xE2\x82", false},                 // truncated
      {"a\x80", false},                    // stray continuation byte
      {"\xFF", false},
      {"\xFE", false},
      {"\xC3\xA9\xC3", false},             // truncated at the end
  };
  for (const auto& [bytes, valid] : cases) {
    EXPECT_EQ(text::isValidUtf8(bytes), valid) << ::testing::PrintToString(bytes);
  }
}

TEST(Text, DecodesAndEncodesScalars) {
  EXPECT_EQ(text::decode("a\xC3\xA9\xF0\x9F\x98\x80"), (std::u32string{U'a', 0xE9, 0x1F600}));
  // Each ill-formed piece becomes one U+FFFD and never swallows the well-formed text after it.
  EXPECT_EQ(text::decode("a\xE2\x82" "b"), (std::u32string{U'a', 0xFFFD, U'b'}));
  EXPECT_EQ(text::decode("\xF0\x9F\x98x"), (std::u32string{0xFFFD, U'x'}));
  EXPECT_EQ(text::decode("\xC0\x80"), (std::u32string{0xFFFD, 0xFFFD}));
  EXPECT_EQ(text::decode("\xED\xA0\x80"), (std::u32string{0xFFFD, 0xFFFD, 0xFFFD}));

  const std::string sample = "x\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF";
  EXPECT_EQ(text::encode(text::decode(sample)), sample);
  EXPECT_EQ(text::encode(std::u32string{0xD800, 0x110000, U'a'}), "\xEF\xBF\xBD\xEF\xBF\xBD" "a");
}

TEST(Text, NormalisesToNfc) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"SKILL.md", "SKILL.md"},
      {kDecomposedE, kPrecomposedE},
      {kPrecomposedE, kPrecomposedE},
      {kAngstromSign, kRingA},                                      // singleton decomposition
      {"\xE1\x84\x80\xE1\x85\xA1", "\xEA\xB0\x80"},                 // Hangul jamo ᄀ+ᅡ → 가
      {"q\xCC\x87\xCC\xA3", "q\xCC\xA3\xCC\x87"},                   // canonical reordering of marks
      {"\xE0\xA5\x98", "\xE0\xA4\x95\xE0\xA4\xBC"},                 // composition exclusion U+0958
      {std::string("a\0", 2) + kDecomposedE, std::string("a\0", 2) + kPrecomposedE},  // NUL is a character
      {"\xFF" + kDecomposedE, "\xFF" + kDecomposedE},               // invalid input is left alone
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(text::nfc(input), expected) << ::testing::PrintToString(input);
  }
  EXPECT_TRUE(text::canonicallyEqual(kDecomposedE, kPrecomposedE));
  EXPECT_TRUE(text::canonicallyEqual(kAngstromSign, kRingA));
  EXPECT_FALSE(text::canonicallyEqual("a", "A"));
}

TEST(Text, ComparesByCanonicalScalarsThenRawBytes) {
  struct Case {
    std::string a;
    std::string b;
    int expected;
  };
  const std::vector<Case> cases = {
      {"SKILL.md", "scripts", -1},            // byte order, not case-insensitive
      {"a-b/x", "a/y", -1},                   // '-' before '/', not path-component order
      {"abc", "abcd", -1},
      {"same", "same", 0},
      {"", "a", -1},
      {kDecomposedE, kPrecomposedE, -1},      // equal NFC: the raw bytes decide
      {kDecomposedE, "f", 1},                 // NFC é sorts after f although its raw 'e' would not
      {kPrecomposedE, "f", 1},
      {kAngstromSign, kRingA, 1},
      {kAngstromSign, "\xC3\x86", -1},        // its NFC U+00C5 precedes U+00C6
      {"\xEF\xBD\xA1", "\xF0\x9F\x98\x80", -1},  // U+FF61 before U+1F600 (UTF-16 order would differ)
      {"\xFF", "a", 1},                       // invalid UTF-8 compares by raw bytes
      {"a\xFF", "a\xFE", 1},
      {"\xFF", kDecomposedE, 1},
  };
  for (const auto& [a, b, expected] : cases) {
    EXPECT_EQ(text::compare(a, b), expected) << ::testing::PrintToString(a) << " vs " << ::testing::PrintToString(b);
    EXPECT_EQ(text::compare(b, a), -expected) << "antisymmetry";
    EXPECT_EQ(text::less(a, b), expected < 0);
  }
}

// A total order: whatever order names are found in, sorting gives one result.
TEST(Text, OrderDoesNotDependOnInputOrder) {
  std::vector<std::string> names = {"f", kPrecomposedE, kDecomposedE, "\xFF", "e", "\xC3", kAngstromSign};
  std::sort(names.begin(), names.end());
  std::vector<std::string> first;
  do {
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end(), text::Less{});
    if (first.empty()) first = sorted;
    ASSERT_EQ(sorted, first);
  } while (std::next_permutation(names.begin(), names.end()));
  // "\xC3" alone is a proper prefix of the NFC form of the Angstrom sign (C3 85).
  EXPECT_EQ(first, (std::vector<std::string>{"e", "f", "\xC3", kAngstromSign, kDecomposedE, kPrecomposedE,
                                             "\xFF"}));

  const std::set<std::string, text::Less> set = {"b", "a"};
  EXPECT_EQ(set.count(std::string_view("a")), 1u) << "Less is transparent";
}

TEST(Text, WhitespaceSets) {
  struct Case {
    char32_t scalar;
    bool whitespace;
    bool whitespaceOrNewline;
  };
  const std::vector<Case> cases = {
      {U' ', true, true},      {U'\t', true, true},     {0x00A0, true, true},  {0x1680, true, true},
      {0x2003, true, true},    {0x202F, true, true},    {0x3000, true, true},  {U'\n', false, true},
      {0x000B, false, true},   {0x000C, false, true},   {U'\r', false, true},  {0x0085, false, true},
      {0x2028, false, true},   {0x2029, false, true},   {U'a', false, false},  {0x200B, false, false},
      {0xFEFF, false, false},  {0x180E, false, false},  {0x001C, false, false}, {0x110000, false, false},
  };
  for (const auto& [scalar, whitespace, whitespaceOrNewline] : cases) {
    EXPECT_EQ(text::isWhitespace(scalar), whitespace) << std::hex << static_cast<unsigned>(scalar);
    EXPECT_EQ(text::isWhitespaceOrNewline(scalar), whitespaceOrNewline) << std::hex << static_cast<unsigned>(scalar);
  }
}

TEST(Text, Trims) {
  struct Case {
    std::string input;
    std::string whitespace;
    std::string whitespaceAndNewlines;
  };
  const std::vector<Case> cases = {
      {"", "", ""},
      {" \t ", "", ""},
      {"  a b  ", "a b", "a b"},
      {"\n a \n", "\n a \n", "a"},
      {"\r\n\t x\xE2\x80\xA8", "\r\n\t x\xE2\x80\xA8", "x"},
      {"\xE3\x80\x80\xE5\x90\x8D\xC2\xA0", "\xE5\x90\x8D", "\xE5\x90\x8D"},  // ideographic space, NBSP
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},                    // zero-width space stays
      {" \xFF\t", "\xFF", "\xFF"},                                            // ill-formed bytes kept
      {" a\n b ", "a\n b", "a\n b"},                                          // the inside is untouched
  };
  for (const auto& [input, whitespace, whitespaceAndNewlines] : cases) {
    EXPECT_EQ(text::trimWhitespace(input), whitespace) << ::testing::PrintToString(input);
    EXPECT_EQ(text::trimWhitespaceAndNewlines(input), whitespaceAndNewlines) << ::testing::PrintToString(input);
  }
}

TEST(Text, LowerCases) {
  struct Case {
    std::string input;
    std::string unicode;
    std::string ascii;
  };
  const std::vector<Case> cases = {
      {"Hello-World_9", "hello-world_9", "hello-world_9"},
      {"\xC3\x84\xC3\x96\xC3\x9C", "\xC3\xA4\xC3\xB6\xC3\xBC", "\xC3\x84\xC3\x96\xC3\x9C"},  // ÄÖÜ
      {"\xD0\x9F\xD0\xA0\xD0\x98", "\xD0\xBF\xD1\x80\xD0\xB8", "\xD0\x9F\xD0\xA0\xD0\x98"},  // ПРИ
      {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1", "\xCE\xA3\xCE\x91"},                          // ΣΑ
      {"\xEF\xBC\xA1", "\xEF\xBD\x81", "\xEF\xBC\xA1"},                                      // fullwidth A
      {"A\xFF" "B", "a\xFF" "b", "a\xFF" "b"},                                               // bytes kept
  };
  for (const auto& [input, unicode, ascii] : cases) {
    EXPECT_EQ(text::lowercased(input), unicode) << ::testing::PrintToString(input);
    EXPECT_EQ(text::asciiLowercased(input), ascii) << ::testing::PrintToString(input);
  }
}

TEST(Text, FoldsCaseForCaselessMatching) {
  const std::string kSophiaUpper = "\xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1";  // Σοφία
  const std::string kSophiaLower = "\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1";  // σοφία
  struct Case {
    std::string a;
    std::string b;
    bool match;
  };
  const std::vector<Case> cases = {
      {"Frontend Workbench", "FRONTEND workbench", true},
      {"Stra\xC3\x9F" "e", "STRASSE", true},                  // ß folds to ss (full folding)
      {kSophiaUpper, kSophiaLower, true},
      {"\xCF\x82", "\xCF\x83", true},                         // final sigma
      {"\xC3\x89" "cole", "e\xCC\x81" "COLE", true},          // É / e + combining acute, other case
      {kAngstromSign, kRingA, true},                          // canonical equivalents
      {"\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD\xE6\x96\x87", true},  // 中文, no case
      {"Ecole", "\xC3\x89" "cole", false},                    // accents still count
      {"\xEF\xBC\xA1", "a", false},                           // no width folding: fullwidth Ａ
      {"\xC4\xB1", "I", false},                               // dotless ı is not paired with I (Turkic)
      {"\xC4\xB0", "i", false},                               // İ folds to i + combining dot
      {"A\xFF", "a\xFF", false},                              // invalid UTF-8 is its own key
  };
  for (const auto& [a, b, match] : cases) {
    EXPECT_EQ(text::caseFolded(a) == text::caseFolded(b), match)
        << ::testing::PrintToString(a) << " / " << ::testing::PrintToString(b);
  }
  EXPECT_EQ(text::caseFolded("\xC3\x89" "COLE"), "\xC3\xA9" "cole");  // the key is NFC
}

TEST(Text, CountsGraphemeClusters) {
  struct Case {
    std::string input;
    std::size_t count;
  };
  const std::vector<Case> cases = {
      {"", 0},
      {"abc", 3},
      {kDecomposedE, 1},
      {"a\xCC\x88\xCC\x81" "b", 2},                                             // stacked marks
      {"\r\n", 1},
      {"\n\r", 2},
      {"\xE4\xB8\xAD\xE6\x96\x87", 2},                                          // 中文
      {"\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8", 1},                              // jamo L V T
      {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 1},  // family (ZWJ)
      {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 1},                                  // skin tone modifier
      {"\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8", 2},  // two flags
      {"\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3\xF0\x9F\x87\xBA", 2},                  // a flag and a lone indicator
      {"a\xFF\xFE", 3},
  };
  for (const auto& [input, count] : cases) {
    EXPECT_EQ(text::graphemeCount(input), count) << ::testing::PrintToString(input);
  }
}

TEST(Text, GraphemePrefixNeverSplitsACluster) {
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9";  // man ZWJ woman: one cluster
  EXPECT_EQ(text::graphemePrefix("a" + family + "b", 2), "a" + family);
  EXPECT_EQ(text::graphemePrefix("a" + family + "b", 1), "a");
  EXPECT_EQ(text::graphemePrefix("abc", 0), "");
  EXPECT_EQ(text::graphemePrefix("abc", 5), "abc");
  EXPECT_EQ(text::graphemePrefix("\r\nx", 1), "\r\n");
}

TEST(Text, SplitsLines) {
  struct Case {
    std::string input;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb\rc\n", {"a", "b", "c"}},
      {"\n", {""}},
      {"\n\n", {"", ""}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\n\r", {"a", ""}},
      {"a\xE2\x80\xA8" "b", {"a\xE2\x80\xA8" "b"}},  // only CR and LF end lines
  };
  for (const auto& [input, lines] : cases) {
    EXPECT_EQ(text::splitLines(input), lines) << ::testing::PrintToString(input);
  }
}

TEST(Text, LettersAndDigitsInTheUnicodeSense) {
  for (const char32_t scalar : {U'a', U'Z', U'7', U'\u00E9', U'\u4E2D', U'\u0663', U'\u2167'}) {
    EXPECT_TRUE(text::isLetterOrDigit(scalar)) << std::hex << static_cast<unsigned>(scalar);
  }
  for (const char32_t scalar : {U'-', U'_', U' ', U'/', U'\u0301', U'\u3002', char32_t{0x110000}}) {
    EXPECT_FALSE(text::isLetterOrDigit(scalar)) << std::hex << static_cast<unsigned>(scalar);
  }
}

TEST(Text, ControlCharacters) {
  for (const char32_t scalar : {0x00, 0x09, 0x0A, 0x1F, 0x7F, 0x80, 0x85, 0x9F}) {
    EXPECT_TRUE(text::isControlCharacter(scalar)) << std::hex << static_cast<unsigned>(scalar);
  }
  for (const char32_t scalar : {0x20, 0x41, 0xA0, 0x200B, 0x2028, 0xFEFF, 0x110000}) {
    EXPECT_FALSE(text::isControlCharacter(scalar)) << std::hex << static_cast<unsigned>(scalar);
  }
}

}  // namespace
}  // namespace lumarc
