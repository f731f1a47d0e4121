// A block that ends the file ends without a line break, so a line appended to the file lands on its end
// marker's line. The block is still read whole, the appended text is the user's, byte for byte, a write of the
// block gives it its own line, and a removal leaves it as the user wrote it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Transactions/ManagedBlocks.hpp"

namespace lumarc {
namespace {

const std::string B = "<!-- lumarc:begin id=project-rules schema=1 -->";
const std::string E = "<!-- lumarc:end id=project-rules -->";
const std::string kID = "project-rules";
const std::string kFile = "/p/AGENTS.md";

// The user's text before the block, what the append wrote, and what the user appended to the file after.
struct Appended {
  std::string name;
  std::string before;
  std::string appended;  // put directly after the end marker
};

const Appended kAppended[] = {
    {"an echoed line", "# Mine\n", "- rule\n"},
    {"a line without its line break", "# Mine\n", "- rule"},
    {"a paragraph after a text without a final line break", "# Mine", "More text.\nAnd more.\n"},
    {"spaces before the text", "# Mine\n\n", "   - indented rule\n"},
    {"a line of a file with Windows line ends", "# Mine\r\n", "- rule\r\n"},
    {"a fence the user opens", "# Mine\n", "```sh\nmake\n```\n"},
    // Text that ends as a marker does ("-->") is not part of the end marker's id.
    {"a line ending in a comment", "# Mine\n", "- use pnpm <!-- team decision -->\n"},
    {"a comment of its own", "# Mine\n", "<!-- note -->\n"},
    {"a comment without its line break", "# Mine\n", "<!-- note -->"},
    {"a comment right after the marker", "# Mine\n", "-->\n"},
    {"a comment of a file with Windows line ends", "# Mine\r\n", "<!-- note -->\r\n"},
};

TEST(ManagedBlocksAppendedLine, TheBlockIsReadWholeAndTheAppendedTextStaysTheUsers) {
  for (const Appended& row : kAppended) {
    SCOPED_TRACE(row.name);
    const std::string written = ManagedBlocks::upsert(row.before, kID, "rule a", 1, kFile).content;
    ASSERT_TRUE(written.ends_with(E));
    const std::string text = written + row.appended;

    EXPECT_EQ(ManagedBlocks::extract(text, kID, 1), "rule a");
    EXPECT_EQ(ManagedBlocks::blockTexts(text), (std::vector<ManagedBlocks::BlockText>{{kID, "rule a"}}));
    // The block's bytes end with its marker: the appended text is outside it.
    const std::optional<ManagedBlocks::Region> region = ManagedBlocks::region(text, kID);
    ASSERT_TRUE(region.has_value());
    EXPECT_EQ(text.substr(region->end), row.appended);
    EXPECT_NO_THROW(ManagedBlocks::requireBlockNotHidden(text, kID, kFile));
    EXPECT_NO_THROW(ManagedBlocks::requireReadsBack(text, {{kID, "rule a"}}, kFile));

    // A write of the block puts a line break between its end marker and the user's text.
    // (The file's line break: a block of a "\r\n" file gets "\r\n".)
    const ManagedBlockChange rewritten = ManagedBlocks::upsert(text, kID, "rule b", 1, kFile);
    std::string expected = written;
    expected.replace(expected.find("rule a"), 6, "rule b");
    expected += (row.before.ends_with("\r\n") ? "\r\n" : "\n") + row.appended;
    EXPECT_EQ(rewritten.content, expected);
    EXPECT_EQ(ManagedBlocks::extract(rewritten.content, kID, 1), "rule b");

    // A removal takes away what the append added and leaves the user's text byte for byte; without the
    // append's record it leaves the user's line too.
    const std::optional<std::string> separator = ManagedBlocks::appendedSeparator(row.before, written);
    ASSERT_TRUE(separator.has_value());
    EXPECT_EQ(ManagedBlocks::remove(text, kID, 1, kFile, *separator).content, row.before + row.appended);
    const std::string removed = ManagedBlocks::remove(text, kID, 1, kFile).content;
    EXPECT_TRUE(removed.ends_with(row.appended)) << removed;
    EXPECT_EQ(removed.find("lumarc:"), std::string::npos) << removed;

    // Another block goes after the user's text, which stays as it is.
    const std::string other = ManagedBlocks::upsert(text, "other", "more", 1, kFile).content;
    EXPECT_TRUE(other.starts_with(text)) << other;
    EXPECT_EQ(ManagedBlocks::extract(other, kID, 1), "rule a");
    EXPECT_EQ(ManagedBlocks::extract(other, "other", 1), "more");
  }
}

// Only the open block's end marker takes text after it apart: the same text where no block is open, or in the
// user's code, is the user's text as before; a block after the appended text is read where it stands.
TEST(ManagedBlocksAppendedLine, OnlyTheOpenBlocksEndMarkerIsTakenApart) {
  EXPECT_EQ(ManagedBlocks::blockTexts("# Mine\n" + E + "- shown as text\n"), std::vector<ManagedBlocks::BlockText>{});
  EXPECT_EQ(ManagedBlocks::blockTexts("```\n" + B + "\nx\n" + E + "- example\n```\n"),
            std::vector<ManagedBlocks::BlockText>{});
  EXPECT_THROW(ManagedBlocks::extract(B + "\nx\n<!-- lumarc:end id=other -->- rule\n", kID, 1), ManagedBlockError);
  EXPECT_THROW(ManagedBlocks::extract(B + "\nx\n<!-- lumarc:end id=other --> <!-- note -->\n", kID, 1),
               ManagedBlockError);

  const std::string second = "<!-- lumarc:begin id=other schema=1 -->\ny\n<!-- lumarc:end id=other -->";
  const std::string text = B + "\nx\n" + E + "- rule <!-- why -->\n" + second;
  EXPECT_EQ(ManagedBlocks::blockTexts(text),
            (std::vector<ManagedBlocks::BlockText>{{kID, "x"}, {"other", "y"}}));
  const std::optional<ManagedBlocks::Region> region = ManagedBlocks::region(text, "other");
  ASSERT_TRUE(region.has_value());
  EXPECT_EQ(text.substr(region->begin, region->end - region->begin), second);
  // The plan's view reads the same lines.
  const std::vector<std::string> lines = ManagedBlocks::splitReadableLines(text);
  EXPECT_EQ(lines, (std::vector<std::string>{B, "x", E, "- rule <!-- why -->", "<!-- lumarc:begin id=other schema=1 -->", "y",
                                             "<!-- lumarc:end id=other -->"}));
  EXPECT_EQ(ManagedBlocks::validatedBlocks(lines).size(), 2U);
}

}  // namespace
}  // namespace lumarc
