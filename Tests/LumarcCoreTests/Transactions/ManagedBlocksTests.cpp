#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "LumarcCore/Transactions/ManagedBlocks.hpp"

namespace lumarc {
namespace {

const std::string B = "<!-- lumarc:begin id=project-rules schema=1 -->";
const std::string E = "<!-- lumarc:end id=project-rules -->";
const std::string B2 = "<!-- lumarc:begin id=project-rules schema=2 -->";
const std::string OB = "<!-- lumarc:begin id=other schema=1 -->";
const std::string OE = "<!-- lumarc:end id=other -->";

enum class Op { extract, upsert, remove };

struct Row {
  const char* name;
  Op op;
  std::string original;
  std::string body;  // upsert only
  // Success: the new content (for extract: the body, or "<none>"), changed, wasInserted.
  std::string expected;
  bool changed = false;
  bool wasInserted = false;
  // Failure: the code and the message.
  std::string errorCode = {};
  std::string errorMessage = {};
};

TEST(ManagedBlocks, EditsAndRefusals) {
  const std::string user = "# 项目说明\r\n  keep  trailing  \r\n<!-- LUMARC:begin id=project-rules schema=1 -->\n";
  const Row rows[] = {
      // ---- insert ----
      {"insert into empty text", Op::upsert, "", "rules", B + "\nrules\n" + E, true, true},
      {"insert after a line without newline", Op::upsert, "intro", "r", "intro\n" + B + "\nr\n" + E, true,
       true},
      {"insert after a line with newline", Op::upsert, "intro\n", "r", "intro\n" + B + "\nr\n" + E, true,
       true},
      {"insert keeps user text byte for byte, in its line end", Op::upsert, user, "r",
       user + B + "\r\nr\r\n" + E, true, true},
      {"insert empty body", Op::upsert, "", "", B + "\n\n" + E, true, true},
      {"insert body with final newline", Op::upsert, "", "a\n", B + "\na\n\n" + E, true, true},
      {"insert beside another block", Op::upsert, OB + "\nx\n" + OE, "r",
       OB + "\nx\n" + OE + "\n" + B + "\nr\n" + E, true, true},
      // ---- replace ----
      {"replace body", Op::upsert, "a\n" + B + "\nold\n" + E + "\nz\n", "new\nlines",
       "a\n" + B + "\nnew\nlines\n" + E + "\nz\n", true, false},
      {"same upsert again is unchanged", Op::upsert, "a\n" + B + "\nr\n" + E, "r", "a\n" + B + "\nr\n" + E,
       false, false},
      {"indented and CR markers become canonical, CRs stay", Op::upsert,
       "top\r\n  " + B + "\r\nold\r\n\t" + E + "  \r\nbottom\r\n", "new",
       "top\r\n" + B + "\r\nnew\r\n" + E + "\r\nbottom\r\n", true, false},
      {"an LF block in a CRLF file stays LF", Op::upsert, "top\r\n" + B + "\nold\n" + E + "\r\n", "new",
       "top\r\n" + B + "\nnew\n" + E + "\r\n", true, false},
      {"other schema number is rewritten", Op::upsert, B2 + "\nr\n" + E, "r", B + "\nr\n" + E, true, false},
      {"only the named block is replaced", Op::upsert, OB + "\nx\n" + OE + "\n" + B + "\ny\n" + E + "\n", "z",
       OB + "\nx\n" + OE + "\n" + B + "\nz\n" + E + "\n", true, false},
      // ---- extract ----
      {"extract body", Op::extract, "a\n" + B + "\n line 1\n\nline 3 \n" + E + "\n", "",
       " line 1\n\nline 3 "},
      {"extract empty block", Op::extract, B + "\n" + E, "", ""},
      {"extract finds another schema", Op::extract, B2 + "\nr\n" + E, "", "r"},
      {"extract absent block", Op::extract, OB + "\nx\n" + OE, "", "<none>"},
      // ---- remove ----
      {"remove keeps the blank before, drops the blank after", Op::remove,
       "text\n\n" + B + "\nr\n" + E + "\n", "", "text\n", true, false},
      {"remove drops the blank before when none follows", Op::remove, "text\n\n" + B + "\nr\n" + E, "",
       "text", true, false},
      {"remove at the end of a CRLF text takes the whole line break", Op::remove,
       "text\r\n" + B + "\r\nr\r\n" + E + "\r\n", "", "text", true, false},
      {"remove keeps text after", Op::remove, "a\n" + B + "\nr\n" + E + "\nb\n", "", "a\nb\n", true, false},
      {"remove of the whole text", Op::remove, B + "\nr\n" + E, "", "", true, false},
      {"remove of the whole text with blanks around", Op::remove, "\n \n" + B + "\nr\n" + E + "\n\n", "", "",
       true, false},
      {"remove absent block", Op::remove, "a\n" + OB + "\nx\n" + OE + "\n", "",
       "a\n" + OB + "\nx\n" + OE + "\n", false, false},
      // ---- marker-like text is ordinary text ----
      {"begin without schema is text", Op::upsert, "<!-- lumarc:begin id=project-rules -->\n", "r",
       "<!-- lumarc:begin id=project-rules -->\n" + B + "\nr\n" + E, true, true},
      {"other letter case is text", Op::extract, user, "", "<none>"},
      // ---- fenced code blocks: markers inside are the user's text ----
      {"markers in a backtick fence are text", Op::upsert,
       "intro\n```md\n" + B + "\nexample\n" + E + "\n```\n", "r",
       "intro\n```md\n" + B + "\nexample\n" + E + "\n```\n" + B + "\nr\n" + E, true, true},
      {"markers in a tilde fence are text", Op::extract, "~~~\n" + B + "\nexample\n" + E + "\n~~~", "",
       "<none>"},
      {"the real block after a documented one", Op::extract,
       "```\n" + B + "\nexample\n" + E + "\n```\n" + B + "\nreal\n" + E + "\n", "", "real"},
      {"a fence closes only with its own kind and length", Op::extract,
       "````\n```\n~~~\n" + B + "\nexample\n" + E + "\n````\n", "", "<none>"},
      {"damaged markers in a fence are text", Op::upsert, "  ```\n" + E + "\n" + OB + "\n  ```\n", "r",
       "  ```\n" + E + "\n" + OB + "\n  ```\n" + B + "\nr\n" + E, true, true},
      {"a fence that never closes runs to the end", Op::extract, "```\n" + B + "\nr\n" + E, "", "<none>"},
      {"markers in indented code are text", Op::extract, "x\n\n    " + B + "\n    r\n    " + E, "", "<none>"},
      {"indented markers under a paragraph are live", Op::extract, "x\n    " + B + "\n    r\n    " + E, "",
       "    r"},
      {"an end marker followed directly by text still ends its block", Op::extract, B + "\nr\n" + E + " x",
       "", "r"},
      {"a CRLF block reads without its CRs", Op::extract, B + "\r\na\r\n\r\nb\r\n" + E + "\r\n", "",
       "a\n\nb"},
      {"a block with one LF body line reads as it stands", Op::extract, B + "\r\na\r\nb\n" + E, "", "a\r\nb"},
      {"a fence inside the block does not hide its end", Op::remove, "a\n" + B + "\n```\n" + E + "\n```\nb",
       "", "a\n```\nb", true, false},
      {"replacing a block after a fence", Op::upsert,
       "```\n" + B + "\nx\n" + E + "\n```\n" + B + "\nold\n" + E, "new",
       "```\n" + B + "\nx\n" + E + "\n```\n" + B + "\nnew\n" + E, true, false},
      // ---- refusals ----
      {"body with an end marker", Op::upsert, "", E, "", false, false, "MANAGED_BLOCK_NESTED",
       "受管块正文不能包含受管标记。"},
      {"body naming lumarc:begin, even on damaged text", Op::upsert, E, "see lumarc:begin", "", false, false,
       "MANAGED_BLOCK_NESTED", "受管块正文不能包含受管标记。"},
      {"end without begin", Op::extract, "x\n" + E, "", "", false, false, "MANAGED_BLOCK_UNBALANCED",
       "第 2 行：受管块 project-rules 出现没有起始标记的结束标记。"},
      {"begin without schema leaves its end unbalanced", Op::remove,
       "<!-- lumarc:begin id=project-rules -->\n" + E, "", "", false, false, "MANAGED_BLOCK_UNBALANCED",
       "第 2 行：受管块 project-rules 出现没有起始标记的结束标记。"},
      {"nested begin names the inner id", Op::upsert, B + "\n" + OB + "\n" + OE + "\n" + E, "r", "", false,
       false, "MANAGED_BLOCK_NESTED", "第 2 行：受管块 other 出现嵌套起始标记。"},
      {"duplicate block", Op::extract, B + "\n" + E + "\n" + B + "\n" + E, "", "", false, false,
       "MANAGED_BLOCK_DUPLICATE", "第 3 行：受管块 project-rules 出现重复起始标记。"},
      {"unterminated block", Op::upsert, "a\n" + B + "\nr\n", "r", "", false, false,
       "MANAGED_BLOCK_MISSING_END", "第 2 行：受管块 project-rules 缺少结束标记。"},
      {"text before an end marker makes its line text", Op::extract, B + "\nr\nx " + E, "", "", false, false,
       "MANAGED_BLOCK_MISSING_END", "第 1 行：受管块 project-rules 缺少结束标记。"},
      {"mismatched end", Op::upsert, B + "\nr\n" + OE, "r", "", false, false, "MANAGED_BLOCK_MISMATCH",
       "第 3 行：受管块结束标记不匹配：需要 project-rules，实际是 other。"},
      {"damage in another block fails remove of an absent id", Op::remove, OB + "\nx\n", "", "", false, false,
       "MANAGED_BLOCK_MISSING_END", "第 1 行：受管块 other 缺少结束标记。"},
      {"damage in another block fails extract", Op::extract, B + "\nr\n" + E + "\n" + OE, "", "", false,
       false, "MANAGED_BLOCK_UNBALANCED", "第 4 行：受管块 other 出现没有起始标记的结束标记。"},
  };

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      switch (row.op) {
        case Op::extract: {
          const auto body = ManagedBlocks::extract(row.original, "project-rules", 1);
          EXPECT_EQ(body.value_or("<none>"), row.expected);
          break;
        }
        case Op::upsert:
          EXPECT_EQ(ManagedBlocks::upsert(row.original, "project-rules", row.body, 1),
                    (ManagedBlockChange{row.expected, row.changed, row.wasInserted}));
          break;
        case Op::remove:
          EXPECT_EQ(ManagedBlocks::remove(row.original, "project-rules", 1),
                    (ManagedBlockChange{row.expected, row.changed, row.wasInserted}));
          break;
      }
      EXPECT_TRUE(row.errorCode.empty()) << "expected " << row.errorCode;
    } catch (const ManagedBlockError& error) {
      EXPECT_EQ(error.code(), row.errorCode);
      EXPECT_EQ(error.what(), row.errorMessage);
    }
  }
}

