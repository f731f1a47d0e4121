// Generated rules files, read by the managed-block reader and by the CommonMark reference parser: they must
// agree on every marker line, and an append must stay where cmark reads it as live.

#include <cmark.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "LumarcCore/Transactions/ManagedBlocks.hpp"

namespace lumarc {
namespace {

std::string beginLine(const std::string& id) { return ManagedBlocks::beginMarker(id, 1); }
std::string endLine(const std::string& id) { return ManagedBlocks::endMarker(id); }

struct NodeFree {
  void operator()(cmark_node* node) const noexcept { cmark_node_free(node); }
};
struct IterFree {
  void operator()(cmark_iter* iter) const noexcept { cmark_iter_free(iter); }
};

// Whether cmark reads each marker line of `text` as live: a marker is the user's text when a code block holds
// it, or an HTML block that began on an earlier line (found by content, not by line numbers, so that the
// reference does not share the reader's way of mapping lines).
class CommonMarkReading {
 public:
  explicit CommonMarkReading(const std::string& text) : text_(text) {
    const std::unique_ptr<cmark_node, NodeFree> document(
        cmark_parse_document(text.data(), text.size(), CMARK_OPT_DEFAULT));
    const std::unique_ptr<cmark_iter, IterFree> iterator(cmark_iter_new(document.get()));
    for (cmark_event_type event = cmark_iter_next(iterator.get()); event != CMARK_EVENT_DONE;
         event = cmark_iter_next(iterator.get())) {
      cmark_node* node = cmark_iter_get_node(iterator.get());
      if (event != CMARK_EVENT_ENTER || cmark_node_get_literal(node) == nullptr) continue;
      if (cmark_node_get_type(node) == CMARK_NODE_CODE_BLOCK) code_.emplace_back(cmark_node_get_literal(node));
      if (cmark_node_get_type(node) == CMARK_NODE_HTML_BLOCK) html_.emplace_back(cmark_node_get_literal(node));
    }
  }

  bool isLive(const std::string& marker) const {
    for (const std::string& code : code_) {
      if (code.find(marker) != std::string::npos) return false;
    }
    for (const std::string& html : html_) {
      const std::size_t at = html.find(marker);
      if (at != std::string::npos && at != html.find_first_not_of(" \t")) return false;
    }
    return true;
  }

  // The ids whose two markers are live, in text order; nothing when one id has one live marker and not the
  // other (damaged markers, which the reader refuses).
  std::optional<std::vector<std::string>> blocks(const std::vector<std::string>& ids) const {
    std::vector<std::pair<std::size_t, std::string>> live;
    for (const std::string& id : ids) {
      const bool begin = isLive(beginLine(id));
      if (begin != isLive(endLine(id))) return std::nullopt;
      if (begin) live.emplace_back(text_.find(beginLine(id)), id);
    }
    std::sort(live.begin(), live.end());
    std::vector<std::string> ordered;
    for (auto& [position, id] : live) ordered.push_back(std::move(id));
    return ordered;
  }

 private:
  const std::string& text_;
  std::vector<std::string> code_;
  std::vector<std::string> html_;
};

// A deterministic generator of rules files: the user's Markdown, with marker examples in code, in HTML and
// in lists (with the item going on after them), HTML blocks left open at the end, and the program's blocks
// between the pieces.
class RulesFileGenerator {
 public:
  explicit RulesFileGenerator(std::uint32_t seed) : random_(seed) {}

  struct File {
    std::string text;
    std::vector<std::string> ids;                        // every begin marker's id, in text order
    std::vector<ManagedBlocks::BlockText> programBlocks;  // the program's blocks, in text order
  };

