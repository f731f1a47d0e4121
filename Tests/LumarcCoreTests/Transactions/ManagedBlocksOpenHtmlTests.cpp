// HTML blocks the user leaves open (types 1-5 run to the end of the text until their end), and the program's
// blocks read where CommonMark puts their begin marker: a block hidden by such an HTML block is refused as one
// hidden by an open fence is, a text ending in one still takes a block, and a block inside a list item leaves
// the rest of the item to the item.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Transactions/ManagedBlocks.hpp"

namespace lumarc {
namespace {

const std::string B = "<!-- lumarc:begin id=project-rules schema=1 -->";
const std::string E = "<!-- lumarc:end id=project-rules -->";

// "<code>|<line>|<start>|<end>" of the read-back refusal, or "(nothing thrown)".
std::string refusal(const std::function<void()>& action) {
  try {
    action();
  } catch (const ManagedBlockReadBackError& error) {
    return error.code() + "|" + std::to_string(error.line()) + "|" + error.fence() + "|" + error.closing();
  }
  return "(nothing thrown)";
}

// Each start of an HTML block that runs until its end, with what ends it.
struct OpenHtml {
  std::string start;  // the first line
  std::string named;  // the start the refusal names
  std::string closing;
};

const OpenHtml kOpenHtml[] = {
    {"<pre>", "<pre", "</pre>"},
    {"<script type=\"module\">", "<script", "</script>"},
    {"<style>", "<style", "</style>"},
    {"<TextArea>", "<TextArea", "</textarea>"},
    {"<!-- notes to self", "<!--", "-->"},
    {"<?php", "<?", "?>"},
    {"<!DOCTYPE html", "<!DOCTYPE", ">"},
    {"<![CDATA[", "<![CDATA[", "]]>"},
};

// The program's block below an HTML block the user opened above it and never ended: Markdown reads the block
// as part of that HTML. A removal that reported it absent would drop its ownership while the rules stay in the
// file, a replacement would write a second copy: both are refused naming the line and the HTML block.
TEST(ManagedBlocksOpenHtml, ABlockHiddenByAnOpenHtmlBlockIsRefusedNamingIt) {
  for (const OpenHtml& html : kOpenHtml) {
    SCOPED_TRACE(html.start);
    if (html.closing == "-->" || html.closing == ">") {
      // The begin marker line itself ends a comment or declaration: the end marker below it reads as one
      // without its begin, and every edit is refused naming the HTML block that swallowed the begin marker.
      const std::string text = "# Mine\n" + html.start + "\n" + B + "\nold\n" + E + "\n";
      const std::string named = "MANAGED_BLOCK_UNREADABLE|2|" + html.named + "|" + html.closing;
      EXPECT_EQ(refusal([&] { ManagedBlocks::remove(text, "project-rules", 1, "/p/AGENTS.md"); }), named);
      EXPECT_EQ(refusal([&] { ManagedBlocks::upsert(text, "project-rules", "new", 1, "/p/AGENTS.md"); }), named);
      EXPECT_EQ(refusal([&] { ManagedBlocks::requireBlockNotHidden(text, "project-rules", "/p/AGENTS.md"); }),
                named);
      continue;
    }
    const std::string hidden = "# Mine\n" + html.start + "\nsnippet\n\n" + B + "\nold\n" + E + "\n";
    ASSERT_EQ(ManagedBlocks::blockTexts(hidden), std::vector<ManagedBlocks::BlockText>{});
    const std::string named = "MANAGED_BLOCK_UNREADABLE|2|" + html.named + "|" + html.closing;
    EXPECT_EQ(refusal([&] { ManagedBlocks::remove(hidden, "project-rules", 1, "/p/AGENTS.md"); }), named);
    EXPECT_EQ(refusal([&] { ManagedBlocks::upsert(hidden, "project-rules", "new", 1, "/p/AGENTS.md"); }), named);
    EXPECT_EQ(refusal([&] { ManagedBlocks::requireBlockNotHidden(hidden, "project-rules", "/p/AGENTS.md"); }),
              named);
  }
  // The sentence names the file, the line, the HTML block and what ends it.
  try {
    ManagedBlocks::remove("<pre>\n" + B + "\nold\n" + E, "project-rules", 1, "/p/AGENTS.md");
    ADD_FAILURE() << "the removal went on";
  } catch (const ManagedBlockReadBackError& error) {
    EXPECT_TRUE(error.isHtml());
    EXPECT_STREQ(error.what(),
                 "/p/AGENTS.md 第 1 行的 HTML 块 <pre 没有结束，写在它之后的规则会被读成 HTML；"
                 "请在 HTML 块末尾补上 </pre> 后重新生成计划。");
  }
  // An HTML block that ends, or one that a list item holds, hides nothing the program must find.
  for (const std::string& text : {"<pre>\nx\n</pre>\n" + B + "\nold\n" + E, "- <pre>\n  x\n\n" + B + "\nold\n" + E}) {
    EXPECT_EQ(ManagedBlocks::extract(text, "project-rules", 1), "old") << text;
  }
}

// A `<div>` or `<span>` line right above the begin marker opens an HTML block that only a blank line ends: the
// begin marker is its text, and the end marker after the body's first blank line reads as one without a
// begin. The refusal names the HTML block and says a blank line ends it.
TEST(ManagedBlocksOpenHtml, ATagLineRightAboveTheBlockIsNamedAsTheHtmlBlockABlankLineEnds) {
  for (const std::string tag : {"<div>", "<span>", "  <div class=\"note\">"}) {
    SCOPED_TRACE(tag);
    const std::string text = "# Mine\n\n" + tag + "\n" + B + "\nold\n\nmore\n" + E + "\n";
    const std::string opening = tag.substr(tag.find('<'), tag.find_first_of(" >", tag.find('<')) - tag.find('<'));
    const std::string named = "MANAGED_BLOCK_UNREADABLE|3|" + opening + "|";
    EXPECT_EQ(refusal([&] { ManagedBlocks::remove(text, "project-rules", 1, "/p/AGENTS.md"); }), named);
    EXPECT_EQ(refusal([&] { ManagedBlocks::upsert(text, "project-rules", "new", 1, "/p/AGENTS.md"); }), named);
    EXPECT_EQ(refusal([&] { ManagedBlocks::requireBlockNotHidden(text, "project-rules", "/p/AGENTS.md"); }), named);
  }
  try {
    ManagedBlocks::requireBlockNotHidden("<div>\n" + B + "\nold\n\n" + E, "project-rules", "/p/AGENTS.md");
    ADD_FAILURE() << "the check went on";
  } catch (const ManagedBlockReadBackError& error) {
    EXPECT_TRUE(error.isHtml());
    EXPECT_TRUE(error.endsAtBlankLine());
    EXPECT_STREQ(error.what(),
                 "/p/AGENTS.md 第 1 行的 HTML 块 <div 要到空行才结束，紧接在它下面的规则会被读成 HTML；"
                 "请在它和规则之间空出一行后重新生成计划。");
  }
  // With the blank line, the block is read.
  EXPECT_EQ(ManagedBlocks::extract("<div>\n\n" + B + "\nold\n\n" + E, "project-rules", 1), "old\n");
}

// A text that ends inside an open HTML block takes a block after the line that ends it, so that the user's
// text before reads as it did and the block is live; the removal gives the user's bytes back.
TEST(ManagedBlocksOpenHtml, ATextEndingInAnOpenHtmlBlockTakesABlockAfterItsEnd) {
  for (const OpenHtml& html : kOpenHtml) {
    for (const std::string lineEnd : {"\n", "\r\n"}) {
      const std::string mine = "# Mine" + lineEnd + html.start + lineEnd + "draft";
      SCOPED_TRACE(mine);
      const std::string appended = ManagedBlocks::upsert(mine, "project-rules", "Be kind.", 1, "AGENTS.md").content;
      EXPECT_EQ(appended, mine + lineEnd + html.closing + lineEnd + B + lineEnd + "Be kind." + lineEnd + E);
      const std::optional<std::string> separator = ManagedBlocks::appendedSeparator(mine, appended);
      ASSERT_EQ(separator, lineEnd + html.closing + lineEnd);
      EXPECT_EQ(ManagedBlocks::remove(appended, "project-rules", 1, "AGENTS.md", *separator).content, mine);
    }
  }
  // A rule fragment or body that leaves one open is refused: the end marker would be read as its text.
  EXPECT_EQ(refusal([] { ManagedBlocks::requireClosedCode("Intro\n\n<!-- later", "style"); }),
            "MANAGED_BLOCK_UNREADABLE|3|<!--|-->");
  EXPECT_EQ(refusal([] { ManagedBlocks::upsert("a\n", "project-rules", "<pre>\nleft open", 1, "f"); }),
            "MANAGED_BLOCK_UNREADABLE|0||");
}

// A block whose markers stand inside a list item is read where CommonMark reads it: what follows it in the
// item is the item's, so a fence the item opens after it ends with the item and needs no closing line (a
// closing fence added there would open a code block around the appended rules).
TEST(ManagedBlocksOpenHtml, AfterABlockInsideAListItemTheRestOfTheItemIsTheItems) {
  const std::string item = "- Step:\n\n  " + B + "\n  old\n  " + E + "\n  ```sh\n  make\nAfter the list.\n";
  ASSERT_EQ(ManagedBlocks::blockTexts(item), (std::vector<ManagedBlocks::BlockText>{{"project-rules", "  old"}}));
  const std::string other = ManagedBlocks::beginMarker("other", 1);
  EXPECT_EQ(ManagedBlocks::upsert(item, "other", "r", 1).content,
            item + other + "\nr\n" + ManagedBlocks::endMarker("other"));
  // Nor is the item's fence open where its closing line is indented as only the item allows.
  const std::string closed = "- a\n  " + B + "\n  old\n  " + E + "\n  ```\n  x\n     ```\n";
  EXPECT_EQ(ManagedBlocks::upsert(closed, "other", "r", 1).content,
            closed + other + "\nr\n" + ManagedBlocks::endMarker("other"));
}

}  // namespace
}  // namespace lumarc