// Every write into a user's text must read back: the block is found where it was written, with its body,
// and the user's Markdown code (marker examples included) stays theirs - or the write is refused.
TEST(ManagedBlocks, EveryWriteReadsBackWhateverCodeTheUserLeft) {
  const std::string example = B + "\nexample\n" + E;
  const struct {
    const char* name;
    std::string text;
  } userTexts[] = {
      {"unclosed fence", "notes\n```\nsnippet"},
      {"unclosed fence holding a marker example", "notes\n~~~md\n" + example + "\n"},
      {"indented code holding a marker example", "Example:\n\n    " + B + "\n    example\n    " + E + "\n"},
      {"list-item fence holding a marker example",
       "1. Run:\n    ```\n    " + B + "\n    x\n    " + E + "\n    ```\n"},
      {"list-item fence left open", "- step\n  ```sh\n  make"},
      {"tab fence holding a marker example", "Example:\n\n\t```\n\t" + B + "\n\t" + E + "\n\t```"},
      {"CRLF", "# Mine\r\nline\r\n"},
      {"CRLF unclosed fence", "# Mine\r\n```\r\ncode\r\n"},
  };
  const std::string bodies[] = {"Be kind.", "Use:\n```sh\nmake\n```\nthen test.", "Open:\n```"};

  for (const auto& user : userTexts) {
    // What the user wrote, without its final line break (which a removal at the end of the text takes along).
    std::string userLines = user.text;
    while (userLines.ends_with('\n') || userLines.ends_with('\r')) userLines.pop_back();
    for (const std::string& body : bodies) {
      SCOPED_TRACE(std::string(user.name) + " / " + body);
      try {
        if (!ManagedBlocks::blockTexts(user.text).empty()) {
          ADD_FAILURE() << "an example read as a block";
          continue;
        }
        const std::string inserted =
            ManagedBlocks::upsert(user.text, "project-rules", body, 1, "AGENTS.md").content;
        // The user's text is kept and the block follows it.
        if (!inserted.starts_with(user.text)) {
          ADD_FAILURE() << "the user's text was changed:\n" << inserted;
          continue;
        }
        const auto placed = ManagedBlocks::validatedBlocks(ManagedBlocks::splitLines(inserted));
        EXPECT_EQ(ManagedBlocks::blockTexts(inserted),
                  (std::vector<ManagedBlocks::BlockText>{{"project-rules", body}}));
        if (placed.size() == 1) {
          EXPECT_GE(placed.front().begin + 1, ManagedBlocks::splitLines(user.text).size());
        }
        if (user.text.find("\r\n") != std::string::npos) {
          const std::string added = inserted.substr(user.text.size());
          EXPECT_EQ(std::count(added.begin(), added.end(), '\n'),
                    std::count(added.begin(), added.end(), '\r'))
              << "every appended line ends as the file's lines do";
        }
        // Later plans can still replace and remove it.
        const std::string replaced =
            ManagedBlocks::upsert(inserted, "project-rules", "Other.", 1, "AGENTS.md").content;
        EXPECT_TRUE(replaced.starts_with(user.text));
        EXPECT_EQ(ManagedBlocks::blockTexts(replaced),
                  (std::vector<ManagedBlocks::BlockText>{{"project-rules", "Other."}}));
        const std::string removed = ManagedBlocks::remove(replaced, "project-rules", 1, "AGENTS.md").content;
        EXPECT_TRUE(ManagedBlocks::blockTexts(removed).empty());
        EXPECT_TRUE(removed.starts_with(userLines)) << removed;
        EXPECT_FALSE(removed.ends_with('\r'));
      } catch (const ManagedBlockReadBackError& error) {
        EXPECT_EQ(error.file(), "AGENTS.md") << "refused: " << error.what();
      }
    }
  }
}