  File next() {
    File file;
    std::vector<std::string> lines;
    const std::size_t pieces = 3 + pick(8);
    bool freshLine = true;  // the next piece may follow a block: it starts with a line at column 0
    for (std::size_t piece = 0; piece < pieces; ++piece) {
      if (freshLine && pick(3) == 0) {
        const std::string id = "rules-" + std::to_string(file.programBlocks.size());
        const std::string body = pick(2) == 0 ? "Rule " + id + "." : "Use:\n```sh\nmake\n```\nthen test.";
        lines.push_back(beginLine(id));
        for (std::string& line : ManagedBlocks::splitLines(body)) lines.push_back(std::move(line));
        lines.push_back(endLine(id));
        file.ids.push_back(id);
        file.programBlocks.push_back({id, body});
      }
      freshLine = userPiece(lines, file.ids);
    }
    const bool crlf = pick(6) == 0;
    for (std::size_t index = 0; index < lines.size(); ++index) {
      if (index > 0) file.text += crlf ? "\r\n" : "\n";
      file.text += lines[index];
    }
    if (pick(2) == 0) file.text += crlf ? "\r\n" : "\n";
    return file;
  }

 private:
  std::size_t pick(std::size_t bound) { return static_cast<std::size_t>(random_() % bound); }

  // An example of the markers with a fresh id, each line after `prefix`.
  void example(std::vector<std::string>& lines, std::vector<std::string>& ids, const std::string& prefix) {
    const std::string id = "example-" + std::to_string(examples_++);
    lines.push_back(prefix + beginLine(id));
    lines.push_back(prefix + "old rules");
    lines.push_back(prefix + endLine(id));
    ids.push_back(id);
  }

  // Appends one piece of the user's Markdown; true when a block may follow it directly.
  bool userPiece(std::vector<std::string>& lines, std::vector<std::string>& ids) {
    const std::string fence = std::string(3 + pick(2), pick(2) == 0 ? '`' : '~');
    switch (pick(18)) {
      case 0: lines.push_back("Some text " + std::to_string(lines.size()) + "."); return true;
      case 1: lines.insert(lines.end(), {"# Title", ""}); return true;
      case 2:
        lines.push_back(std::string(pick(4), ' ') + fence + (pick(2) == 0 ? "md" : ""));
        example(lines, ids, "");
        lines.push_back(fence);
        return true;
      case 3:
        lines.push_back("");
        example(lines, ids, pick(2) == 0 ? "    " : "\t");
        lines.push_back("");
        return true;
      case 4:
        lines.insert(lines.end(), {"- Step:", "", "  " + fence});
        example(lines, ids, "  ");
        lines.push_back("  " + fence);
        return true;
      case 5:
        lines.insert(lines.end(), {"1.", ""});
        example(lines, ids, "    ");
        return true;
      case 6:
        lines.push_back("> " + fence);
        example(lines, ids, "> ");
        lines.push_back(pick(2) == 0 ? "> " + fence : "after the quote");
        return true;
      case 7:
        lines.push_back("<!-- note -->");
        example(lines, ids, "    ");
        return true;
      case 8:
        lines.insert(lines.end(), {"<details>", "<summary>Example</summary>", "```md"});
        example(lines, ids, "");
        lines.insert(lines.end(), {"```", "</details>"});
        if (pick(2) == 0) lines.push_back("");
        return true;
      case 9:
        lines.push_back("<div>");
        example(lines, ids, "");
        lines.push_back("</div>");
        return false;  // the HTML block goes on until a blank line
      case 10:
        lines.push_back("<pre>");
        example(lines, ids, "");
        lines.insert(lines.end(), {"", "</pre>"});
        return true;
      case 11:
        lines.insert(lines.end(), {"Paragraph text", "    " + beginLine("lazy-" + std::to_string(examples_))});
        ids.push_back("lazy-" + std::to_string(examples_++));
        lines.push_back("    " + endLine(ids.back()));
        return true;
      case 12:
        lines.insert(lines.end(), {"- item", ""});
        example(lines, ids, "  ");
        lines.insert(lines.end(), {"", "After the list."});
        return true;
      case 13:
        lines.push_back(pick(3) == 0 ? fence : pick(2) == 0 ? "<pre>" : "<!-- draft");
        example(lines, ids, "");
        return false;  // left open
      case 14:
        lines.insert(lines.end(), {"- a", "  - b", "", "        indented in b"});
        return true;
      case 15:
        lines.insert(lines.end(), {"", "* * *", "    code after a break"});
        return true;
      case 16:
        // After a marker example inside a list item, the item goes on: a fence it opens ends with the item,
        // and its closing line may stand as far in as only the item allows.
        lines.insert(lines.end(), {"- Step:", ""});
        example(lines, ids, "  ");
        lines.insert(lines.end(), {"  " + fence + "sh", "  make"});
        if (pick(2) == 0) lines.push_back(std::string(2 + pick(4), ' ') + fence);
        if (pick(2) == 0) lines.push_back("After the list.");
        return true;
      default:
        example(lines, ids, "");
        return true;
    }
  }

