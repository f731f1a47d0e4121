/*
 * Checks how a rules file is given back to the user: the system's block is taken out of the
 * current text, an earlier block returns in its place, and edits outside it stay. A table drives
 * most of this, with writtenInto producing the text a deployment writes and outcome turning
 * results and errors into one string to compare.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "LumarcCore/Transactions/ManagedBlocks.hpp"
#include "LumarcCore/UserLevel/GlobalRuleEditing.hpp"
#include "LumarcCoreTests/UserLevel/GlobalTestSupport.hpp"

namespace lumarc {
namespace {

using testing::kGlobalBegin;
using testing::kGlobalEnd;

// Has to match what upsert writes to the byte: several cases build the written text with
// writtenInto and the current one with kBlock, and a difference would read as drift.
const std::string kBlock = kGlobalBegin + "\nBe kind.\n" + kGlobalEnd;     // what the system wrote
const std::string kOldBlock = kGlobalBegin + "\nOld rules\n" + kGlobalEnd;  // a block from before the takeover

// What the system writes into `original` (the text of the file before it took the file over).
std::string writtenInto(const std::string& original) {
  return ManagedBlocks::upsert(original, "global-rules", "Be kind.", 1).content;
}

// The text to write back, "(remove)" for removing the file, or the code of the error.
std::string outcome(const std::string& current, const std::string& written, const std::optional<std::string>& original) {
  try {
    const std::optional<std::string> result = GlobalRuleEditing::restore(current, written, original);
    // A missing value means the file goes; an empty string would come back as empty text, so the
    // two stay apart.
    return result ? *result : "(remove)";
  } catch (const LumarcCodedError& error) {
    return error.code();
  }
}

TEST(GlobalRuleEditingTest, WritesBackTheEarlierBlockAndKeepsEverythingOutsideIt) {
  // With a paragraph above and no block before, only the block is cut out: two line feeds before
  // it and two after it remain, hence four in a row. With an earlier CRLF block, the line endings
  // inside it come from the original, while the single line feed after the end marker is the
  // current text's.
  const struct {
    const char* name;
    // Absent when there was no file before the takeover. The file is then removed if it held just
    // the block, and kept if the user has added text.
    std::optional<std::string> original;
    // May lack a block, as when it is gone from both texts; the earlier block is then appended on
    // a line of its own.
    std::string written;
    std::string current;
    std::string expected;
  } cases[] = {
      {"untouched, no file before", std::nullopt, kBlock, kBlock, "(remove)"},
      {"untouched, file before", "# mine\n", "# mine\n" + kBlock, "# mine\n" + kBlock, "# mine\n"},
      {"paragraph added above, no block before", std::nullopt, kBlock, "# New\n\n" + kBlock + "\n\n# Below\n",
       "# New\n\n\n\n# Below\n"},
      {"edits above and below, a block before", "top\n" + kOldBlock + "\nbottom\n",
       writtenInto("top\n" + kOldBlock + "\nbottom\n"), "top edited\n" + kBlock + "\nbottom\nmore\n",
       "top edited\n" + kOldBlock + "\nbottom\nmore\n"},
      {"no final line feed, untouched", "mine", writtenInto("mine"), writtenInto("mine"), "mine"},
      {"no final line feed, edited after", "mine", writtenInto("mine"), writtenInto("mine") + "\nadded",
       "mine\nadded"},
      {"no final line feed, edited above", "mine", writtenInto("mine"), "Top.\n" + writtenInto("mine"),
       "Top.\nmine"},
      {"an editor's final line feed after the block", "mine\n", writtenInto("mine\n"), writtenInto("mine\n") + "\n",
       "mine\n"},
      {"the fence that closed the user's code goes", "# Notes\n```\nsnippet\n",
       writtenInto("# Notes\n```\nsnippet\n"), "Top.\n" + writtenInto("# Notes\n```\nsnippet\n"),
       "Top.\n# Notes\n```\nsnippet\n"},
      {"a code block opened above the block", std::nullopt, kBlock, "```\n" + kBlock, "MANAGED_BLOCK_UNREADABLE"},
      {"block gone from both, earlier block appended", "a\n" + kOldBlock, "a\n", "a\nnote", "a\nnote\n" + kOldBlock},
      {"CRLF file, edited outside the block", "# Mine\r\nline\r\n", writtenInto("# Mine\r\nline\r\n"),
       "# Mine\r\nline\r\nadded\r\n" + kBlock + "\r\ntail\r\n", "# Mine\r\nline\r\nadded\r\n\r\ntail\r\n"},
      {"CRLF file with an earlier CRLF block", "a\r\n" + kGlobalBegin + "\r\nold\r\n" + kGlobalEnd + "\r\n",
       writtenInto("a\r\n" + kGlobalBegin + "\r\nold\r\n" + kGlobalEnd + "\r\n"),
       "a edited\r\n" + kBlock + "\n", "a edited\r\n" + kGlobalBegin + "\r\nold\r\n" + kGlobalEnd + "\n"},
      {"indented begin marker goes with the block", std::nullopt, "x\n" + kBlock,
       "x\nuser\n  " + kBlock + "\nafter", "x\nuser\n\nafter"},
      // A line appended onto the block's end marker stays the user's: it goes back with the text, on its own
      // line after an earlier block written back.
      {"a line appended onto the end marker, no block before", "mine\n", writtenInto("mine\n"),
       writtenInto("mine\n") + "- rule\n", "mine\n- rule\n"},
      {"a line appended onto the end marker, a block before", "top\n" + kOldBlock,
       writtenInto("top\n" + kOldBlock), writtenInto("top\n" + kOldBlock) + "- rule\n",
       "top\n" + kOldBlock + "\n- rule\n"},
      {"block edited by hand", std::nullopt, kBlock, "x\n" + kGlobalBegin + "\nBe rude.\n" + kGlobalEnd,
       "RULE_MANAGED_DRIFT"},
      {"block removed by hand", std::nullopt, "x\n" + kBlock, "x\n", "RULE_MANAGED_DRIFT"},
      {"current text not UTF-8", std::nullopt, kBlock, "\xff" + kBlock, "GLOBAL_STATE_CORRUPT"},
      {"damaged markers", std::nullopt, kBlock, kGlobalBegin + "\nBe kind.\n", "MANAGED_BLOCK_MISSING_END"},
  };
  for (const auto& expected : cases) {
    // The fields stand in the reverse order of the parameters. current and written are both plain
    // strings, so swapping them would still compile.
    EXPECT_EQ(outcome(expected.current, expected.written, expected.original), expected.expected) << expected.name;
  }
}

TEST(GlobalRuleEditingTest, AnEditedBlockNamesTheBlock) {
  try {
    GlobalRuleEditing::restore("x", kBlock, std::nullopt);
    ADD_FAILURE() << "a removed block is drift";
  } catch (const DeploymentError& error) {
    // restore receives only text and knows no path, so the error carries the block id; a restore
    // plan from the manager reports the same error with the file's path.
    EXPECT_EQ(error, DeploymentError::managedRuleDrift("global-rules"));
  }
}

}  // namespace
}  // namespace lumarc
