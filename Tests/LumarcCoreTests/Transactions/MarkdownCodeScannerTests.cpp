#include <gtest/gtest.h>

#include <string>

#include "LumarcCore/Transactions/ManagedBlocks.hpp"
#include "LumarcCore/Transactions/MarkdownCodeScanner.hpp"

namespace lumarc {
namespace {

// One character per line of the text: 'c' for code, '.' for any other line.
std::string codeLines(const std::string& text) {
  MarkdownCodeScanner scanner;
  std::string marks;
  const std::vector<std::string> lines = ManagedBlocks::splitLines(text);
  for (std::size_t index = 0; index < lines.size(); ++index)
    marks += scanner.isCode(lines[index], index) ? 'c' : '.';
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
  };
  for (const auto& expected : cases) {
    EXPECT_EQ(codeLines(expected.text), expected.marks) << expected.name;
  }
}

TEST(MarkdownCodeScanner, ReportsOnlyAFenceNoContainerHolds) {
  const struct {
    const char* name;
    std::string text;
    std::optional<std::size_t> line;
    std::string fence;
  } cases[] = {
      {"open at the end", "a\n\n~~~~ md\nx\n", 2, "~~~~"},
      {"closed", "```\nx\n```", std::nullopt, ""},
      {"held by a list item", "- ```\n  x", std::nullopt, ""},
      {"held by a quote", "> ```\n> x", std::nullopt, ""},
      {"indented code", "    x", std::nullopt, ""},
  };
  for (const auto& expected : cases) {
    MarkdownCodeScanner scanner;
    const std::vector<std::string> lines = ManagedBlocks::splitLines(expected.text);
    for (std::size_t index = 0; index < lines.size(); ++index) scanner.isCode(lines[index], index);
    const auto open = scanner.openFence();
    EXPECT_EQ(open ? std::optional(open->line) : std::nullopt, expected.line) << expected.name;
    EXPECT_EQ(open ? open->fence : "", expected.fence) << expected.name;
  }

  MarkdownCodeScanner scanner;
  scanner.isCode("```", 0);
  scanner.reset();
  EXPECT_FALSE(scanner.openFence());
  EXPECT_FALSE(scanner.isCode("x", 1));
}

}  // namespace
}  // namespace lumarc