TEST(ManagedBlocks, AnAppendClosesTheFenceTheUserLeftOpen) {
  EXPECT_EQ(ManagedBlocks::upsert("notes\n````md\nsnippet", "project-rules", "r", 1).content,
            "notes\n````md\nsnippet\n````\n" + B + "\nr\n" + E);
  EXPECT_EQ(ManagedBlocks::upsert("a\r\n~~~\r\n", "project-rules", "r", 1).content,
            "a\r\n~~~\r\n~~~\r\n" + B + "\r\nr\r\n" + E);
  // Code that a list item holds ends with the item, so nothing needs closing.
  EXPECT_EQ(ManagedBlocks::upsert("- ```\n  x\n", "project-rules", "r", 1).content,
            "- ```\n  x\n" + B + "\nr\n" + E);
}

// A block an earlier version appended after a code block the user left open reads as code now. Neither a
// second copy nor a removal that finds nothing may leave the old rules behind: the user is asked to close the
// code block. A body that would leave a code block open itself is refused too.
TEST(ManagedBlocks, ABlockHiddenByAnOpenCodeBlockOrABodyLeavingOneOpenIsRefused) {
  const std::string hidden = "notes\n```\nsnippet\n" + B + "\nold\n" + E + "\n";
  const auto code = [](const std::function<void()>& action) {
    try {
      action();
    } catch (const ManagedBlockReadBackError& error) {
      return error.code() + "|" + std::to_string(error.line());
    }
    return std::string("(nothing thrown)");
  };
  EXPECT_EQ(code([&] { ManagedBlocks::upsert(hidden, "project-rules", "new", 1, "/p/AGENTS.md"); }),
            "MANAGED_BLOCK_UNREADABLE|2");
  EXPECT_EQ(code([&] { ManagedBlocks::remove(hidden, "project-rules", 1, "/p/AGENTS.md"); }),
            "MANAGED_BLOCK_UNREADABLE|2");
  // Another id after the open code block is not this block: the append still closes the code block first.
  EXPECT_EQ(code([&] { ManagedBlocks::upsert(hidden, "other", "x", 1, "/p/AGENTS.md"); }), "(nothing thrown)");
  EXPECT_EQ(code([&] { ManagedBlocks::upsert("a\n", "project-rules", "```\nleft open", 1, "/p/AGENTS.md"); }),
            "MANAGED_BLOCK_UNREADABLE|0");
}

