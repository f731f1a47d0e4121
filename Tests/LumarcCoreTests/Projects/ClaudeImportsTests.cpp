#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumarcCore/Projects/ClaudeImports.hpp"

// The imports Claude Code 2.1.328 follows, each row as the real program reads it (RealHostsRulesImportTable
// runs it on the same texts inside a project).

namespace lumarc {
namespace {

using Imports = std::vector<std::string>;

TEST(ClaudeImports, WhatCommonMarkCallsTextIsSearchedAndNothingElse) {
  struct Row {
    const char* title;
    std::string text;
    Imports imports;
  };
  const std::vector<Row> rows = {
      {"a line of its own", "Use tabs.\n@AGENTS.md\n", {"AGENTS.md"}},
      {"inside a sentence", "See @AGENTS.md for more.\n", {"AGENTS.md"}},
      {"the fragment is dropped", "Use tabs.\n@AGENTS.md#team-rules\n", {"AGENTS.md"}},
      {"after an ideographic space", "团队规则见\u3000@AGENTS.md\n", {"AGENTS.md"}},
      {"after a no-break space", "see\u00A0@AGENTS.md\n", {"AGENTS.md"}},
      {"not after a letter", "mail@AGENTS.md\n", {}},
      {"an escaped space stays in the path", "@my\\ notes.md\n", {"my notes.md"}},
      {"./, ~/ and absolute paths", "@./a.md @~/b.md @/c/d.md @/\n", {"./a.md", "~/b.md", "/c/d.md"}},
      {"not a name of symbols", "@#tag @(x) @@AGENTS.md\n", {}},
      {"in a list item and a block quote", "- @a.md\n\n> @b.md\n", {"a.md", "b.md"}},
      {"in emphasis", "Read **@AGENTS.md** first.\n", {"AGENTS.md"}},
      {"right after a link", "Use [x](y)@AGENTS.md here\n", {"AGENTS.md"}},
      {"not after a lone star", "Use*@AGENTS.md here\n", {}},
      {"not an escaped @", "Use \\@AGENTS.md here\n", {}},
      {"after an escaped backslash", "Use \\\\@AGENTS.md here\n", {"AGENTS.md"}},
      {"not after a character reference", "Use&nbsp;@AGENTS.md or &#64;AGENTS.md\n", {}},
      {"an ampersand in the path", "See @R&D.md\n", {"R&D.md"}},
      {"not in a code span", "Use `@AGENTS.md` here.\n", {}},
      {"not in a fenced code block", "Use tabs.\n\n```\n@AGENTS.md\n```\n", {}},
      {"not in four backticks holding three", "Use tabs.\n\n````\n```\n@AGENTS.md\n````\n", {}},
      {"not in an indented line after a closed ~~~ fence", "Use tabs.\n\n~~~\nx\n~~~\n    @AGENTS.md\n", {}},
      {"not in an indented line after a one-line comment",
       "Use tabs.\n\n<!-- note -->\n    @AGENTS.md\n",
       {}},
      {"an indented line under a paragraph goes on with it", "Use tabs.\n    @AGENTS.md\n", {"AGENTS.md"}},
      {"not in a <details> block", "Use tabs.\n\n<details>\n@AGENTS.md\n</details>\n", {}},
      {"not in a comment", "Use tabs.\n<!-- @AGENTS.md -->\n", {}},
      {"on the line after a comment", "<!-- later -->\n@AGENTS.md\n", {"AGENTS.md"}},
      {"after a comment, past a blank line", "<!-- later -->\n\n@AGENTS.md\n", {"AGENTS.md"}},
      {"not in a comment at a line's end", "Use tabs. <!-- later: @AGENTS.md -->\n", {}},
      {"not in front matter", "---\nsee: @AGENTS.md\n---\nUse tabs.\n", {}},
      {"after front matter", "---\ntitle: x\n---\n@AGENTS.md\n", {"AGENTS.md"}},
      {"a rule line that only looks like front matter", "Use tabs.\n---\n@AGENTS.md\n", {"AGENTS.md"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    EXPECT_EQ(ClaudeImports::imports(row.text), row.imports);
  }
}

TEST(ClaudeImports, OnlyTextFilesAreReadThroughAnImportAndPathsMakeARulesFileWaitForItsFiles) {
  EXPECT_TRUE(ClaudeImports::readableByImport("AGENTS.md"));
  EXPECT_TRUE(ClaudeImports::readableByImport("NOTES"));
  EXPECT_TRUE(ClaudeImports::readableByImport("docs/RULES.MD"));
  EXPECT_TRUE(ClaudeImports::readableByImport(".editorconfig"));
  EXPECT_FALSE(ClaudeImports::readableByImport("logo.png"));
  EXPECT_FALSE(ClaudeImports::readableByImport("rules.pdf"));

  EXPECT_FALSE(ClaudeImports::readOnlyForPaths("Use tabs.\n"));
  EXPECT_TRUE(ClaudeImports::readOnlyForPaths("---\npaths:\n  - src/**\n---\nUse tabs.\n"));
  EXPECT_TRUE(ClaudeImports::readOnlyForPaths("---\npaths: [\"src/**\", \"lib\"]\n---\nUse tabs.\n"));
  EXPECT_FALSE(ClaudeImports::readOnlyForPaths("---\npaths: \"**\"\n---\nUse tabs.\n"));
  EXPECT_FALSE(ClaudeImports::readOnlyForPaths("---\ndescription: x\n---\nUse tabs.\n"));
}

}  // namespace
}  // namespace lumarc
