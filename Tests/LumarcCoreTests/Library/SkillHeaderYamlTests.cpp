/*
 * Checks the steps from document text to header fields. prepareSkillDocument removes a byte-order
 * mark and turns CRLF into LF, skillHeaderText cuts out the lines between the two "---" lines, and
 * readSkillHeaderYaml turns such lines into four optional fields or gives nullopt for the header
 * as a whole. The cases keep two kinds of nothing apart: an absent field or header is nullopt, an
 * empty one is "". Inputs for the depth and size checks are built from the declared limits, so
 * they move with them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Library/SkillHeaderYaml.hpp"

namespace lumarc {
namespace {

// A row that leaves out version or license demands that the field be absent, since the default is
// nullopt and not an empty string.
SkillHeaderFields fields(std::optional<std::string> name, std::optional<std::string> description,
                         std::optional<std::string> version = std::nullopt,
                         std::optional<std::string> license = std::nullopt) {
  return {std::move(name), std::move(description), std::move(version), std::move(license)};
}

// What both hosts read of the three values, where the old line reader showed something else.
TEST(SkillHeaderYamlTest, ReadsTheValuesAsTheHostsRead) {
  struct Row {
    const char* label;
    std::string header;
    SkillHeaderFields expected;
  };
  // Scalars keep their written text: version 1.10 stays "1.10" and does not become the number 1.1,
  // while "~", "null" and nothing at all each give "". The anchor in "license: &l MIT" is dropped
  // from the value and does no harm, because it is the use of an alias that gets a header refused.
  const std::vector<Row> rows = {
      {"folded block", "name: n\ndescription: >\n  Reads and fills\n  PDF forms.\n",
       fields("n", "Reads and fills PDF forms.")},
      {"literal block", "name: n\ndescription: |\n  one\n  two\n", fields("n", "one\ntwo")},
      {"stripped folded block with a blank line", "description: >-\n  a\n\n  b\nname: n\n", fields("n", "a\nb")},
      {"single quotes doubled", "name: 'it''s'\ndescription: d\n", fields("it's", "d")},
      {"double-quoted escapes", "name: \"say \\\"hi\\\" \\u00e9 \\x41\"\ndescription: d\n",
       fields("say \"hi\" \xC3\xA9 A", "d")},
      {"plain value continued on the next line", "name: n\ndescription: first\n  second\n",
       fields("n", "first second")},
      {"comment after a value", "name: n # the name\ndescription: d\n# a whole comment line\n", fields("n", "d")},
      {"null and empty", "name: ~\ndescription:\nversion: null\n", fields("", "", "")},
      {"numbers are text", "name: 42\ndescription: d\nversion: 1.10\n", fields("42", "d", "1.10")},
      {"other keys, lists and anchors left alone",
       "license: &l MIT\nmetadata:\n  tags: [a, b]\n  nested: {x: {y: 1}}\nname: n\ndescription: d\n",
       fields("n", "d", std::nullopt, "MIT")},
      {"only a licence", "license: MIT\n", fields(std::nullopt, std::nullopt, std::nullopt, "MIT")},
      {"empty header", "", fields(std::nullopt, std::nullopt)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Comparing optionals lets a refused header show up as an ordinary mismatch, with no empty
    // optional to dereference.
    EXPECT_EQ(readSkillHeaderYaml(row.header), std::optional<SkillHeaderFields>(row.expected));
  }
}

// One bad part costs the whole header: with "description: [a, b]" the readable name is not
// returned either. Callers therefore get all fields or nullopt, never a partial reading.
TEST(SkillHeaderYamlTest, RefusesWhatIsNotAHeaderMapping) {
  const std::vector<std::pair<const char*, std::string>> rows = {
      {"colon inside a plain value", "name: n\ndescription: with: colon\n"},
      {"a line without a key", "name: n\nplain line\ndescription: d\n"},
      {"one scalar", "just text\n"},
      {"a list", "- name: n\n"},
      {"name twice", "name: a\nname: b\ndescription: d\n"},
      {"description is a list", "name: n\ndescription: [a, b]\n"},
      {"name is a mapping", "name:\n  first: n\ndescription: d\n"},
      {"alias", "x: &a n\nname: *a\ndescription: d\n"},
      {"two documents", "name: n\ndescription: d\n...\n---\nname: m\n"},
  };
  for (const auto& [label, header] : rows) {
    SCOPED_TRACE(label);
    EXPECT_EQ(readSkillHeaderYaml(header), std::nullopt);
  }
}

// Outside input: nesting, aliases and size are refused before they cost much.
TEST(SkillHeaderYamlTest, HostileHeadersAreRefusedCheaply) {
  // The brackets hang on the unrelated key x, so name and description stay valid and only the
  // depth can cause a refusal. For depth 2 the last line is "x: [[]]".
  const auto nested = [](std::size_t depth) {
    return "name: n\ndescription: d\nx: " + std::string(depth, '[') + std::string(depth, ']') + "\n";
  };
  // The header mapping takes up one level itself, so limit - 1 brackets are the deepest that pass
  // and limit brackets are one too many.
  EXPECT_NE(readSkillHeaderYaml(nested(skillHeaderYamlDepthLimit - 1)), std::nullopt);
  EXPECT_EQ(readSkillHeaderYaml(nested(skillHeaderYamlDepthLimit)), std::nullopt);
  // Deep enough to overflow a recursive parser's stack, yet within the size bound: stopped at the limit.
  EXPECT_EQ(readSkillHeaderYaml(nested(30'000)), std::nullopt);

  std::string indented = "name: n\ndescription: d\nx:\n";
  // The same bound for nesting by indentation: each "k:" sits one space deeper than the line
  // before and so becomes its child, going past the limit without a single bracket.
  for (std::size_t level = 1; level <= skillHeaderYamlDepthLimit + 1; ++level) {
    indented += std::string(level, ' ') + "k:\n";
  }
  EXPECT_EQ(readSkillHeaderYaml(indented), std::nullopt);

  // A billion laughs: the first alias ends the reading.
  std::string laughs = "name: n\ndescription: d\na0: &a0 [lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
  // Each level lists the previous one nine times, so a0 holds 9 strings, a1 stands for 81, and a9
  // would expand to 9^10, about 3.5 billion.
  for (int level = 1; level < 10; ++level) {
    const std::string previous = "*a" + std::to_string(level - 1);
    laughs += "a" + std::to_string(level) + ": &a" + std::to_string(level) + " [" + previous;
    for (int copy = 1; copy < 9; ++copy) laughs += ", " + previous;
    laughs += "]\n";
  }
  // steady_clock cannot jump when the system time is changed, so the bound measures elapsed time
  // only.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(readSkillHeaderYaml(laughs), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

  const std::string head = "name: n\ndescription: ";
  // The 1 taken off makes room for the final line feed, which brings the header to exactly
  // skillHeaderYamlByteLimit bytes.
  std::string large = head + std::string(skillHeaderYamlByteLimit - head.size() - 1, 'x') + "\n";
  EXPECT_NE(readSkillHeaderYaml(large), std::nullopt);
  // One more "x" at the start of the value makes limit + 1 bytes while the YAML stays valid.
  large.insert(head.size(), "x");
  EXPECT_EQ(readSkillHeaderYaml(large), std::nullopt);
}

TEST(SkillHeaderYamlTest, PreparesTheDocumentAndCutsTheHeader) {
  const PreparedSkillDocument marked = prepareSkillDocument("\xEF\xBB\xBF---\r\nname: n\r\n---\r\nBody\r\n");
  EXPECT_TRUE(marked.hadByteOrderMark);
  EXPECT_EQ(marked.text, "---\nname: n\n---\nBody\n");
  EXPECT_FALSE(prepareSkillDocument("---\rname: n\n").hadByteOrderMark);
  // Carriage returns without a line feed come through unchanged, whereas each "\r\n" pair above
  // became "\n".
  EXPECT_EQ(prepareSkillDocument("a\r\rb").text, "a\r\rb");

  // Spaces around the closing "---" are tolerated. The cut leaves out both marker lines but keeps
  // the line feed of the last header line.
  EXPECT_EQ(skillHeaderText("---\nname: n\ndescription: d\n  ---  \nBody\n"), "name: n\ndescription: d\n");
  // Both lines present with nothing between them is an empty header, not a missing one.
  EXPECT_EQ(skillHeaderText("---\n---\n"), "");
  EXPECT_EQ(skillHeaderText("---\nname: n\n"), std::nullopt);
  // The opening line has to be the very first; a single blank line ahead of it means there is no
  // header.
  EXPECT_EQ(skillHeaderText("\n---\nname: n\n---\n"), std::nullopt);
  EXPECT_EQ(skillHeaderText("# title\n"), std::nullopt);
}

}  // namespace
}  // namespace lumarc