// Removing a block must not turn the user's indented example after it into live markers (the paragraph before
// the block would take the example's lines in): an empty line stays in the block's place.
TEST(ManagedBlocks, ARemovalKeepsTheUsersIndentedCodeApartFromTheParagraphBefore) {
  const std::string example = "    " + OB + "\n    x\n    " + OE;
  const std::string text = "para\n" + B + "\nr\n" + E + "\n" + example;
  ASSERT_EQ(ManagedBlocks::blockTexts(text), (std::vector<ManagedBlocks::BlockText>{{"project-rules", "r"}}));
  EXPECT_EQ(ManagedBlocks::remove(text, "project-rules", 1, "/p/AGENTS.md").content, "para\n\n" + example);
  EXPECT_EQ(
      ManagedBlocks::remove("para\r\n" + B + "\r\nr\r\n" + E + "\r\n" + example, "project-rules", 1).content,
      "para\r\n\r\n" + example);
}

// The refusal names the file and, where one is to blame, the code block the user left open.
TEST(ManagedBlocks, AReadBackRefusalNamesTheFileAndTheOpenCodeBlock) {
  const auto unclosed = ManagedBlockReadBackError::unclosedFence("/h/.codex/AGENTS.md", 3, "```");
  EXPECT_EQ(unclosed.code(), "MANAGED_BLOCK_UNREADABLE");
  EXPECT_EQ(unclosed.file(), "/h/.codex/AGENTS.md");
  EXPECT_EQ(unclosed.line(), 3u);
  EXPECT_STREQ(unclosed.what(),
               "/h/.codex/AGENTS.md 第 3 行的代码块 ``` 没有结束，写在它之后的规则会被读成代码；"
               "请在代码块末尾补上结束行后重新生成计划。");
  const auto unreadable = ManagedBlockReadBackError::unreadable("/p/%@/CLAUDE.md");
  EXPECT_EQ(unreadable.line(), 0u);
  EXPECT_STREQ(unreadable.what(),
               "/p/%@/CLAUDE.md "
               "改动后的规则块无法按写入的样子读回，计划未生成；请检查规则块前后的代码块和缩进后重试。");
}

