/*
 * Checks which lines of a Markdown text count as code, which block is still open at its end, and
 * which lines begin a block of the document itself. Texts are split into lines by ManagedBlocks,
 * handed to a scanner and asked about by zero-based line index; the answers are written as one
 * character per line, so a whole text is compared as a short string. The tables cover fences,
 * indentation, lists, quotes and HTML blocks. The last test crosses the window limit of the reader
 * and the size bound at which construction fails.
 */
#include <gtest/gtest.h>

#include <string>

#include "LumarcCore/Transactions/ManagedBlocks.hpp"
#include "LumarcCore/Transactions/MarkdownCodeScanner.hpp"
#include "LumarcCore/Support/PlatformError.hpp"

namespace lumarc {
namespace {

// One character per line of the text: 'c' for code (or a later line of an HTML block), '.' for any other line.
std::string codeLines(const std::string& text) {
  const std::vector<std::string> lines = ManagedBlocks::splitLines(text);
  MarkdownCodeScanner scanner(lines);
  std::string marks;
  // One mark is added for each line, so a wrong number of lines shows up as a length difference.
  for (std::size_t index = 0; index < lines.size(); ++index) marks += scanner.isCode(index) ? 'c' : '.';
  return marks;
}

TEST(MarkdownCodeScanner, FindsCodeAsCommonMarkDoes) {
  const struct {
    const char* name;
    std::string text;
    std::string marks;
  } cases[] = {
      // ---- fenced code ----
      {"backtick fence", "a\n```\nx\n```\nb", ".ccc."},
      {"tilde fence with an info string", "~~~ md\nx\n~~~\nb", "ccc."},
      {"closed only by a bare fence of its mark, at least as long", "````\n```\n~~~~\n```` x\n````\nb",
       "ccccc."},
      {"a closing fence may be indented three spaces, not four", "```\nx\n    ```\n   ```\nb", "cccc."},
      {"an unclosed fence runs to the end", "a\n```\nx\n\n<!-- y -->", ".cccc"},
      {"a backtick run with a backtick after it is no fence", "``` a ` b\nx", ".."},
      {"a fence four spaces in is indented code", "    ```\n    x\nb", "cc."},
      {"a fence interrupts a paragraph", "para\n```\nx\n```", ".ccc"},
      {"carriage returns end lines only", "```\r\nx\r\n```\r\nb\r", "ccc."},
      // ---- indented code ----
      {"four spaces after a blank line", "a\n\n    x\n\n    y\nb", "..ccc."},
      {"a tab counts to column four", "a\n\n\tx\n  \ty\nb", "..cc."},
      {"a tab-indented fence is indented code", "a\n\n\t```\n\tx\n\t```\nb", "..ccc."},
      {"indented code cannot interrupt a paragraph", "para\n    x\n\tx", "..."},
      {"after a heading it can start", "# Title\n    x", ".c"},
      {"a setext underline ends the paragraph", "Title\n---\n    x", "..c"},
      // ---- list items ----
      {"a fence in a bullet item", "- a\n\n  ```\n  x\n  ```\n- b", "..ccc."},
      {"a fence four spaces into an ordered item", "1. Run:\n    ```\n    x\n    ```\nb", ".ccc."},
      {"an item's fence ends with the item", "- ```\n  x\nb\n```", "cc.c"},
      {"a nested item's fence", "- a\n  - b\n    ```\n    x\n  c", "..cc."},
      {"indented code in an item starts four columns past its text", "- a\n\n     x\n\n      y", "....c"},
      {"a wide gap after the marker starts indented code", "-     x\n  y", "c."},
      {"a lazy line continues the item's paragraph", "- a\nb\n    c", "..."},
      {"a list marker without a space is text", "-x\n\n    y", "..c"},
      {"an ordered item not at one does not interrupt a paragraph", "a\n2. ```\nx", "..."},
      {"nor does an empty item", "a\n*\n    x", "..."},
      {"a dash under a paragraph makes it a heading", "a\n-\n    x", "..c"},
      // ---- block quotes ----
      {"a fence in a quote ends with the quote", "> ```\n> x\nb\n```", "cc.c"},
      {"a paragraph in a quote goes on lazily", "> a\nb\n    c", "..."},
      {"indented code in a quote", "> a\n>\n>     x", "..c"},
      {"a quote in an item", "- > ```\n  > x\n  b", "cc."},
      // ---- other blocks ----
      {"a thematic break is no list item", "* * *\n    x", ".c"},
      // ---- HTML blocks: their later lines are the user's raw HTML, with no code inside ----
      {"a one-line comment ends its block: indented code may follow", "<!-- x -->\n    y", ".c"},
      {"a comment runs to the line that ends it", "<!--\n<!-- y -->\nz", ".c."},
      {"a details block runs to a blank line, fences inside are HTML", "<details>\n```md\nx\n</details>\nafter\n\nz",
       ".cccc.."},
      {"after the blank line that ends it, indented code", "<div>\na\n\n    x", ".c.c"},
      {"a pre block ends on its closing tag, not at a blank line", "<pre>\n\n    x\n</pre>\n    y", ".cccc"},
      {"an HTML block cannot hold a fence", "<div>\n```\n\nb", ".c.."},
      {"an inline tag alone does not interrupt a paragraph", "a\n<span>\n    b", "..."},
      // ---- list items as CommonMark ends them ----
      {"an empty item followed by a blank line ends there", "1.\n\n    x", "..c"},
      {"an empty bullet item too", "-\n\n  ```\n  x", "..cc"},
      {"a line that does not continue a quote may start a list", "> a\n- ```\n  x", ".cc"},
      {"carriage returns inside a line do not end it", "a\r\r\n\n    x\r", "..c"},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's name
  // tells which text was misread.
  for (const auto& expected : cases) {
    EXPECT_EQ(codeLines(expected.text), expected.marks) << expected.name;
  }
}

// A fenced code block, or an HTML block of types 1-5, that runs to the end of the text unheld: "line|opening|
// closing" ("html" before it for an HTML block), "" for none.
TEST(MarkdownCodeScanner, ReportsOnlyABlockNoContainerHoldsOpenAtTheEnd) {
  const struct {
    const char* name;
    std::string text;
    std::string open;
  } cases[] = {
      {"open at the end", "a\n\n~~~~ md\nx\n", "2|~~~~|~~~~"},
      {"closed", "```\nx\n```", ""},
      {"held by a list item", "- ```\n  x", ""},
      {"held by a quote", "> ```\n> x", ""},
      {"indented code", "    x", ""},
      {"a pre block", "a\n\n<pre>\nx\n\ny\n", "html 2|<pre|</pre>"},
      {"a pre block with attributes, in capitals", "<PRE class=\"x\">\nx", "html 0|<PRE|</pre>"},
      {"ended by any raw-text end tag", "<pre>\nx </SCRIPT> y\nz", ""},
      {"a script block", "<script>\nx", "html 0|<script|</script>"},
      {"a style block", "<style\nx", "html 0|<style|</style>"},
      {"a textarea block", "<textarea>\n\nx", "html 0|<textarea|</textarea>"},
      {"a comment", "a\n\n<!-- draft\n\nold text\r", "html 2|<!--|-->"},
      {"a one-line comment", "<!-- x -->\nb", ""},
      {"a comment ended later", "<!--\nx\n-->\nb", ""},
      {"a processing instruction", "<?php\nx", "html 0|<?|?>"},
      {"a declaration", "<!DOCTYPE html\nx", "html 0|<!DOCTYPE|>"},
      {"character data", "<![CDATA[\nx", "html 0|<![CDATA[|]]>"},
      {"a div ends at a blank line", "<div>\nx", ""},
      {"a tag that only begins like pre", "<prefix>\nx", ""},
      {"a pre held by a list item", "- <pre>\n  x\n\nafter", ""},
  };
  for (const auto& expected : cases) {
    const std::vector<std::string> lines = ManagedBlocks::splitLines(expected.text);
    MarkdownCodeScanner scanner(lines);
    const auto open = scanner.openBlock();
    // The optional result is flattened into the table's text form, so no block and a wrong block
    // fail through the same comparison.
    const std::string shown =
        open ? (open->html ? "html " : "") + std::to_string(open->line) + "|" + open->opening + "|" + open->closing
             : "";
    EXPECT_EQ(shown, expected.open) << expected.name;
  }

  const std::vector<std::string> lines = {"```", "x"};
  MarkdownCodeScanner scanner(lines);
  EXPECT_TRUE(scanner.isCode(0));
  scanner.reset(1);
  EXPECT_FALSE(scanner.openBlock());
  EXPECT_FALSE(scanner.isCode(1));
}

// Whether the document itself holds the block a line begins, as cmark's nodes give it: a marker line inside a
// list item is the item's.
TEST(MarkdownCodeScanner, TellsWhichLinesBeginABlockOfTheDocument) {
  const std::vector<std::string> lines =
      ManagedBlocks::splitLines("<!-- a -->\n- item\n\n  <!-- b -->\n  text\n<!-- c -->\n> <!-- d -->");
  MarkdownCodeScanner scanner(lines);
  std::string marks;
  for (std::size_t index = 0; index < lines.size(); ++index) marks += scanner.beginsTopLevelBlock(index) ? 't' : '.';
  EXPECT_EQ(marks, "tt...tt");
}

// The text is read in windows from the reading point; a line's reading must not depend on where a window ends,
// and a text past the bound is refused rather than parsed.
TEST(MarkdownCodeScanner, ReadsLongTextsInWindowsAndRefusesHugeOnes) {
  std::vector<std::string> lines;
  for (int index = 0; index < 300; ++index) lines.push_back("para " + std::to_string(index));
  // The eight lines added here take indices 300 to 307: the fence pair is on 301 and 303, the
  // indented code on 305, and the fence that stays open on 307.
  lines.insert(lines.end(), {"", "```", "x", "```", "", "    code", "tail", "~~~~ md"});
  for (int index = 0; index < 1000; ++index) lines.push_back("    in the open fence");
  MarkdownCodeScanner scanner(lines);
  std::string marks;
  for (std::size_t index = 295; index < 310; ++index) marks += scanner.isCode(index) ? 'c' : '.';
  EXPECT_EQ(marks, "......ccc.c.ccc");
  // The last line is a thousand lines below the opening fence and must still be read as part of
  // it.
  EXPECT_TRUE(scanner.isCode(lines.size() - 1));
  const auto open = scanner.openBlock();
  // A fatal check, because the lines below dereference the result.
  ASSERT_TRUE(open);
  EXPECT_EQ(open->line, 307u);
  EXPECT_EQ(open->opening, "~~~~");

  // Either line alone is within the bound, so the refusal has to come from their total.
  const std::vector<std::string> huge(2, std::string(MarkdownCodeScanner::kTextByteLimit / 2, 'a'));
  // The braces create a temporary object. With parentheses the statement would declare a new
  // variable called huge instead. The throw comes from construction, before a line is asked about.
  EXPECT_THROW(MarkdownCodeScanner{huge}, PlatformError);
}

}  // namespace
}  // namespace lumarc
