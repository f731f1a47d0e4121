/*
 * Runs parseSkillDocumentHeader over a table of whole documents, each paired with the header it
 * should give or with no header, which stands for a SkillLibraryError coded
 * LIBRARY_DOCUMENT_INVALID. Small builders make the expected values: header() for a document read
 * cleanly, noted() for one that was readable but earns the not-readable note. A single loop takes
 * the rows from headerCases() and checks whichever outcome the row asks for. A separate test pins
 * the size limit to the exact byte.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "LumarcCore/Library/SkillDocumentHeader.hpp"
#include "LumarcCore/Library/SkillHeaderYaml.hpp"
#include "LumarcCore/Library/SkillLibraryError.hpp"

namespace lumarc {
namespace {

// The label goes to SCOPED_TRACE, so a failing row is named in the output although all rows run
// through the same lines.
struct HeaderCase {
  const char* label;
  std::string document;
  std::optional<SkillDocumentHeader> expected;  // absent: LIBRARY_DOCUMENT_INVALID
};

// Leaving out the version means the key is absent, which is not the same as an empty one: a header
// with "version:" and nothing after it expects "" here, not nullopt.
SkillDocumentHeader header(std::string name, std::string description,
                           std::optional<std::string> version = std::nullopt) {
  // Aggregate initialisation goes by position, so a new or reordered member in SkillDocumentHeader
  // has to be followed here.
  return {std::move(name), std::move(description), std::move(version), {}};
}

// The same values read line by line, from a header that is not YAML (or sits behind a byte-order mark).
SkillDocumentHeader noted(SkillDocumentHeader read) {
  // Assigning the list replaces it, so exactly one note is expected however many lines had to be
  // skipped.
  read.notes = {std::string(skillHeaderNotReadable)};
  return read;
}

// Starts with the closing "---" line, so rows that append it spell out only the opening line and
// the keys. Rows about CRLF ends, a missing closing line or an empty body write their own endings
// instead.
const std::string body = "---\nBody text.\n";

// A header that fails as YAML may still be read line by line: with "name: n", an indented
// "description: hidden" and then "description: d", the indented line is skipped and the result is
// n and d with the note. That second reading does not rescue a repeated name or version, a missing
// name or description, or an empty one; those rows expect a refusal. Values come out trimmed even
// from blocks, so "|+" over "v" gives "v" without its line feed.
std::vector<HeaderCase> headerCases() {
  return {
      {"plain values", "---\nname: pdf\ndescription: Reads PDF.\nversion: 1.2\n" + body,
       header("pdf", "Reads PDF.", "1.2")},
      {"no version key", "---\nname: pdf\ndescription: d\n" + body, header("pdf", "d")},
      {"empty version is present", "---\nname: n\ndescription: d\nversion:\n" + body, header("n", "d", "")},
      {"values trimmed", "---\nname:   pdf  \ndescription: d  \n" + body, header("pdf", "d")},
      {"not YAML: other keys and colon-less lines ignored",
       "---\nlicense: MIT\nlicense: x\nplain line\nname: n\ndescription: d\n" + body, noted(header("n", "d"))},
      {"not YAML: indented key line skipped", "---\nname: n\n  description: hidden\ndescription: d\n" + body,
       noted(header("n", "d"))},
      {"space before the colon", "---\nname : n\ndescription: d\n" + body, header("n", "d")},
      {"key is case-sensitive", "---\nName: n\ndescription: d\n" + body, std::nullopt},
      {"duplicate name", "---\nname: a\nname: b\ndescription: d\n" + body, std::nullopt},
      {"duplicate version", "---\nname: a\ndescription: d\nversion: 1\nversion: 2\n" + body, std::nullopt},
      {"CRLF line ends", "---\r\nname: n\r\ndescription: d\r\nversion: 3\r\n---\r\nBody\r\n",
       header("n", "d", "3")},
      {"CRLF folded block",
       "---\r\ndescription: >\r\n  first\r\n  second\r\nname: n\r\n---\r\nBody\r\n",
       header("n", "first second")},
      {"CRLF literal block",
       "---\r\ndescription: |\r\n  first\r\n  second\r\nname: n\r\n---\r\nBody\r\n",
       header("n", "first\nsecond")},
      {"folded block", "---\nname: n\ndescription: >\n  first\n  second\n" + body,
       header("n", "first second")},
      {"literal block", "---\nname: n\ndescription: |\n  first\n  second\n" + body,
       header("n", "first\nsecond")},
      {"chomping signs", "---\nname: n\ndescription: >-\n  a\n\n  b\nversion: |+\n  v\n" + body,
       header("n", "a\nb", "v")},
      {"a plain value goes on on an indented line", "---\ndescription: |\n  one\nname: n\n  two\n" + body,
       header("n two", "one")},
      {"comments are not part of a value", "---\nname: n # the name\n# aside\ndescription: d\n" + body,
       header("n", "d")},
      {"empty folded block", "---\nname: n\ndescription: >\n" + body, std::nullopt},
      {"double-quoted with escapes", "---\nname: \"say \\\"hi\\\" \\u0041\"\ndescription: d\n" + body,
       header("say \"hi\" A", "d")},
      {"double-quoted newline escape trimmed", "---\nname: \"\\n n \\n\"\ndescription: d\n" + body,
       header("n", "d")},
      {"double-quoted followed by a comment", "---\nname: \"n\" # note\ndescription: d\n" + body,
       header("n", "d")},
      {"unterminated double quote", "---\nname: \"n\ndescription: d\n" + body, std::nullopt},
      {"single-quoted with doubled quote", "---\nname: 'it''s'\ndescription: d\n" + body,
       header("it's", "d")},
      {"missing closing line", "---\nname: n\ndescription: d\nBody\n", std::nullopt},
      {"only the opening line", "---", std::nullopt},
      {"empty document", "", std::nullopt},
      {"body of blank lines", "---\nname: n\ndescription: d\n---\n \n\t\n\n", std::nullopt},
      {"no body at all", "---\nname: n\ndescription: d\n---", std::nullopt},
      {"byte-order mark: read past it, with a note", "\xEF\xBB\xBF---\nname: n\ndescription: d\n" + body,
       noted(header("n", "d"))},
      {"byte-order mark before no header", "\xEF\xBB\xBF# title\n", std::nullopt},
      {"opening line with a trailing space", "--- \nname: n\ndescription: d\n" + body, std::nullopt},
      {"missing description", "---\nname: n\n" + body, std::nullopt},
      {"empty name", "---\nname:   \ndescription: d\n" + body, std::nullopt},
      {"quoted empty name", "---\nname: ''\ndescription: d\n" + body, std::nullopt},
      {"line separator U+2028 ends a line", "---\u2028name: n\u2028description: d\u2028---\u2028Body",
       header("n", "d")},
      {"invalid UTF-8", "---\nname: \xFF\ndescription: d\n" + body, std::nullopt},
  };
}

TEST(SkillDocumentHeaderTest, ParsesTheHeaderGrammar) {
  for (const HeaderCase& item : headerCases()) {
    SCOPED_TRACE(item.label);
    if (item.expected) {
      EXPECT_EQ(parseSkillDocumentHeader(item.document), *item.expected);
    } else {
      // Caught by hand because EXPECT_THROW would check the type but not the code. ADD_FAILURE
      // does not return from the test, so the rows after a wrongly accepted one still run.
      try {
        parseSkillDocumentHeader(item.document);
        ADD_FAILURE() << "accepted";
      } catch (const SkillLibraryError& error) {
        EXPECT_EQ(error.code(), "LIBRARY_DOCUMENT_INVALID");
      }
    }
  }
}

// The limit is inclusive: a document of exactly skillDocumentByteLimit bytes is read, and one byte
// more is refused.
TEST(SkillDocumentHeaderTest, SizeLimitIsCountedInUtf8Bytes) {
  const std::string head = "---\nname: n\ndescription: d\n---\n";
  // The head takes 31 bytes, so 2,097,121 bytes of "x" bring the document to the limit. The
  // padding is body text, which leaves the header valid and makes size the one thing that varies.
  std::string document = head + std::string(skillDocumentByteLimit - head.size(), 'x');
  // The size equals the constant by construction, so this line really pins the constant to 2 MiB;
  // changing the limit fails here first.
  ASSERT_EQ(document.size(), 2'097'152u);
  EXPECT_EQ(parseSkillDocumentHeader(document), header("n", "d"));
  document += "x";
  EXPECT_THROW(parseSkillDocumentHeader(document), SkillLibraryError);
}

}  // namespace
}  // namespace lumarc