// Damaged markers are refused naming the line as the file numbers it (an end marker that other text follows
// on its line counts once) and the file, in every edit given one: a copy of the end marker appended to a file
// whose block ends it (`cat other/AGENTS.md >> AGENTS.md`) is found on the marker's own line.
TEST(ManagedBlocks, DamagedMarkersAreRefusedNamingFileAndLine) {
  const std::string mine = "# Mine\n\n" + B + "\nRules.\n" + E;
  const struct {
    const char* name;
    std::string text;
    std::size_t line;
    ManagedBlockError::Case kind;
  } rows[] = {
      {"an end marker appended after the block that ends the file", mine + E + "\n", 5,
       ManagedBlockError::Case::endWithoutBegin},
      {"another copy of the file appended", mine + "\n" + mine, 8, ManagedBlockError::Case::duplicateBegin},
      {"a line split off an end marker above the damage", OB + "\nr\n" + OE + "- mine\n" + B + "\nbody", 4,
       ManagedBlockError::Case::missingEnd},
  };
  const std::function<void(const std::string&)> edits[] = {
      [](const std::string& text) {
        ManagedBlocks::upsert(text, "project-rules", "New rules.", 1, "/p/AGENTS.md");
      },
      [](const std::string& text) { ManagedBlocks::remove(text, "project-rules", 1, "/p/AGENTS.md"); },
      [](const std::string& text) {
        ManagedBlocks::requireBlockNotHidden(text, "project-rules", "/p/AGENTS.md");
      },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (const auto& edit : edits) {
      try {
        edit(row.text);
        ADD_FAILURE() << "not refused";
      } catch (const ManagedBlockError& error) {
        EXPECT_EQ(error.kind(), row.kind);
        EXPECT_EQ(error.file(), "/p/AGENTS.md");
        EXPECT_EQ(error.line(), row.line);
        EXPECT_TRUE(
            std::string(error.what()).starts_with("/p/AGENTS.md 第 " + std::to_string(row.line) + " 行："))
            << error.what();
      }
    }
  }
}