  std::mt19937 random_;
  std::size_t examples_ = 0;
};

TEST(ManagedBlocksCommonMark, GeneratedFilesAgreeWithTheReferenceParserOnEveryMarkerLine) {
  RulesFileGenerator generator(20261215);
  std::size_t disagreements = 0;
  std::size_t appends = 0;
  std::size_t liveMarkers = 0;  // both kinds of line occur: live markers and the user's examples
  std::size_t userMarkers = 0;
  for (int round = 0; round < 400; ++round) {
    const RulesFileGenerator::File file = generator.next();
    SCOPED_TRACE("file " + std::to_string(round) + ":\n" + file.text);
    const std::optional<std::vector<std::string>> expected = CommonMarkReading(file.text).blocks(file.ids);
    std::vector<ManagedBlocks::BlockText> read;
    try {
      read = ManagedBlocks::blockTexts(file.text);
    } catch (const ManagedBlockError& error) {
      if (expected) {
        ADD_FAILURE() << "refused: " << error.what();
        ++disagreements;
      }
      continue;
    }
    if (!expected) {
      ADD_FAILURE() << "cmark reads a marker without its partner, the reader reads blocks";
      ++disagreements;
      continue;
    }
    std::vector<std::string> readIDs;
    for (const ManagedBlocks::BlockText& block : read) readIDs.push_back(block.id);
    liveMarkers += expected->size();
    userMarkers += file.ids.size() - expected->size();
    if (readIDs != *expected) {
      ++disagreements;
      ADD_FAILURE() << "the reader and cmark disagree on the live markers";
      continue;
    }
    for (const ManagedBlocks::BlockText& block : read) {
      for (const ManagedBlocks::BlockText& written : file.programBlocks) {
        if (written.id == block.id) {
          EXPECT_EQ(block.body, written.body);
        }
      }
    }

    // An append goes where cmark reads it as live, or is refused; its removal gives the bytes back.
    try {
      const std::string appended = ManagedBlocks::upsert(file.text, "appended", "New rules.", 1, "AGENTS.md").content;
      std::vector<std::string> ids = file.ids;
      ids.push_back("appended");
      std::vector<std::string> live = *expected;
      live.push_back("appended");
      EXPECT_EQ(CommonMarkReading(appended).blocks(ids), live);
      const std::optional<std::string> separator = ManagedBlocks::appendedSeparator(file.text, appended);
      ASSERT_TRUE(separator);
      EXPECT_EQ(ManagedBlocks::remove(appended, "appended", 1, "AGENTS.md", *separator).content, file.text);
      ++appends;
    } catch (const ManagedBlockReadBackError& error) {
      EXPECT_EQ(error.file(), "AGENTS.md");
    }
  }
  EXPECT_EQ(disagreements, 0u);
  EXPECT_GT(appends, 300u);
  EXPECT_GT(liveMarkers, 300u);
  EXPECT_GT(userMarkers, 1000u);
}

}  // namespace
}  // namespace lumarc