TEST(ManagedBlocks, MarkersAndErrorValues) {
  EXPECT_EQ(ManagedBlocks::beginMarker("global-rules", 3), "<!-- lumarc:begin id=global-rules schema=3 -->");
  EXPECT_EQ(ManagedBlocks::endMarker("global-rules"), "<!-- lumarc:end id=global-rules -->");
  // Part of the type although no edit raises it.
  EXPECT_EQ(ManagedBlockError::duplicateEnd("x").code(), "MANAGED_BLOCK_DUPLICATE");
  EXPECT_STREQ(ManagedBlockError::duplicateEnd("x").what(), "受管块 x 出现重复结束标记。");
  EXPECT_EQ(ManagedBlockError::mismatchedEnd("a", "b"), ManagedBlockError::mismatchedEnd("a", "b"));
  EXPECT_FALSE(ManagedBlockError::mismatchedEnd("a", "b") == ManagedBlockError::mismatchedEnd("a", "c"));
  EXPECT_FALSE(ManagedBlockError::nestedBegin("a") == ManagedBlockError::duplicateBegin("a"));
}

TEST(ManagedBlocks, TextOutsideTheBlockSurvivesEveryEditByteForByte) {
  // User text with CRLF, trailing spaces, tabs, no final newline, Unicode and marker-like lines.
  const std::string before = "前言 \r\n\t<!-- lumarc:Begin id=project-rules schema=1 -->\r\n\n\n";
  const std::string after = "\n后记\t \r\n<!-- lumarc:end id= -->\r\nend";
  const std::string original = before + B + "\nold\n" + E + after;

  const auto replaced = ManagedBlocks::upsert(original, "project-rules", "new\r\nbody", 1);
  EXPECT_EQ(replaced.content, before + B + "\nnew\r\nbody\n" + E + after);

  const auto reread = ManagedBlocks::extract(replaced.content, "project-rules", 1);
  EXPECT_EQ(reread, "new\r\nbody");

  // No blank line follows the end marker, so the blank line before the block goes with it; every other byte
  // of the user stays.
  const auto removed = ManagedBlocks::remove(replaced.content, "project-rules", 1);
  EXPECT_EQ(removed.content, before.substr(0, before.size() - 1) + after.substr(1));
}

TEST(ManagedBlocks, ValidatedBlocksReportsEveryBlockInTextOrder) {
  const auto lines = ManagedBlocks::splitLines("x\n" + OB + "\n" + OE + "\n" + B + "\na\nb\n" + E);
  EXPECT_EQ(ManagedBlocks::validatedBlocks(lines),
            (std::vector<ManagedBlocks::BlockRange>{{"other", 1, 2}, {"project-rules", 3, 6}}));
  EXPECT_EQ(ManagedBlocks::splitLines(""), std::vector<std::string>{""});
  EXPECT_EQ(ManagedBlocks::splitLines("a\r\n"), (std::vector<std::string>{"a\r", ""}));
}

// Removing a block takes away exactly what its append added - the block, the line break the user's text
// lacked, the fence or empty line that closed the user's code or HTML block - so that upsert then remove
// gives the user's bytes back, whatever a later plan or an editor did to the block in between.
TEST(ManagedBlocks, UpsertThenRemoveGivesTheUsersBytesBack) {
  const struct {
    const char* name;
    std::string text;
  } userTexts[] = {
      {"final line break", "# Mine\n\nUse tabs.\n"},
      {"no final line break", "# Mine\n\nUse tabs."},
      {"empty", ""},
      {"blank lines only", "\n\n"},
      {"a blank line at the end", "# Mine\n\n"},
      {"CRLF", "# Mine\r\n\r\nUse tabs.\r\n"},
      {"CRLF without a final line break", "# Mine\r\nUse tabs."},
      {"open fence", "notes\n```\nsnippet\n"},
      {"open fence without a final line break", "notes\n~~~~md\nsnippet"},
      {"CRLF open fence", "a\r\n```\r\ncode\r\n"},
      {"HTML block ending the text", "<details>\n<summary>x</summary>\n\n```md\ny\n```\n</details>"},
      {"HTML block ending the text with a line break", "<div>\nx\n</div>\n"},
      {"another block before", "intro\n" + OB + "\nx\n" + OE},
  };
  for (const auto& user : userTexts) {
    const std::string lineEnd = user.text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    const std::string inserted = ManagedBlocks::upsert(user.text, "project-rules", "Be kind.", 1, "AGENTS.md").content;
    const std::optional<std::string> separator = ManagedBlocks::appendedSeparator(user.text, inserted);
    ASSERT_TRUE(separator) << user.name;
    const struct {
      const char* name;
      std::string text;
    } states[] = {
        {"as appended", inserted},
        {"body replaced", ManagedBlocks::upsert(inserted, "project-rules", "Other.\nLines.", 1).content},
        {"an editor's final line break", inserted + lineEnd},
    };
    for (const auto& state : states) {
      SCOPED_TRACE(std::string(user.name) + " / " + state.name);
      EXPECT_EQ(ManagedBlocks::remove(state.text, "project-rules", 1, "AGENTS.md", *separator).content, user.text);
    }
    // Edits of the user's own made in the meantime stay.
    EXPECT_EQ(ManagedBlocks::remove("Top.\n" + inserted, "project-rules", 1, "AGENTS.md", *separator).content,
              "Top.\n" + user.text)
        << user.name;
  }

  // Two appended blocks come out in either order.
  const std::string mine = "# Mine\n```\nopen";
  const std::string first = ManagedBlocks::upsert(mine, "project-rules", "a", 1).content;
  const std::string both = ManagedBlocks::upsert(first, "other", "b", 1).content;
  const std::string firstSeparator = *ManagedBlocks::appendedSeparator(mine, first);
  const std::string secondSeparator = *ManagedBlocks::appendedSeparator(first, both);
  EXPECT_EQ(firstSeparator, "\n```\n");
  EXPECT_EQ(secondSeparator, "\n");
  EXPECT_EQ(ManagedBlocks::remove(ManagedBlocks::remove(both, "other", 1, {}, secondSeparator).content,
                                  "project-rules", 1, {}, firstSeparator)
                .content,
            mine);
  // The first block's fence keeps the second block out of the user's code: it stays while that block does.
  const std::string withoutFirst = ManagedBlocks::remove(both, "project-rules", 1, {}, firstSeparator).content;
  EXPECT_EQ(withoutFirst, "# Mine\n```\nopen\n```\n\n" + OB + "\nb\n" + OE);
  EXPECT_EQ(ManagedBlocks::remove(withoutFirst, "other", 1, {}, secondSeparator).content,
            "# Mine\n```\nopen\n```\n");

  // What an append did not write is never taken for a separator; without one the removal reads the text.
  EXPECT_EQ(ManagedBlocks::appendedSeparator("a\n", "b\n" + B + "\nr\n" + E), std::nullopt);
  EXPECT_EQ(ManagedBlocks::appendedSeparator("a", "a\nxyz\n" + B + "\nr\n" + E), std::nullopt);
  EXPECT_EQ(ManagedBlocks::remove("text\n" + B + "\nr\n" + E, "project-rules", 1, {}, "x\n").content, "text");
}

// Marker lines are read where CommonMark reads them: after a one-line HTML block or an empty list item an
// indented example is code, inside the user's HTML block it is raw HTML, and a fence inside an HTML block
// opens nothing that an append would have to close.
TEST(ManagedBlocks, MarkersAreReadAsCommonMarkReadsTheText) {
  const std::string example = B + "\nold\n" + E;
  const std::string indented = "    " + B + "\n    old\n    " + E;
  const struct {
    const char* name;
    std::string text;
    std::string appended;  // what upsert writes after the text
  } rows[] = {
      {"an indented example after a one-line comment", "<!-- note -->\n" + indented + "\n", ""},
      {"an indented example after an empty item and a blank line", "1.\n\n" + indented + "\n", ""},
      {"an example inside the user's div", "<div>\n" + example + "\n</div>\n\nafter\n", ""},
      {"an example in the user's pre block", "<pre>\n" + example + "\n\n</pre>\n", ""},
      {"a details block holding a Markdown fence", "<details>\n<summary>Ex</summary>\n```md\n" + example +
                                                     "\n</details>\n",
       "\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ManagedBlocks::blockTexts(row.text), std::vector<ManagedBlocks::BlockText>{});
    EXPECT_EQ(ManagedBlocks::upsert(row.text, "project-rules", "r", 1).content,
              row.text + row.appended + B + "\nr\n" + E);
  }
}

// A fragment that would leave a code block open is refused naming the fragment and the line of its fence; a
// block that a code block the user opened above it hides is refused naming the file and that code block.
TEST(ManagedBlocks, OpenCodeIsNamedWhereItIs) {
  const auto refusal = [](const std::function<void()>& action) {
    try {
      action();
    } catch (const ManagedBlockReadBackError& error) {
      return error.file() + "|" + std::to_string(error.line()) + "|" + error.fence();
    }
    return std::string("(nothing thrown)");
  };
  EXPECT_EQ(refusal([] { ManagedBlocks::requireClosedCode("Intro\n\n~~~~sh\nmake\n~~~", "style"); }),
            "style|3|~~~~");
  EXPECT_EQ(refusal([] { ManagedBlocks::requireClosedCode("Intro\n```\nx\n```\n- ```\n  y", "ok"); }),
            "(nothing thrown)");
  const std::string hidden = "# Mine\n```\n" + B + "\nr\n" + E;
  EXPECT_EQ(refusal([&] { ManagedBlocks::requireBlockNotHidden(hidden, "project-rules", "/p/AGENTS.md"); }),
            "/p/AGENTS.md|2|```");
  EXPECT_EQ(refusal([&] { ManagedBlocks::requireBlockNotHidden(hidden, "other", "/p/AGENTS.md"); }),
            "(nothing thrown)");
  EXPECT_EQ(refusal([&] {
              ManagedBlocks::requireBlockNotHidden(B + "\nr\n" + E + "\n```\n" + B, "project-rules", "f");
            }),
            "(nothing thrown)");
}

}  // namespace
}  // namespace lumarc
